// Times one start of a program on an X server, from the launch to its top-level window's map and
// to its first drawing (X Damage), with the process's CPU time and resident memory at that moment;
// then ends it with SIGKILL, so no closing work (saves, syncs) runs.
//   first_frame TIMEOUT_SECONDS PROGRAM [ARGS...]   prints "map_ms draw_ms cpu_ms rss_kb"
//   first_frame --probe                              exits 0 once the X server answers
// The program is started by this client, after it watches the root window, so no event is missed
// and no shell stands between the clock and the launch.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// CPU time of the process, in milliseconds to the nanosecond: the time on a CPU of each of its
// threads (the first field of /proc/PID/task/TID/schedstat), summed. The 10 ms ticks of
// /proc/PID/stat are too coarse for a start of a few dozen milliseconds.
double cpu_ms(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder)
        return -1;
    unsigned long long total_ns = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long on_cpu_ns = 0;
        if (stat >> on_cpu_ns)
            total_ns += on_cpu_ns;
    }
    closedir(folder);
    return static_cast<double>(total_ns) / 1e6;
}

long rss_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "first_frame: no X server\n");
        return 3;
    }
    if (argc == 2 && std::strcmp(argv[1], "--probe") == 0)
        return 0;
    if (argc < 3) {
        std::fprintf(stderr, "usage: first_frame TIMEOUT_SECONDS PROGRAM [ARGS...]\n");
        return 64;
    }
    const double timeout = std::atof(argv[1]) * 1000;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "first_frame: the X server has no Damage extension\n");
        return 3;
    }
    free(xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    const double start = now_ms();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }

    std::set<xcb_window_t> created, mapped;
    double map_at = -1, draw_at = -1;
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    while (draw_at < 0) {
        const double left = start + timeout - now_ms();
        if (left <= 0)
            break;
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (!event) {
            if (xcb_connection_has_error(x))
                break;
            poll(&fd, 1, static_cast<int>(left) + 1);
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                std::fprintf(stderr, "first_frame: the program ended before it drew\n");
                return 2;
            }
            continue;
        }
        const uint8_t type = event->response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY) {
            auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (e->parent == root && created.insert(e->window).second) {
                // Watched from its creation, before anything can be drawn in it.
                xcb_damage_create(x, xcb_generate_id(x), e->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(x);
            }
        } else if (type == XCB_MAP_NOTIFY) {
            auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (created.count(e->window)) {
                mapped.insert(e->window);
                if (map_at < 0)
                    map_at = now_ms();
            }
        } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
            auto* e = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if (mapped.count(e->drawable))
                draw_at = now_ms();
        }
        free(event);
    }
    const double cpu = cpu_ms(child);
    const long rss = rss_kb(child);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (draw_at < 0) {
        std::fprintf(stderr, "first_frame: no drawing within %s s\n", argv[1]);
        return 2;
    }
    std::printf("%.2f %.2f %.3f %ld\n", map_at - start, draw_at - start, cpu, rss);
    return 0;
}
