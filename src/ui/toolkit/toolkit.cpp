#include "toolkit.h"

#include <algorithm>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace davudor {

namespace {

// A message box of ours, centred on the primary screen's available area. The box fits its size to
// its text only as it is shown, so it is placed after that, before it reaches the screen.
// Its text and buttons are in the program's font, as the windows are: a box is a window of its
// own and inherits no font, and in the application's default family the digits and Latin letters
// of a message would stand in another family than the Japanese around them.
class centred_box : public QMessageBox {
public:
    centred_box(Icon icon, const QString& title, const QString& text, StandardButtons buttons = NoButton)
        : QMessageBox(icon, title, text, buttons)
    {
        use_program_icon();
        setFont(ui_font());
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
};

} // namespace

QString application_title_for(const QString& program_path)
{
    QString name = QFileInfo(program_path).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QIcon program_icon(double screen_scale)
{
    // Not looked up in the icon theme and not added by file name: both make Qt search for icon
    // engine plugins, which cost a start several milliseconds.
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        icon.addPixmap(QPixmap(QStringLiteral(":/icons/davudor-%1.png").arg(size)));
        if (screen_scale > 1.0) {
            const QPixmap scaled(QStringLiteral(":/icons/davudor-%1.png").arg(qRound(size * screen_scale)));
            if (!scaled.isNull())
                icon.addPixmap(scaled);
        }
    }
    return icon;
}

void use_program_icon()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QApplication::setWindowIcon(program_icon(qApp->devicePixelRatio()));
}

QString application_title()
{
    return application_title_for(QCoreApplication::applicationFilePath());
}

namespace {

// The first of the families that is installed, asked for alone: asking for a list that starts
// with names the system does not have sends every text through the font library's fallback
// sorting, several milliseconds at start-up. With none of them installed, the whole list. The
// installed families are asked for once: asking for each name on its own runs the font library's
// substitution rules every time, half the start of a small window.
QFont font_of(const QStringList& installed, const QStringList& families)
{
    QFont font;
    const auto first = std::find_if(families.begin(), families.end(), [&installed](const QString& family) {
        return installed.contains(family, Qt::CaseInsensitive);
    });
    if (first != families.end())
        font.setFamily(*first);
    else
        font.setFamilies(families);
    font.setPixelSize(12);
    return font;
}

} // namespace

QFont ui_font(bool proportional)
{
    // Resolved once, in the order the windows were designed for.
    static const QStringList installed = QFontDatabase::families();
    static const QFont proportional_font = font_of(installed, {QString::fromUtf8("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                                                    QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    static const QFont fixed_font = font_of(installed, {QString::fromUtf8("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                                             QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
    return proportional ? proportional_font : fixed_font;
}

QString message_text(message_kind kind)
{
    switch (kind) {
    case message_kind::store_full:
        return QString::fromUtf8("これ以上登録できません。不必要なデータを削除してください。");
    case message_kind::no_text: return QString::fromUtf8("内容が書かれていません。");
    case message_kind::invalid_date: return QString::fromUtf8("日付の指定が不正です。");
    case message_kind::cannot_write: return QString::fromUtf8("データファイルを開けません");
    }
    return {};
}

void show_message(const QString& text)
{
    centred_box box(QMessageBox::NoIcon, application_title(), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("show_message"));
    box.exec();
}

void show_error(message_kind kind, const QString& detail)
{
    show_message(message_text(kind) + detail);
}

void show_exception(const QString& message)
{
    centred_box box(QMessageBox::Critical, application_title(), message + QLatin1Char('.'), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("error_display"));
    box.exec();
}

bool confirm(const QString& text, const QString& yes_text, const char* object_name, const QString& no_text)
{
    centred_box box(QMessageBox::Question, application_title(), text);
    box.setObjectName(QString::fromLatin1(object_name));
    QPushButton* yes = box.addButton(yes_text, QMessageBox::YesRole);
    QPushButton* cancel
        = box.addButton(no_text.isEmpty() ? QString::fromUtf8("キャンセル") : no_text, QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == yes;
}

namespace {

QString ask_file(QWidget* owner, const QString& caption, const QString& start, const QString& filter, bool write,
                 const QString& default_suffix = {})
{
    QFileDialog dialog(owner, caption);
    dialog.setObjectName(QStringLiteral("file_dialog"));
    dialog.setNameFilter(filter);
    if (write) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(default_suffix);
        dialog.setDirectory(QFileInfo(start).absolutePath());
        dialog.selectFile(QFileInfo(start).fileName());
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDirectory(start);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString ask_file_to_write(QWidget* owner, const QString& caption, const QString& suggested, const QString& filter,
                          const QString& default_suffix)
{
    return ask_file(owner, caption, suggested, filter, true, default_suffix);
}

QString ask_file_to_read(QWidget* owner, const QString& caption, const QString& folder, const QString& filter)
{
    return ask_file(owner, caption, folder, filter, false);
}

bool confirm_quit_without_saving()
{
    centred_box box(QMessageBox::Question, QString::fromUtf8("確認"),
                    QString::fromUtf8("このまま終了すると、変更内容が保存できません。本当に終了しますか?"));
    box.setObjectName(QStringLiteral("confirm_quit"));
    QPushButton* yes = box.addButton(QString::fromUtf8("はい(&Y)"), QMessageBox::YesRole);
    QPushButton* cancel = box.addButton(QString::fromUtf8("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace davudor
