// A small owner-drawn string grid: cell texts, row heights, column widths, fixed heading rows, a
// current cell, one-pixel grid lines inside a flat one-pixel border, and a draw-cell callback
// that paints every cell. The grid draws its lines, the focus mark and a framed cell itself, on
// whole device pixels, so that every line is as wide as its neighbours at any screen scale.
// Screen readers see it as a table of named cells.
#pragma once

#include <QColor>
#include <QRectF>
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
    // The cell's area is given in the widget's coordinates; at a fractional screen scale its edges
    // may fall between whole logical pixels, on whole device pixels.
    using draw_cell_fn = std::function<void(QPainter&, int col, int row, const QRectF& area, cell_state state)>;
    using cell_name_fn = std::function<QString(int col, int row)>;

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

    // One cell framed in the highlight colour, inside its lines, over its text and under the
    // focus mark; -1 for none.
    void set_framed_cell(int col, int row);
    int framed_col() const { return framed_col_; }
    int framed_row() const { return framed_row_; }

    void set_draw_cell(draw_cell_fn fn) { draw_cell_ = std::move(fn); }
    void set_line_colours(QColor fixed, QColor normal);

    // What a screen reader says for a cell; by default its text.
    void set_cell_names(cell_name_fn fn) { cell_name_ = std::move(fn); }
    QString cell_name(int col, int row) const;
    // Tells a screen reader that the cells' names changed.
    void names_changed();
    // What a double-click on the cell does, asked for by the keyboard or a screen reader.
    void choose(int col, int row) { emit cell_chosen(col, row); }

    // The inner size: the control less its one-pixel border.
    int client_width() const { return width() - 2; }
    int client_height() const { return height() - 2; }
    // The rectangle of a cell in widget coordinates, and the cell at a point (col and row -1
    // when the point is on no cell).
    QRect cell_rect(int col, int row) const;
    void cell_at(QPoint p, int& col, int& row) const;

signals:
    // A cell double-clicked, or the current cell chosen with Return or Enter.
    void cell_chosen(int col, int row);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    // Tells a screen reader which cell has the focus.
    void announce_focus();

    std::vector<int> col_widths_;
    std::vector<int> row_heights_;
    std::vector<QString> cells_; // row-major
    int fixed_rows_;
    int current_col_ = 0;
    int current_row_;
    int framed_col_ = -1;
    int framed_row_ = -1;
    draw_cell_fn draw_cell_;
    cell_name_fn cell_name_;
    QColor fixed_line_ = Qt::black;
    QColor normal_line_ = QColor(192, 192, 192);
};

} // namespace davudor
