// The format of "vazizov.ini", the window settings: its lines' reader beside their writer. No Qt.
#pragma once

#include "datetime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace davudor {

// Window geometry as the settings file holds it: outer left, top, width and height in pixels.
struct window_geometry {
    std::int32_t left, top, width, height;
    friend bool operator==(const window_geometry&, const window_geometry&) = default;
};

// Reads four comma-separated numbers; empty when fewer than four are there.
std::optional<window_geometry> read_window_line(std::string_view remainder);

// What one settings line asks for, in file order: a window geometry, a check box state, or the
// time up to which the alarms were checked when the program last ran.
struct settings_line {
    enum class kind { window, time_display, alarms_checked } what;
    window_geometry geometry{}; // for window
    int time_display_state = 0; // for time_display: 0 unchecked, 1 checked
    TDateTime alarms_checked{}; // for alarms_checked: every alarm due before it was announced
};
std::vector<settings_line> read_settings_file(std::string_view bytes);
// "W left,top,width,height" and "T state", then, when given, "L year,month,day,hour,minute,second"
// (to the second, local time); each line ends in CR LF. Readers that know only "W" and "T" pass
// the "L" line over.
std::string write_settings_file(const window_geometry& geometry, int time_display_state,
                                std::optional<TDateTime> alarms_checked = std::nullopt);
// The settings file's bytes with its "L" lines replaced by one for alarms_checked, at the end;
// every other line is kept as it was, ending in CR LF.
std::string replace_checked_line(std::string_view settings_bytes, TDateTime alarms_checked);

} // namespace davudor
