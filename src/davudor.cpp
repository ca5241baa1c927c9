// Program entry: the schedule book on its data files in the working directory.
#include "main_window.h"
#include "session_end.h"
#include "toolkit.h"

#include "desktop_notifier.h"
#include "folder_instance.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The program speaks Japanese whatever the locale: so do Qt's own dialogs (the file dialog's
    // buttons and labels), when their translations are installed.
    QTranslator qt_texts;
    if (qt_texts.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt_texts);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(davudor::DESKTOP_ENTRY));
    // Qt's own dialogs and boxes draw every character in the program's font too, digits included.
    QApplication::setFont(davudor::ui_font(), "QMessageBox");
    QApplication::setFont(davudor::ui_font(), "QFileDialog");
    try {
        // One program per folder: a second start brings the first one's window forward instead.
        // Claimed before the window reads the files, so that a second start is answered at once.
        davudor::folder_instance instance(QDir::currentPath());
        QString unguarded;
        switch (instance.claim()) {
        case davudor::folder_instance::claim_result::first: break;
        case davudor::folder_instance::claim_result::lock_unavailable:
            unguarded = instance.problem();
            std::fprintf(stderr, "Davudor: %s\n", unguarded.toLocal8Bit().constData());
            break;
        case davudor::folder_instance::claim_result::other_raised: return 0;
        case davudor::folder_instance::claim_result::other_silent:
            davudor::show_message(
                QString::fromUtf8("このフォルダではもう Davudor が動いていますが、応答がありません。\n%1\n"
                                  "同じファイルを二つで書き換えないよう、こちらは開かずに終わります。")
                    .arg(QDir::toNativeSeparators(QDir::currentPath())));
            return 1;
        }
        davudor::main_window window(QDir::currentPath());
        // The copy of the icon built into the program, the same drawing as the installed theme's;
        // every window and dialog takes it, once the window is drawn (a box before then takes it
        // as it opens).
        QObject::connect(&window, &davudor::main_window::first_drawn, &window, davudor::use_program_icon);
        instance.on_raise_requested([&window] { window.bring_to_front(); });
        davudor::on_session_end([&window] { window.save_and_quit(); });
        window.show();
        if (!unguarded.isEmpty()) {
            // Said over the window without holding up the start: the program runs on as it is.
            auto* box = new QMessageBox(QMessageBox::Warning, davudor::application_title(), unguarded, QMessageBox::Ok,
                                        &window);
            box->setObjectName(QStringLiteral("unguarded_start"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        }
        const int result = app.exec();
        return result;
    } catch (const std::exception& e) {
        davudor::show_exception(QString::fromUtf8(e.what()));
        return 1;
    }
}
