// The main window's alarms: the minute's check and the announcement.
#include "main_window.h"

#include "alarm_window.h"

#include <QScopeGuard>
#include <QTimer>

namespace davudor {

void main_window::check_alarm()
{
    mark_today();
    if (const std::optional<announcement> due = book_.tick(now()))
        announce(*due);
}

void main_window::announce(const announcement& due)
{
    alarm_timer_->stop();
    const auto restart = qScopeGuard([this] { alarm_timer_->start(); }); // whatever happens meanwhile
    // Noted first: should the program end while the window is up, these alarms are not missed
    // again at the next start.
    book_.note_alarms_checked();
    alarm_window window(this, due.date, due.lines);
    notifier_.post(window.windowTitle(), due.lines);
    alarm_sound_.play();
    window.exec();
    notifier_.withdraw();
}

} // namespace davudor
