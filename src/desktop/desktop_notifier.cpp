/*
 * Keeps at most one alarm notification up over D-Bus. post withdraws the previous one and sends
 * Notify without waiting; the reply later brings the id that CloseNotification needs. Since a
 * withdrawal or another post may come before that reply, posted_ and withdrawn_ let the reply
 * handler decide whether to keep the id or close it at once.
 */
#include "desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace davudor {

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString PATH = QStringLiteral("/org/freedesktop/Notifications");
const QString INTERFACE = QStringLiteral("org.freedesktop.Notifications");
// The notification service's urgency levels are 0 low, 1 normal, 2 critical.
constexpr uchar CRITICAL = 2;

} // namespace

desktop_notifier::desktop_notifier(QString bus_address, QObject* parent)
    : QObject(parent)
    , bus_address_(std::move(bus_address))
{
}

desktop_notifier::~desktop_notifier()
{
    withdraw();
    // Only a private connection is closed here, and after withdraw, which may still send through
    // it. The session bus connection is shared by the whole process.
    if (bus_ && !bus_address_.isEmpty())
        QDBusConnection::disconnectFromBus(bus_->name());
}

std::optional<QDBusConnection> desktop_notifier::bus()
{
    if (!bus_) {
        // Qt hands back an existing connection when a name is reused, so the object's address goes
        // into the name to keep notifiers apart.
        bus_ = bus_address_.isEmpty()
            ? QDBusConnection::sessionBus()
            : QDBusConnection::connectToBus(bus_address_, QStringLiteral("davudor_notifier_%1").arg(quintptr(this)));
    }
    if (!bus_->isConnected())
        return std::nullopt;
    return bus_;
}

void desktop_notifier::post(const QString& summary, const QStringList& lines)
{
    withdraw();
    const std::optional<QDBusConnection> connection = bus();
    if (!connection)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QStringLiteral("Notify"));
    QVariantMap hints;
    // The hint must travel as a D-Bus byte, hence the uchar constant.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(CRITICAL));
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(DESKTOP_ENTRY));
    // Order and types are fixed by Notify's signature. The 0 replaces no earlier notification, the
    // empty list offers no actions, and -1 leaves the expiry to the service.
    call << QString::fromLatin1("Davudor") << uint(0) << QString::fromLatin1(ICON_NAME) << summary
         << lines.join(QLatin1Char('\n')) << QStringList() << hints << int(-1);
    // Nobody waits for the answer: a service that never replies costs nothing but a timer.
    const quint64 number = ++posted_;
    // Must follow the withdraw above, which sets the flag; otherwise this post's own reply would
    // close it.
    withdrawn_ = false;
    // As a child of this object the watcher dies with it, so the handler cannot run on a destroyed
    // notifier.
    auto* watcher = new QDBusPendingCallWatcher(connection->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, number](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            return;
        // If post 2 goes out before reply 1, that reply finds number 1 against posted_ 2 and
        // closes its own notification, leaving shown_id_ to post 2.
        if (number != posted_ || withdrawn_)
            close(reply.value()); // withdrawn, or replaced, before the number came
        else
            shown_id_ = reply.value();
    });
}

void desktop_notifier::withdraw()
{
    // Set even when no id is known yet, so that a reply still under way closes its notification on
    // arrival.
    withdrawn_ = true;
    if (shown_id_ != 0) {
        close(shown_id_);
        shown_id_ = 0;
    }
}

void desktop_notifier::close(uint id)
{
    const std::optional<QDBusConnection> connection = bus();
    if (!connection)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QStringLiteral("CloseNotification"));
    call << id;
    connection->call(call, QDBus::NoBlock);
}

} // namespace davudor
