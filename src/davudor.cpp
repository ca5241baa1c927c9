// Program entry: the schedule book on its data files in the working directory.
#include "ui/main/main_form.h"
#include "ui/main/session_end.h"
#include "ui/toolkit/toolkit.h"

#include <QApplication>
#include <QDir>

#include <exception>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    try {
        davudor::Tmain_form main_form(QDir::currentPath());
        davudor::on_session_end([&main_form] { main_form.save_and_quit(); });
        main_form.show();
        const int result = app.exec();
        main_form.store.release_all();
        return result == 0 ? 0 : result;
    } catch (const std::exception& e) {
        davudor::show_exception(QString::fromUtf8(e.what()));
        return 1;
    }
}
