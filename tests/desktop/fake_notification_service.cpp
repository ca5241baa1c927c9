// The stand-in notification service as a program of its own, for trying the program on a bare
// X server: takes the service's name on the session bus and prints every call it gets.
//   dbus-run-session -- sh -c 'fake_notification_service & davudor'
#include "fake_notifications.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    davudor::fake_notifications service(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), false);
    if (!service.ready()) {
        std::fprintf(stderr, "fake_notification_service: no session bus or the name is taken\n");
        return 1;
    }
    std::size_t notified = 0, closed = 0;
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        for (; notified < service.notified.size(); ++notified) {
            const davudor::notify_call& c = service.notified[notified];
            std::printf("Notify id=%u app=%s icon=%s urgency=%d summary=%s body=%s\n", c.id, qPrintable(c.app),
                        qPrintable(c.icon), c.urgency, qPrintable(c.summary),
                        qPrintable(QString(c.body).replace(QLatin1Char('\n'), QLatin1String(" | "))));
        }
        for (; closed < service.closed.size(); ++closed)
            std::printf("CloseNotification id=%u\n", service.closed[closed]);
        std::fflush(stdout);
    });
    report.start(100);
    return app.exec();
}
