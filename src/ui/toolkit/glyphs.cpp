#include "glyphs.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

#include <cmath>

namespace davudor {

namespace {

// The glyph drawn for one screen scale on whole device pixels, with an outline the scale rounded
// wide and no smoothing: sharp at 125 %, 150 % and 200 % instead of a small picture enlarged.
QPixmap triangles_at(int count, bool pointing_left, int width, int height, double scale)
{
    const int w = static_cast<int>(std::lround(width * scale));
    const int h = static_cast<int>(std::lround(height * scale));
    const int line = std::max(1, static_cast<int>(std::lround(scale)));
    QPixmap picture(w, h);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::black, line);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(line == 1 ? QPen(Qt::black) : pen);
    painter.setBrush(Qt::white);
    const int triangle_width = w / count;
    // Points on the centre of the outline: half a line in from the picture's edge.
    const int inset = line / 2;
    const int margin = static_cast<int>(std::lround(scale));
    for (int i = 0; i < count; ++i) {
        const int left = i * triangle_width + (w - triangle_width * count) / 2 + inset;
        const int right = left + triangle_width - line;
        const int tip_x = pointing_left ? left : right;
        const int base_x = pointing_left ? right : left;
        const QPolygon triangle(
            {QPoint(base_x, margin + inset), QPoint(base_x, h - 1 - margin - (line - 1 - inset)), QPoint(tip_x, h / 2)});
        painter.drawPolygon(triangle);
    }
    painter.end();
    return picture;
}

} // namespace

QIcon triangle_glyph(int count, bool pointing_left, int width, int height)
{
    // Kept at their device sizes: the icon picks the one that is the button's size times the scale.
    QIcon icon;
    for (const double scale : {1.0, 1.25, 1.5, 2.0})
        icon.addPixmap(triangles_at(count, pointing_left, width, height, scale));
    return icon;
}

} // namespace davudor
