// The desktop sound theme's alarm event, played through the system's event sound library. Played
// off the window's thread: without a sound server or a device it fails there quietly.
#pragma once

#include <memory>

namespace davudor {

class alarm_sound {
public:
    alarm_sound();
    ~alarm_sound();
    alarm_sound(const alarm_sound&) = delete;
    alarm_sound& operator=(const alarm_sound&) = delete;

    // Starts the "alarm-clock-elapsed" event and returns at once.
    void play();

private:
    struct player;
    std::unique_ptr<player> player_;
};

} // namespace davudor
