#include "alarm_sound.h"

#include <canberra.h>
#include <dlfcn.h>

#include <QThreadPool>

#include <mutex>

namespace davudor {

namespace {

// The event sound library, opened when the first alarm rings: a start does not load it and the
// half dozen libraries it brings.
struct sound_library {
    void* handle = nullptr;
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_change_props) change_props = nullptr;
    decltype(&ca_context_open) open = nullptr;
    decltype(&ca_context_play) play = nullptr;

    bool load()
    {
        handle = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        create = reinterpret_cast<decltype(create)>(dlsym(handle, "ca_context_create"));
        destroy = reinterpret_cast<decltype(destroy)>(dlsym(handle, "ca_context_destroy"));
        change_props = reinterpret_cast<decltype(change_props)>(dlsym(handle, "ca_context_change_props"));
        open = reinterpret_cast<decltype(open)>(dlsym(handle, "ca_context_open"));
        play = reinterpret_cast<decltype(play)>(dlsym(handle, "ca_context_play"));
        return create && destroy && change_props && open && play;
    }
};

} // namespace

struct alarm_sound::player {
    QThreadPool thread; // one worker: the sounds queue up rather than pile up threads
    std::mutex lock;
    sound_library canberra;
    ca_context* context = nullptr;
    bool failed = false;

    player() { thread.setMaxThreadCount(1); }
    ~player()
    {
        thread.waitForDone();
        if (context)
            canberra.destroy(context);
        // The library stays loaded: its sound server's threads may outlive the context.
    }

    void play_now()
    {
        const std::lock_guard guard(lock);
        if (failed)
            return;
        if (!context) {
            if (!canberra.load()) {
                failed = true; // no sound library installed: the beep is all there is
                return;
            }
            if (canberra.create(&context) != CA_SUCCESS) {
                context = nullptr;
                failed = true;
                return;
            }
            canberra.change_props(context, CA_PROP_APPLICATION_NAME, "Davudor", CA_PROP_APPLICATION_ID, "davudor",
                                    CA_PROP_APPLICATION_ICON_NAME, "davudor", nullptr);
            if (canberra.open(context) != CA_SUCCESS) {
                failed = true; // no sound server, no device: the beep is all there is
                return;
            }
        }
        canberra.play(context, 0, CA_PROP_EVENT_ID, "alarm-clock-elapsed", CA_PROP_EVENT_DESCRIPTION, "Davudor alarm",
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
