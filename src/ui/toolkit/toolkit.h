// Our thin layer between the program and Qt: what the program expects of a window toolkit. The
// message boxes and the error display, the application title, and the program's fonts.
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

class QWidget;

namespace davudor {

// The program file's name without its folder, cut at its first dot, every letter after the first
// in lower case.
QString application_title_for(const QString& program_path);
// The title of this running program.
QString application_title();

// The program's proportional ("ＭＳ Ｐゴシック") or fixed ("ＭＳ ゴシック") font with its fallbacks,
// 12 pixels high.
QFont ui_font(bool proportional = true);

// The program's icon from the copy built into the program (the resource ":/icons"): the sizes a
// window frame and a task switcher use, and the same drawn for the screen's scale (1.25, 1.5 or 2)
// rather than enlarged.
QIcon program_icon(double screen_scale);
// Gives every window the program's icon, decoded the first time this is called: once the main
// window is drawn, or before a box or dialog that opens earlier. A start does not wait for it.
void use_program_icon();

// The program's four messages, each a fixed text to which a detail may be added.
enum class message_kind {
    store_full,   // "これ以上登録できません。不必要なデータを削除してください。"
    no_text,      // "内容が書かれていません。"
    invalid_date, // "日付の指定が不正です。"
    cannot_write, // "データファイルを開けません"
};
// The fixed text of a kind of message.
QString message_text(message_kind kind);
// The simple message box: one OK button, no icon, centred on the primary screen, the application title.
void show_message(const QString& text);
// show_message with the message of a kind followed by the detail.
void show_error(message_kind kind, const QString& detail = QString());
// The error display for a failure inside an event handler: stop icon, the application title, the
// message followed by ".".
void show_exception(const QString& message);
// "このまま終了すると…" with はい(&Y) as default and キャンセル; true for はい.
bool confirm_quit_without_saving();

// Asks a question with the program's title: true when the user chose the button yes_text, false
// for the other one, no_text (キャンセル when empty). object_name names the box, for the tests.
bool confirm(const QString& text, const QString& yes_text, const char* object_name, const QString& no_text = {});

// A file dialog for a file to write, starting at suggested (a folder and a name), or for one to
// read in folder; the chosen path, or empty when the user cancelled. A name typed without a
// suffix for writing gets default_suffix.
QString ask_file_to_write(QWidget* owner, const QString& caption, const QString& suggested, const QString& filter,
                          const QString& default_suffix);
QString ask_file_to_read(QWidget* owner, const QString& caption, const QString& folder, const QString& filter);

} // namespace davudor
