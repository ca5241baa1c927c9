// A private session bus for the tests, and a stand-in for the desktop's notification service on
// it that records every call.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace davudor {

// Runs the event loop until done() holds or ten seconds have passed; whether it holds.
bool wait_until(const std::function<bool()>& done);

// A dbus-daemon of our own, gone with the object.
class private_bus {
public:
    private_bus();
    ~private_bus();
    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

struct notify_call {
    QString app, icon, summary, body;
    int urgency = -1;
    QString desktop_entry;
    uint id = 0; // the number handed back
};

class fake_notifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Takes the service's name on the bus at address. A silent service takes every call and
    // never answers.
    fake_notifications(const QString& address, bool silent);
    ~fake_notifications() override;
    bool ready() const { return ready_; }

    std::vector<notify_call> notified;
    std::vector<uint> closed;
    bool silent;

public slots:
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expire_timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();

private:
    QString connection_name_;
    bool ready_ = false;
    uint next_id_ = 41;
};

} // namespace davudor
