/*
 * Runs a private dbus-daemon and answers desktop notification calls over D-Bus, recording them for
 * a test to inspect. The bus must be up first, because the service connects by its address. Calls
 * are delivered while the event loop runs, so a test pumps it with wait_until before reading the
 * records.
 */
#include "fake_notifications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QTest>

#include <stdexcept>

namespace davudor {

bool wait_until(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(20);
    // Asked once more, so a condition met during the last wait still counts.
    return done();
}

private_bus::private_bus()
{
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(10000))
        throw std::runtime_error("dbus-daemon did not start");
    // Output may arrive in pieces, so wait for a whole line.
    while (!daemon_.canReadLine()) {
        if (!daemon_.waitForReadyRead(10000))
            throw std::runtime_error("dbus-daemon told no address");
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

private_bus::~private_bus()
{
    daemon_.kill();
    daemon_.waitForFinished();
}

fake_notifications::fake_notifications(const QString& address, bool silent)
    : silent(silent)
    , connection_name_(QStringLiteral("fake_notifications_%1").arg(quintptr(this)))
{
    // Qt shares connections by name; one built from this object's address keeps two live fakes
    // apart.
    QDBusConnection bus = QDBusConnection::connectToBus(address, connection_name_);
    // The object goes first, so whoever sees the name finds it answering.
    ready_ = bus.isConnected()
        && bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots)
        && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

fake_notifications::~fake_notifications()
{
    QDBusConnection::disconnectFromBus(connection_name_);
}

uint fake_notifications::Notify(const QString& app_name, uint, const QString& app_icon, const QString& summary,
                                const QString& body, const QStringList&, const QVariantMap& hints, int)
{
    notify_call call{app_name, app_icon, summary, body, -1, {}, 0};
    // Without the hint urgency stays -1, distinct from low urgency, 0.
    if (hints.contains(QStringLiteral("urgency")))
        call.urgency = hints.value(QStringLiteral("urgency")).toInt();
    call.desktop_entry = hints.value(QStringLiteral("desktop-entry")).toString();
    call.id = silent ? 0 : next_id_++;
    notified.push_back(call);
    if (silent)
        setDelayedReply(true); // and never send it
    // Qt discards this value once the reply is delayed.
    return call.id;
}

void fake_notifications::CloseNotification(uint id)
{
    closed.push_back(id);
}

QStringList fake_notifications::GetCapabilities()
{
    return {QStringLiteral("body")};
}

} // namespace davudor
