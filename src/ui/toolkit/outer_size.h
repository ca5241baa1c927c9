// Giving a top-level window an outer size, frame included. The frame is known only once the window
// system has framed the window, so the size is set again then.
#pragma once

#include <QSize>

class QWidget;

namespace davudor {

void give_outer_size(QWidget* window, QSize outer);

} // namespace davudor
