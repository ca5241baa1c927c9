// The pictures of the navigation buttons: white triangles with a black outline on a transparent
// background, drawn in code.
#pragma once

#include <QIcon>

namespace davudor {

// count triangles (1 or 2) side by side, pointing left or right, in a picture of width × height.
QIcon triangle_glyph(int count, bool pointing_left, int width, int height);

} // namespace davudor
