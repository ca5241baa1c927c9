#include "alarm_sound.h"

#include <canberra.h>

#include <QThreadPool>

#include <mutex>

namespace davudor {

struct alarm_sound::player {
    QThreadPool thread; // one worker: the sounds queue up rather than pile up threads
    std::mutex lock;
    ca_context* context = nullptr;
    bool failed = false;

    player() { thread.setMaxThreadCount(1); }
    ~player()
    {
        thread.waitForDone();
        if (context)
            ca_context_destroy(context);
    }

    void play_now()
    {
        const std::lock_guard guard(lock);
        if (failed)
            return;
        if (!context) {
            if (ca_context_create(&context) != CA_SUCCESS) {
                context = nullptr;
                failed = true;
                return;
            }
            ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Davudor", CA_PROP_APPLICATION_ID, "davudor",
                                    CA_PROP_APPLICATION_ICON_NAME, "davudor", nullptr);
            if (ca_context_open(context) != CA_SUCCESS) {
                failed = true; // no sound server, no device: the beep is all there is
                return;
            }
        }
        ca_context_play(context, 0, CA_PROP_EVENT_ID, "alarm-clock-elapsed", CA_PROP_EVENT_DESCRIPTION, "Davudor alarm",
                        nullptr);
    }
};

alarm_sound::alarm_sound()
    : player_(std::make_unique<player>())
{
}

alarm_sound::~alarm_sound() = default;

void alarm_sound::play()
{
    player* p = player_.get();
    p->thread.start([p] { p->play_now(); });
}

} // namespace davudor
