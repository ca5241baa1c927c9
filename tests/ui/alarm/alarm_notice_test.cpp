// The alarm on the desktop: a notification on the session bus beside the alarm window.
#include "alarm_window.h"
#include "fake_notifications.h"
#include "main_window.h"

#include "text.h"
#include "ui_test_support.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace davudor;

namespace {

const TDateTime DAY = encode_date(2001, 1, 24);

TDateTime at(unsigned h, unsigned n, unsigned s = 0, unsigned ms = 0)
{
    return DAY + encode_time(h, n, s, ms);
}

// One private session bus and notification service for this program: the program connects to
// the session bus once, on its first alarm.
struct desktop {
    private_bus bus;
    std::unique_ptr<fake_notifications> service;
    desktop()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        service = std::make_unique<fake_notifications>(bus.address(), false);
    }
};

desktop& the_desktop()
{
    static desktop d;
    return d;
}

} // namespace

// The alarm window opens, one notification with its title, lines and critical urgency arrives,
// and pressing よっしゃ withdraws it.
TEST(AlarmNotice, NotifiesAndWithdraws)
{
    fake_notifications& service = *the_desktop().service;
    ASSERT_TRUE(service.ready());
    service.silent = false;
    window_fixture w("S 1,2001,1,24,12,0,会議\r\nS 0,2001,1,24,12,0,plain\r\n", at(11, 0));
    bool opened = false;
    std::size_t seen_while_open = 0;
    when_modal_as<alarm_window>([&](alarm_window* alarm) {
        opened = true;
        wait_until([&] { return !service.notified.empty(); });
        seen_while_open = service.notified.size();
        QTest::qWait(100); // the service's number comes back
        press(child<QPushButton>(alarm, "ok_button"));
    });
    w.clock = at(11, 51);
    w.form->check_alarm();
    ASSERT_TRUE(opened);
    EXPECT_EQ(seen_while_open, 1u);
    ASSERT_EQ(service.notified.size(), 1u);
    EXPECT_EQ(service.notified[0].summary, u("予定報告"));
    EXPECT_EQ(service.notified[0].body, u("12:00 会議\n12:00 plain"));
    EXPECT_EQ(service.notified[0].urgency, 2);
    ASSERT_TRUE(wait_until([&] { return !service.closed.empty(); }));
    EXPECT_EQ(service.closed, std::vector<uint>{service.notified[0].id});
    service.notified.clear();
    service.closed.clear();
}

// A service that takes the call and never answers holds nothing up: the window opens, closes,
// and the next alarm opens too.
TEST(AlarmNotice, SilentService)
{
    fake_notifications& service = *the_desktop().service;
    ASSERT_TRUE(service.ready());
    service.silent = true;
    window_fixture w("S 1,2001,1,24,12,0,one\r\nS 1,2001,1,24,12,30,two\r\n", at(11, 0));
    int opened = 0;
    for (const TDateTime t : {at(11, 51), at(12, 21)}) {
        when_modal_as<alarm_window>([&](alarm_window* alarm) {
            ++opened;
            press(child<QPushButton>(alarm, "ok_button"));
        });
        w.clock = t;
        w.form->check_alarm();
    }
    EXPECT_EQ(opened, 2);
    ASSERT_TRUE(wait_until([&] { return service.notified.size() == 2; }));
    EXPECT_TRUE(service.closed.empty());
    service.notified.clear();
}
