#include "glyphs.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace davudor {

QIcon triangle_glyph(int count, bool pointing_left, int width, int height)
{
    QPixmap picture(width, height);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    const int triangle_width = width / count;
    for (int i = 0; i < count; ++i) {
        const int left = i * triangle_width + (width - triangle_width * count) / 2;
        const int right = left + triangle_width - 1;
        const int tip_x = pointing_left ? left : right;
        const int base_x = pointing_left ? right : left;
        const QPolygon triangle({QPoint(base_x, 1), QPoint(base_x, height - 2), QPoint(tip_x, height / 2)});
        painter.drawPolygon(triangle);
    }
    painter.end();
    return QIcon(picture);
}

} // namespace davudor
