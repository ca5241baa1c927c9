// Program entry: the schedule book on its data files in the working directory.
#include "main_window.h"
#include "session_end.h"
#include "toolkit.h"

#include <QApplication>
#include <QDir>

#include <exception>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    try {
        davudor::main_window window(QDir::currentPath());
        davudor::on_session_end([&window] { window.save_and_quit(); });
        window.show();
        const int result = app.exec();
        return result;
    } catch (const std::exception& e) {
        davudor::show_exception(QString::fromUtf8(e.what()));
        return 1;
    }
}
