#include "string_grid.h"

#include "string_grid_accessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace davudor {

namespace {

// The grid in device pixels: where each line starts and how wide every line is. A line at a
// logical position p starts at the device pixel nearest p × scale, and all lines are the scale
// rounded wide (at least one pixel), so neighbours never differ.
struct device_lines {
    double scale;
    int width; // of every line
    int at(int logical) const { return static_cast<int>(std::lround(logical * scale)); }
};

// A frame of one line's width just inside a rectangle of device pixels, solid or dotted (one
// line width on, one off).
void draw_frame(QPainter& painter, const QRect& r, int width, const QColor& colour, bool dotted)
{
    if (r.width() < 2 * width || r.height() < 2 * width)
        return;
    if (!dotted) {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), width), colour);
        painter.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), colour);
        painter.fillRect(QRect(r.left(), r.top(), width, r.height()), colour);
        painter.fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), colour);
        return;
    }
    const int step = 2 * width;
    for (int x = r.left(); x + width <= r.right() + 1; x += step) {
        painter.fillRect(QRect(x, r.top(), width, width), colour);
        painter.fillRect(QRect(x, r.bottom() - width + 1, width, width), colour);
    }
    for (int y = r.top() + step; y + width <= r.bottom() + 1 - width; y += step) {
        painter.fillRect(QRect(r.left(), y, width, width), colour);
        painter.fillRect(QRect(r.right() - width + 1, y, width, width), colour);
    }
}

} // namespace

string_grid::string_grid(int cols, int rows, int fixed_rows, QWidget* parent)
    : QWidget(parent)
    , col_widths_(static_cast<std::size_t>(cols), 64)
    , row_heights_(static_cast<std::size_t>(rows), 50)
    , cells_(static_cast<std::size_t>(cols * rows))
    , fixed_rows_(fixed_rows)
    , current_row_(fixed_rows)
{
    install_string_grid_accessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

const QString& string_grid::cell(int col, int row) const
{
    return cells_[static_cast<std::size_t>(row * col_count() + col)];
}

void string_grid::set_cell(int col, int row, const QString& text)
{
    QString& slot = cells_[static_cast<std::size_t>(row * col_count() + col)];
    if (slot == text)
        return;
    slot = text;
    update(cell_rect(col, row).adjusted(-1, -1, 1, 1));
}

QString string_grid::cell_name(int col, int row) const
{
    if (cell_name_)
        return cell_name_(col, row);
    QString text = cell(col, row);
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void string_grid::names_changed()
{
    if (!QAccessible::isActive())
        return;
    for (int row = 0; row < row_count(); ++row)
        for (int col = 0; col < col_count(); ++col) {
            QAccessibleEvent event(this, QAccessible::NameChanged);
            event.setChild(row * col_count() + col);
            QAccessible::updateAccessibility(&event);
        }
}

void string_grid::set_col_width(int col, int width)
{
    if (col_widths_[col] != width) {
        col_widths_[col] = width;
        update();
    }
}

void string_grid::set_row_height(int row, int height)
{
    if (row_heights_[row] != height) {
        row_heights_[row] = height;
        update();
    }
}

void string_grid::set_current(int col, int row)
{
    if (col < 0 || col >= col_count() || row < fixed_rows_ || row >= row_count())
        return;
    if (col == current_col_ && row == current_row_)
        return;
    update(cell_rect(current_col_, current_row_).adjusted(-1, -1, 1, 1));
    current_col_ = col;
    current_row_ = row;
    update(cell_rect(current_col_, current_row_).adjusted(-1, -1, 1, 1));
    if (hasFocus())
        announce_focus();
}

void string_grid::set_framed_cell(int col, int row)
{
    if (col == framed_col_ && row == framed_row_)
        return;
    if (framed_col_ >= 0)
        update(cell_rect(framed_col_, framed_row_).adjusted(-1, -1, 1, 1));
    framed_col_ = col;
    framed_row_ = row;
    if (framed_col_ >= 0)
        update(cell_rect(framed_col_, framed_row_).adjusted(-1, -1, 1, 1));
}

void string_grid::set_line_colours(QColor fixed, QColor normal)
{
    fixed_line_ = fixed;
    normal_line_ = normal;
    update();
}

QRect string_grid::cell_rect(int col, int row) const
{
    int x = 1; // inside the border
    for (int c = 0; c < col; ++c)
        x += col_widths_[c] + 1;
    int y = 1;
    for (int r = 0; r < row; ++r)
        y += row_heights_[r] + 1;
    return QRect(x, y, col_widths_[col], row_heights_[row]);
}

void string_grid::cell_at(QPoint p, int& col, int& row) const
{
    col = row = -1;
    int x = 1;
    for (int c = 0; c < col_count(); ++c) {
        if (p.x() >= x && p.x() < x + col_widths_[c] + 1) {
            col = c;
            break;
        }
        x += col_widths_[c] + 1;
    }
    int y = 1;
    for (int r = 0; r < row_count(); ++r) {
        if (p.y() >= y && p.y() < y + row_heights_[r] + 1) {
            row = r;
            break;
        }
        y += row_heights_[r] + 1;
    }
    if (col < 0 || row < 0)
        col = row = -1;
}

void string_grid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double scale = painter.device()->devicePixelRatioF();
    const device_lines lines{scale, std::max(1, static_cast<int>(std::lround(scale)))};
    const int w = lines.width;

    // The flat border, and the grid's own colour beyond the last row and column.
    painter.setTransform(QTransform::fromScale(1.0 / scale, 1.0 / scale));
    const QRect whole(0, 0, lines.at(width()), lines.at(height()));
    painter.fillRect(whole, palette().color(QPalette::Base));
    draw_frame(painter, whole, w, palette().color(QPalette::Shadow), false);
    const QRect inside = whole.adjusted(w, w, -w, -w);
    // Where the line at a logical position starts: a line that falls under the border stays
    // hidden, and one just inside it stays whole, before the border.
    const auto line_start = [&](int logical, int logical_size, int device_end) {
        return logical >= logical_size - 1 ? device_end : std::min(lines.at(logical), device_end - w);
    };

    // Each cell lies between the line left of it (the border for the first) and the line right
    // of it, which starts at the logical position just after the cell.
    QRect focus_area, framed_area;
    int top_line = 0; // logical position of the line above the row
    int top = w;
    for (int row = 0; row < row_count(); ++row) {
        const int bottom_line = top_line + row_heights_[row] + 1;
        const int bottom = std::max(top, line_start(bottom_line, height(), inside.bottom() + 1));
        const QColor line = row < fixed_rows_ ? fixed_line_ : normal_line_;
        int left_line = 0;
        int left = w;
        for (int col = 0; col < col_count(); ++col) {
            const int right_line = left_line + col_widths_[col] + 1;
            const int right = std::max(left, line_start(right_line, width(), inside.right() + 1));
            const QRect area(left, top, right - left, bottom - top);
            cell_state state;
            state.fixed = row < fixed_rows_;
            state.selected = col == current_col_ && row == current_row_;
            state.focused = state.selected && hasFocus();
            if (draw_cell_ && !area.isEmpty()) {
                painter.save();
                painter.setClipRect(area.intersected(inside));
                painter.setTransform(QTransform());
                const QRectF logical(area.x() / scale, area.y() / scale, area.width() / scale, area.height() / scale);
                draw_cell_(painter, col, row, logical, state);
                painter.restore();
            }
            painter.setClipRect(inside);
            // The grid lines right of and below the cell.
            painter.fillRect(QRect(right, top, w, bottom - top + w), line);
            painter.fillRect(QRect(left, bottom, right - left + w, w), line);
            if (state.focused)
                focus_area = area;
            if (col == framed_col_ && row == framed_row_)
                framed_area = area;
            left_line = right_line;
            left = std::min(right + w, inside.right() + 1);
        }
        top_line = bottom_line;
        top = std::min(bottom + w, inside.bottom() + 1);
    }
    painter.setClipRect(inside);
    if (!framed_area.isEmpty())
        draw_frame(painter, framed_area, w, palette().color(QPalette::Highlight), false);
    if (!focus_area.isEmpty())
        draw_frame(painter, focus_area, w, Qt::black, true);
}

void string_grid::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    int col, row;
    cell_at(event->position().toPoint(), col, row);
    if (row >= fixed_rows_)
        set_current(col, row);
}

void string_grid::mouseDoubleClickEvent(QMouseEvent* event)
{
    int col, row;
    cell_at(event->position().toPoint(), col, row);
    if (col >= 0)
        emit cell_chosen(col, row);
}

// The current cell shows the focus mark only while the grid has the focus. A screen reader hears
// of the cell after it has heard of the grid taking the focus, which Qt tells it once this
// returns: the last word is the cell's.
void string_grid::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update(cell_rect(current_col_, current_row_).adjusted(-1, -1, 1, 1));
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus())
                announce_focus();
        },
        Qt::QueuedConnection);
}

void string_grid::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update(cell_rect(current_col_, current_row_).adjusted(-1, -1, 1, 1));
}

void string_grid::announce_focus()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(current_row_ * col_count() + current_col_);
    QAccessible::updateAccessibility(&event);
}

void string_grid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left: set_current(current_col_ - 1, current_row_); break;
    case Qt::Key_Right: set_current(current_col_ + 1, current_row_); break;
    case Qt::Key_Up: set_current(current_col_, current_row_ - 1); break;
    case Qt::Key_Down: set_current(current_col_, current_row_ + 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & ~Qt::KeypadModifier) {
            QWidget::keyPressEvent(event);
            return;
        }
        emit cell_chosen(current_col_, current_row_);
        break;
    default: QWidget::keyPressEvent(event); return;
    }
}

} // namespace davudor
