// One window with one label in the program's font, and nothing else: what any Qt Widgets program
// that shows Japanese text pays to start.
#include "toolkit.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel window(QString::fromUtf8("Davudor スケジュール帳"));
    window.setFont(davudor::ui_font());
    window.setWindowTitle(QStringLiteral("minimal"));
    window.resize(620, 469);
    window.show();
    return app.exec();
}
