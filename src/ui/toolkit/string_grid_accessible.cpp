/*
 * Presents a string_grid to screen readers as a table whose children are its cells. The factory
 * makes a grid_table for the grid; the table makes a grid_cell_interface when a cell is first
 * asked for, registers it with QAccessible and keeps its id, so that later requests find the same
 * object. Cells keep only their position and ask the grid for names, places and state each time. A
 * cell's index is row × columns + column, which must stay the number that string_grid passes to
 * setChild() in its events.
 */
#include "string_grid_accessible.h"

#include "string_grid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaObject>
#include <QPointer>

#include <map>

namespace davudor {

namespace {

class grid_table;

// One cell, heading cells included. The grid is held by a QPointer, which turns null when the grid
// is destroyed; the table is a plain pointer, so the methods that use it check grid_ first.
class grid_cell_interface : public QAccessibleInterface,
                            public QAccessibleTableCellInterface,
                            public QAccessibleActionInterface {
public:
    grid_cell_interface(string_grid* grid, grid_table* table, int col, int row)
        : grid_(grid)
        , table_(table)
        , col_(col)
        , row_(row)
    {
    }

    // QAccessibleInterface
    bool isValid() const override { return grid_ && col_ < grid_->col_count() && row_ < grid_->row_count(); }
    // A cell has no QObject of its own, so it is registered and found by id, in
    // grid_table::child().
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return grid_->cell_name(col_, row_);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // cell_rect() is in widget coordinates, while a screen reader expects screen coordinates.
        const QRect r = grid_->cell_rect(col_, row_);
        return QRect(grid_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override
    {
        return grid_ && row_ < grid_->fixed_rows() ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // Heading cells are neither focusable nor selectable, matching set_current(), which
        // refuses them: with one fixed row, row 0 stops here and row 1 goes on.
        if (row_ < grid_->fixed_rows())
            return s;
        s.focusable = true;
        s.selectable = true;
        s.selected = isSelected();
        s.focused = s.selected && grid_->hasFocus();
        if (!grid_->isVisible())
            s.invisible = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast must come before the conversion to void*: each base has its own place in the
        // object, and a bare this would point to the wrong one.
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (t == QAccessible::ActionInterface && grid_ && row_ >= grid_->fixed_rows())
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override
    {
        return grid_ && grid_->current_col() == col_ && grid_->current_row() == row_;
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return col_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // QAccessibleActionInterface: pressing a cell does what a double-click does; focusing it
    // makes it the current cell. The press runs after the screen reader's call has returned,
    // since it may open a dialog.
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override
    {
        if (!isValid())
            return;
        if (name == setFocusAction()) {
            // The focus comes first because set_current() announces the cell only while the grid
            // has it. For a cell that is already current set_current() returns early, and the
            // announcement queued by focusInEvent() tells of it instead.
            grid_->setFocus(Qt::OtherFocusReason);
            grid_->set_current(col_, row_);
        } else if (name == pressAction()) {
            // The queued call captures copies instead of this, since the cell's interface may be
            // deleted before the event loop runs it.
            QPointer<string_grid> grid = grid_;
            const int col = col_, row = row_;
            QMetaObject::invokeMethod(
                grid_,
                [grid, col, row] {
                    if (grid)
                        grid->choose(col, row);
                },
                Qt::QueuedConnection);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<string_grid> grid_;
    grid_table* table_;
    int col_, row_;
};

class grid_table : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit grid_table(string_grid* grid)
        : QAccessibleWidget(grid, QAccessible::Table)
    {
    }
    // The cells belong to no QObject whose end would remove them, so the table deletes each one it
    // registered.
    ~grid_table() override
    {
        for (const auto& [index, id] : cells_)
            QAccessible::deleteAccessibleInterface(id);
    }

    string_grid* grid() const { return static_cast<string_grid*>(widget()); }

    // The grid's cells, row by row, are its children.
    int childCount() const override { return grid()->col_count() * grid()->row_count(); }
    // Makes a cell's interface at the first request and returns the registered one afterwards.
    // With 7 columns, index 16 is column 16 % 7 = 2 in row 16 / 7 = 2. The grid's counts are set
    // in its constructor and do not change, so a kept index goes on meaning the same cell.
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        const auto found = cells_.find(index);
        if (found != cells_.end())
            return QAccessible::accessibleInterface(found->second);
        auto* cell = new grid_cell_interface(grid(), const_cast<grid_table*>(this), index % grid()->col_count(),
                                             index / grid()->col_count());
        cells_[index] = QAccessible::registerAccessibleInterface(cell);
        return cell;
    }
    // The reverse of child(): with 7 columns, row 2 and column 2 give 2 × 7 + 2 = 16.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (const auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface())
            return cell->rowIndex() * grid()->col_count() + cell->columnIndex();
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        int col, row;
        // cell_at() sets both to -1 when the point is on no cell, so testing col is enough. Mind
        // the order: cell_at() takes col before row, cellAt() row before column.
        grid()->cell_at(grid()->mapFromGlobal(QPoint(x, y)), col, row);
        return col >= 0 ? cellAt(row, col) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        return grid()->hasFocus() ? cellAt(grid()->current_row(), grid()->current_col()) : nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        return child(row * columnCount() + column);
    }
    // The current cell is the one selected cell; whole rows and columns cannot be selected.
    int selectedCellCount() const override { return 1; }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        return {cellAt(grid()->current_row(), grid()->current_col())};
    }
    QString columnDescription(int column) const override
    {
        // Only the first heading row describes the column, while columnHeaderCells() returns the
        // others too.
        return grid()->fixed_rows() > 0 ? grid()->cell_name(column, 0) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return grid()->col_count(); }
    int rowCount() const override { return grid()->row_count(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    // Ids by cell index, filled on demand; mutable because child() is const.
    mutable std::map<int, QAccessible::Id> cells_;
};

QAccessibleInterface* grid_cell_interface::parent() const
{
    return grid_ ? table_ : nullptr;
}

// The heading cells above this one in its column, from the top: with two fixed rows, row 5 gets
// rows 0 and 1, row 1 gets row 0, and row 0 gets none.
QList<QAccessibleInterface*> grid_cell_interface::columnHeaderCells() const
{
    QList<QAccessibleInterface*> headings;
    if (grid_)
        for (int row = 0; row < grid_->fixed_rows() && row < row_; ++row)
            headings << table_->cellAt(row, col_);
    return headings;
}

// Qt asks with the object's own class name and then those of its base classes, so a class derived
// from string_grid gets this table too. Null leaves the object to other factories.
QAccessibleInterface* grid_factory(const QString& class_name, QObject* object)
{
    if (class_name == QLatin1String(string_grid::staticMetaObject.className()) && object && object->isWidgetType())
        return new grid_table(static_cast<string_grid*>(object));
    return nullptr;
}

} // namespace

void install_string_grid_accessibility()
{
    // Each string_grid constructor calls this; the static's initialiser runs at the first call
    // only.
    static const bool installed = [] {
        QAccessible::installFactory(grid_factory);
        return true;
    }();
    (void)installed;
}

} // namespace davudor
