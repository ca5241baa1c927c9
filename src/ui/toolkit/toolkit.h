// Our thin layer between the program and Qt: what the program expects of a window toolkit. The
// message boxes, the error display and the one helper every event handler runs its body through,
// the application title, and the program's fonts.
#pragma once

#include <QFont>
#include <QString>

#include <functional>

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

// The four message kinds of the program; 5 and above read "Unknown error".
QString error_message(int kind);
// The simple message box: one OK button, no icon, centred on the primary screen, the application title.
void show_message(const QString& text);
// show_message with the message of a kind followed by the detail.
void show_error(int kind, const QString& detail = QString());
// The error display for a failure inside an event handler: stop icon, the application title, the
// message followed by ".".
void show_exception(const QString& message);
// "このまま終了すると…" with はい(&Y) as default and キャンセル; true for はい.
bool confirm_quit_without_saving();

// Runs a handler's body. A date or time conversion error ends the body and is shown in the error
// display; the program runs on.
void run_handler(const std::function<void()>& body);

} // namespace davudor
