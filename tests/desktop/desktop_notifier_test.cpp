#include "desktop_notifier.h"

#include "fake_notifications.h"
#include "text.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace davudor;

// The notification arrives with the alarm window's title, its lines, critical urgency and the
// program's icon; withdrawing it closes the number the service handed back.
TEST(DesktopNotifier, PostsAndWithdraws)
{
    private_bus bus;
    fake_notifications service(bus.address(), false);
    ASSERT_TRUE(service.ready());
    desktop_notifier notifier(bus.address());
    notifier.post(u("予定報告"), {u("9:05 会議"), u("9:10 電話")});
    // Posting returns before the service has seen anything: nothing waits for it.
    EXPECT_TRUE(service.notified.empty());
    ASSERT_TRUE(wait_until([&] { return service.notified.size() == 1; }));
    const notify_call& call = service.notified[0];
    EXPECT_EQ(call.summary, u("予定報告"));
    EXPECT_EQ(call.body, u("9:05 会議\n9:10 電話"));
    EXPECT_EQ(call.urgency, 2);
    EXPECT_EQ(call.icon, u("davudor"));
    EXPECT_EQ(call.desktop_entry, u("org.davudor.Davudor"));
    // Let the reply with the number come back, then withdraw.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    notifier.withdraw();
    ASSERT_TRUE(wait_until([&] { return !service.closed.empty(); }));
    EXPECT_EQ(service.closed, std::vector<uint>{call.id});
}

// Withdrawn before the service answered: the close follows the answer.
TEST(DesktopNotifier, WithdrawnBeforeTheAnswer)
{
    private_bus bus;
    fake_notifications service(bus.address(), false);
    ASSERT_TRUE(service.ready());
    desktop_notifier notifier(bus.address());
    notifier.post(u("予定報告"), {u("9:05 会議")});
    notifier.withdraw();
    ASSERT_TRUE(wait_until([&] { return !service.closed.empty(); }));
    ASSERT_EQ(service.notified.size(), 1u);
    EXPECT_EQ(service.closed, std::vector<uint>{service.notified[0].id});
}

// A service that never answers, and no bus at all: posting and withdrawing return at once and
// nothing fails.
TEST(DesktopNotifier, SilentServiceAndNoBus)
{
    private_bus bus;
    fake_notifications service(bus.address(), true);
    ASSERT_TRUE(service.ready());
    desktop_notifier silent(bus.address());
    silent.post(u("予定報告"), {u("9:05 会議")});
    ASSERT_TRUE(wait_until([&] { return service.notified.size() == 1; }));
    silent.withdraw();
    silent.post(u("予定報告"), {u("9:10 電話")});
    ASSERT_TRUE(wait_until([&] { return service.notified.size() == 2; }));
    EXPECT_TRUE(service.closed.empty()); // no number was ever handed back

    desktop_notifier nowhere(u("unix:path=/nonexistent/bus"));
    nowhere.post(u("予定報告"), {u("9:05 会議")});
    nowhere.withdraw();
    QCoreApplication::processEvents();
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
