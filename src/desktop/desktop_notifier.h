// Desktop notifications for the alarm: posted through the notification service on the session
// bus, so an alarm reaches the user on another workspace or behind a locked screen. Every call
// is asynchronous; without a bus or a service nothing happens and nothing waits.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace davudor {

// The program's icon in the desktop's icon theme, and its desktop entry.
inline constexpr const char* ICON_NAME = "davudor";
inline constexpr const char* DESKTOP_ENTRY = "org.davudor.Davudor";

class desktop_notifier : public QObject {
    Q_OBJECT
public:
    // bus_address: the bus to use; empty means the session bus, connected on the first post.
    explicit desktop_notifier(QString bus_address = {}, QObject* parent = nullptr);
    ~desktop_notifier() override;

    // Posts one critical notification: summary, then the lines as its body. A notification still
    // showing is withdrawn first.
    void post(const QString& summary, const QStringList& lines);
    // Withdraws the notification posted last, once the service has told its number.
    void withdraw();

private:
    std::optional<QDBusConnection> bus();
    void close(uint id);

    QString bus_address_;
    std::optional<QDBusConnection> bus_;
    quint64 posted_ = 0;    // how many posts were made; each reply knows its own
    uint shown_id_ = 0;     // the service's number of the notification showing, or 0
    bool withdrawn_ = true; // the last post was withdrawn before its reply came
};

} // namespace davudor
