// One empty window and nothing else: what any Qt Widgets program pays to start.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal"));
    window.resize(620, 469);
    window.show();
    return app.exec();
}
