// A whole settings file: every window line read is written back and reads again the same.
#include "settings_format.h"

#include <cstdlib>

using namespace davudor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const settings_line& line : read_settings_file(bytes)) {
        if (line.what == settings_line::kind::time_display && line.time_display_state != 0
            && line.time_display_state != 1)
            std::abort();
        const std::string written = write_settings_file(line.geometry, line.time_display_state);
        const auto back = read_settings_file(written);
        if (back.size() != 2 || back[0].geometry != line.geometry
            || back[1].time_display_state != line.time_display_state)
            std::abort();
    }
    return 0;
}
