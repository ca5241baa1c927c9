#include "string_grid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace davudor {

string_grid::string_grid(int cols, int rows, int fixed_rows, QWidget* parent)
    : QWidget(parent)
    , col_widths_(static_cast<std::size_t>(cols), 64)
    , row_heights_(static_cast<std::size_t>(rows), 50)
    , cells_(static_cast<std::size_t>(cols * rows))
    , fixed_rows_(fixed_rows)
    , current_row_(fixed_rows)
{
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
    update(cell_rect(col, row));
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
    update(cell_rect(current_col_, current_row_));
    current_col_ = col;
    current_row_ = row;
    update(cell_rect(current_col_, current_row_));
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
    const QColor window = palette().color(QPalette::Base);
    // The flat border, and the grid's own colour beyond the last row and column.
    painter.fillRect(rect(), window);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setClipRect(QRect(1, 1, client_width(), client_height()));

    int y = 1;
    for (int row = 0; row < row_count(); ++row) {
        int x = 1;
        const QColor line = row < fixed_rows_ ? fixed_line_ : normal_line_;
        for (int col = 0; col < col_count(); ++col) {
            const QRect r(x, y, col_widths_[col], row_heights_[row]);
            if (draw_cell_) {
                cell_state state;
                state.fixed = row < fixed_rows_;
                state.selected = col == current_col_ && row == current_row_;
                state.focused = state.selected && hasFocus();
                painter.save();
                painter.setClipRect(r, Qt::IntersectClip);
                draw_cell_(painter, col, row, r, state);
                painter.restore();
            }
            // The grid lines right of and below the cell.
            painter.fillRect(QRect(r.right() + 1, y, 1, r.height() + 1), line);
            painter.fillRect(QRect(x, r.bottom() + 1, r.width() + 1, 1), line);
            x += col_widths_[col] + 1;
        }
        y += row_heights_[row] + 1;
    }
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
        emit cell_double_clicked(col, row);
}

// The current cell shows the focus mark only while the grid has the focus.
void string_grid::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update(cell_rect(current_col_, current_row_));
}

void string_grid::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update(cell_rect(current_col_, current_row_));
}

void string_grid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left: set_current(current_col_ - 1, current_row_); break;
    case Qt::Key_Right: set_current(current_col_ + 1, current_row_); break;
    case Qt::Key_Up: set_current(current_col_, current_row_ - 1); break;
    case Qt::Key_Down: set_current(current_col_, current_row_ + 1); break;
    default: QWidget::keyPressEvent(event); return;
    }
}

} // namespace davudor
