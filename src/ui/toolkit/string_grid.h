// A small owner-drawn string grid: cell texts, row heights, column widths, fixed heading rows, a
// current cell, one-pixel grid lines inside a flat one-pixel border, and a draw-cell callback
// that paints every cell.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace davudor {

struct cell_state {
    bool fixed = false;    // a heading cell
    bool selected = false; // the current cell
    bool focused = false;  // the current cell while the grid has the keyboard focus
};

class string_grid : public QWidget {
    Q_OBJECT
public:
    using draw_cell_fn = std::function<void(QPainter&, int col, int row, const QRect& rect, cell_state state)>;

    string_grid(int cols, int rows, int fixed_rows, QWidget* parent = nullptr);

    int col_count() const { return static_cast<int>(col_widths_.size()); }
    int row_count() const { return static_cast<int>(row_heights_.size()); }
    int fixed_rows() const { return fixed_rows_; }

    const QString& cell(int col, int row) const;
    void set_cell(int col, int row, const QString& text);

    int col_width(int col) const { return col_widths_[col]; }
    int row_height(int row) const { return row_heights_[row]; }
    void set_col_width(int col, int width);
    void set_row_height(int row, int height);

    int current_col() const { return current_col_; }
    int current_row() const { return current_row_; }
    void set_current(int col, int row);

    void set_draw_cell(draw_cell_fn fn) { draw_cell_ = std::move(fn); }
    void set_line_colours(QColor fixed, QColor normal);

    // The inner size: the control less its one-pixel border.
    int client_width() const { return width() - 2; }
    int client_height() const { return height() - 2; }
    // The rectangle of a cell in widget coordinates, and the cell at a point (col and row -1
    // when the point is on no cell).
    QRect cell_rect(int col, int row) const;
    void cell_at(QPoint p, int& col, int& row) const;

signals:
    void cell_double_clicked(int col, int row);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    std::vector<int> col_widths_;
    std::vector<int> row_heights_;
    std::vector<QString> cells_; // row-major
    int fixed_rows_;
    int current_col_ = 0;
    int current_row_;
    draw_cell_fn draw_cell_;
    QColor fixed_line_ = Qt::black;
    QColor normal_line_ = QColor(192, 192, 192);
};

} // namespace davudor
