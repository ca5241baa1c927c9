// The month grid without a mouse: what a screen reader finds in it, what the keys do, and the
// frame that marks today.
#include "date_formats.h"
#include "day_editor.h"
#include "main_window.h"
#include "month_cells.h"
#include "string_grid.h"

#include "text.h"
#include "ui_test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace davudor;

namespace {

const TDateTime JANUARY_24 = encode_date(2001, 1, 24) + encode_time(12, 0, 0, 0);

grid_cell cell_of_day_shown(const main_window& form, int day)
{
    return grid_cell_of(cell_of_day(form.book().cells().start_offset, day));
}

grid_cell current_cell(const string_grid* grid)
{
    return {grid->current_col(), grid->current_row()};
}

// The day number under the grid's current cell, 0 for a cell outside the month.
int current_day(const main_window& form, const string_grid* grid)
{
    const month_cells& cells = form.book().cells();
    return day_of_cell(cells.start_offset, cells.month_days, cell_number(current_cell(grid)));
}

// Presses a key in the window's focus widget as the user does. Whatever window the key opens is
// recorded and closed again: the day editor as "editor <its day>", a message box by its text. The
// window is active again first, as a window manager makes it when a dialog over it closes.
QString press_key(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    QString opened;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&opened] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            opened += box->text();
            box->buttons().front()->click();
        } else if (modal->objectName() == QLatin1String("day_editor")) {
            opened += QStringLiteral("editor ") + child<QLabel>(modal, "day_label")->text();
            press(child<QPushButton>(modal, "cancel_button"));
        } else {
            opened += QStringLiteral("? ") + modal->objectName();
            modal->close();
        }
    });
    poll.start();
    QWidget* target = QApplication::focusWidget();
    if (!target) {
        ADD_FAILURE() << "nothing has the keyboard focus";
        return opened;
    }
    QTest::keyClick(target, key, modifiers);
    return opened;
}

// A shown main window, active, with the keyboard in the grid as it opens.
struct keyboard_window : window_fixture {
    explicit keyboard_window(TDateTime today, const std::string& schedule = {})
        : window_fixture(schedule, today)
    {
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
};

} // namespace

// The window opens with the focus in the grid on today's cell, framed; "今月" brings both back
// from another month.
TEST(MonthGridKeys, OpensOnToday)
{
    keyboard_window w(JANUARY_24);
    EXPECT_EQ(QApplication::focusWidget(), w.ui->grid);
    EXPECT_EQ(current_cell(w.ui->grid), cell_of_day_shown(*w.form, 24));
    press(w.ui->next_year);
    press(w.ui->previous_month);
    EXPECT_EQ(w.ui->caption->text(), u("2001年 12月"));
    EXPECT_EQ(w.ui->grid->framed_col(), -1);
    QTest::mouseClick(w.ui->grid, Qt::LeftButton, {}, w.ui->grid->cell_rect(3, 2).center());
    w.ui->pages->setFocus();
    press(w.ui->this_month);
    EXPECT_EQ(w.ui->caption->text(), u("2001年 1月"));
    EXPECT_EQ(QApplication::focusWidget(), w.ui->grid);
    EXPECT_EQ(current_cell(w.ui->grid), cell_of_day_shown(*w.form, 24));
}

// The memo's editor is built when its page is first shown, and the keyboard still reaches it
// where a window built whole has it: Tab from the tabs to the memo, Shift+Tab from the memo back
// to the tabs, then round to 時刻非表示 and to the memo again.
TEST(MonthGridKeys, MemoPageTabOrder)
{
    keyboard_window w(JANUARY_24);
    const QWidget* memo = w.ui->memo(); // the メモ tab clicked: the tabs have the keyboard
    const QWidget* tabs = w.ui->pages->tabBar();
    const QWidget* hide_times = w.ui->hide_times;
    ASSERT_EQ(QApplication::focusWidget(), tabs);
    press_key(w.form.get(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    press_key(w.form.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), tabs);
    press_key(w.form.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), hide_times);
    press_key(w.form.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), memo);
}

namespace {

struct key_case {
    const char* what;
    TDateTime today;
    int start_day;   // the day cell clicked first; 0 leaves today's, -1 the first cell, -2 the last
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> before; // keys pressed first
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* caption; // the month on show after the key
    int day;             // the day under the current cell after it; 0 for the cell clicked first
    const char* opened;  // what the key opened: "editor" (the day editor of that day), a message, or ""
};

const char* const CANNOT_CONVERT = "日付に変換できない値が渡されました.";

} // namespace

TEST(MonthGridKeys, Table)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const std::vector<key_case> cases = {
        {"PageDown, a month on", JANUARY_24, 0, {}, Qt::Key_PageDown, none, "2001年 2月", 24, ""},
        {"PageUp, a month back", JANUARY_24, 10, {}, Qt::Key_PageUp, none, "2000年 12月", 10, ""},
        {"Ctrl+PageDown, a year on", JANUARY_24, 0, {}, Qt::Key_PageDown, ctrl, "2002年 1月", 24, ""},
        {"Ctrl+PageUp, a year back", JANUARY_24, 0, {}, Qt::Key_PageUp, ctrl, "2000年 1月", 24, ""},
        {"a day the next month lacks", encode_date(2001, 1, 31), 0, {}, Qt::Key_PageDown, none, "2001年 2月", 28, ""},
        {"29 February a year on", encode_date(2004, 2, 29), 0, {}, Qt::Key_PageDown, ctrl, "2005年 2月", 28, ""},
        {"PageDown on a cell after the month", JANUARY_24, -2, {}, Qt::Key_PageDown, none, "2001年 2月", 0, ""},
        {"Home, the current month on today", JANUARY_24, 5, {{Qt::Key_PageDown, none}, {Qt::Key_PageDown, ctrl}},
         Qt::Key_Home, none, "2001年 1月", 24, ""},
        {"Return opens the day", JANUARY_24, 9, {}, Qt::Key_Return, none, "2001年 1月", 9, "editor"},
        {"Enter opens the day", JANUARY_24, 0, {}, Qt::Key_Enter, Qt::KeypadModifier, "2001年 1月", 24, "editor"},
        {"Return before the month moves back", JANUARY_24, -1, {}, Qt::Key_Return, none, "2000年 12月", 0, ""},
        {"Return after the month moves on", JANUARY_24, -2, {}, Qt::Key_Return, none, "2001年 2月", 0, ""},
        {"PageDown into December 9999", encode_date(9999, 11, 15), 0, {}, Qt::Key_PageDown, none, "9999年 12月",
         15, CANNOT_CONVERT},
        {"PageDown at December 9999", encode_date(9999, 11, 30), 0, {{Qt::Key_PageDown, none}}, Qt::Key_PageDown,
         none, "9999年 12月", 30, CANNOT_CONVERT},
        {"Ctrl+PageDown past 9999", encode_date(9999, 11, 15), 0, {}, Qt::Key_PageDown, ctrl, "9999年 11月", 15,
         CANNOT_CONVERT},
        {"PageUp at January of year 1", encode_date(1, 1, 15), 0, {}, Qt::Key_PageUp, none, "0001年 1月", 15,
         CANNOT_CONVERT},
        {"Ctrl+PageUp in year 1", encode_date(1, 6, 15), 0, {}, Qt::Key_PageUp, ctrl, "0001年 6月", 15,
         CANNOT_CONVERT},
        {"Return on a day of year 1", encode_date(1, 1, 15), 0, {}, Qt::Key_Return, none, "0001年 1月", 15,
         "予定を登録できるのは 1800年から 2200年までの日です。"},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.what);
        keyboard_window w(std::floor(c.today) + 0.5);
        string_grid* grid = w.ui->grid;
        ASSERT_EQ(QApplication::focusWidget(), grid);
        grid_cell clicked = current_cell(grid);
        if (c.start_day != 0) {
            const month_cells& cells = w.form->book().cells();
            const int k = c.start_day == -1 ? 0 : c.start_day == -2 ? CALENDAR_CELLS - 1 : cell_of_day(cells.start_offset, c.start_day);
            clicked = grid_cell_of(k);
            QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cell_rect(clicked.col, clicked.row).center());
            ASSERT_EQ(current_cell(grid), clicked);
        }
        for (const auto& [key, modifiers] : c.before)
            press_key(w.form.get(), key, modifiers);
        const QString opened = press_key(w.form.get(), c.key, c.modifiers);
        EXPECT_EQ(w.ui->caption->text(), u(c.caption));
        if (c.day == 0)
            EXPECT_EQ(current_cell(grid), clicked);
        else
            EXPECT_EQ(current_day(*w.form, grid), c.day);
        if (std::string(c.opened) == "editor") {
            const date_parts shown = decode_date(w.form->book().shown_month());
            EXPECT_EQ(opened, u("editor ") + QString::fromUtf8(day_caption(encode_date(shown.year, shown.month, c.day))));
        } else {
            EXPECT_EQ(opened, u(c.opened));
        }
        EXPECT_EQ(w.form->focusWidget(), grid);
    }
}

// An entry added and deleted with the keyboard alone: Return on the day, the time and the text
// typed with Tab between the fields, Space on the buttons; then the line chosen with the arrow key.
TEST(MonthGridKeys, AddAndDeleteWithoutTheMouse)
{
    keyboard_window w(JANUARY_24);
    // Keys go where the keyboard focus is, once the dialog is active (as its window manager makes it).
    const auto focused = []() -> QWidget* {
        QWidget* modal = QApplication::activeModalWidget();
        const auto inside = [modal] {
            QWidget* f = QApplication::focusWidget();
            return f && (!modal || f == modal || modal->isAncestorOf(f));
        };
        if (!inside() && modal) {
            modal->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
        }
        for (int i = 0; i < 500 && !inside(); ++i)
            QTest::qWait(10);
        EXPECT_TRUE(inside()) << "the keyboard focus is not in the dialog";
        return inside() ? QApplication::focusWidget() : nullptr;
    };
    const auto type = [&](const char* keys) {
        if (QWidget* target = focused())
            QTest::keyClicks(target, QString::fromUtf8(keys));
    };
    const auto key = [&](Qt::Key k) {
        if (QWidget* target = focused())
            QTest::keyClick(target, k);
    };
    bool typed = false;
    when_modal([&](QWidget* editor) {
        const auto close_on_failure = qScopeGuard([&] {
            if (!typed)
                editor->close();
        });
        ASSERT_EQ(editor->objectName(), u("day_editor"));
        type("9");                          // the hour box has the focus
        key(Qt::Key_Tab);
        type("meeting");                    // the text
        key(Qt::Key_Tab);
        type("30");                         // the minutes
        key(Qt::Key_Tab);
        ASSERT_NE(focused(), nullptr);
        ASSERT_EQ(focused()->objectName(), u("add_button"));
        key(Qt::Key_Space);
        typed = true;
    });
    QTest::keyClick(w.ui->grid, Qt::Key_Return);
    ASSERT_TRUE(typed);
    EXPECT_EQ(w.cell_of(24), u("24\n 9:30 meeting"));

    bool deleted = false;
    when_modal([&](QWidget* editor) {
        const auto close_on_failure = qScopeGuard([&] {
            if (!deleted)
                editor->close();
        });
        // Tab from the hour box to the list: text, minutes, 追加するぜ, やっぱやめとこ, the list.
        for (int i = 0; i < 5; ++i)
            key(Qt::Key_Tab);
        ASSERT_EQ(focused(), child<QListWidget>(editor, "entry_list"));
        key(Qt::Key_Down);
        key(Qt::Key_Tab);
        ASSERT_NE(focused(), nullptr);
        ASSERT_EQ(focused()->objectName(), u("delete_button"));
        key(Qt::Key_Space);
        deleted = true;
    });
    QTest::keyClick(w.ui->grid, Qt::Key_Return);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(w.cell_of(24), u("24"));
    EXPECT_EQ(w.form->book().entries().schedule_count(), 0);
}

namespace {

QImage render(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_RGB32);
    widget->render(&image);
    return image;
}

// The colours along the inside edge of a cell, clockwise from its top-left corner.
std::vector<QRgb> inside_edge(const QImage& image, const QRect& cell)
{
    std::vector<QRgb> edge;
    for (int x = cell.left(); x <= cell.right(); ++x)
        edge.push_back(image.pixel(x, cell.top()));
    for (int y = cell.top() + 1; y <= cell.bottom(); ++y)
        edge.push_back(image.pixel(cell.right(), y));
    for (int x = cell.right() - 1; x >= cell.left(); --x)
        edge.push_back(image.pixel(x, cell.bottom()));
    for (int y = cell.bottom() - 1; y > cell.top(); --y)
        edge.push_back(image.pixel(cell.left(), y));
    return edge;
}

int count_of(const std::vector<QRgb>& pixels, QColor colour)
{
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour.rgb()));
}

} // namespace

// Today's cell has a one-pixel frame in the highlight colour just inside its lines, over its text
// and under the focus dots; no other cell has one, and it moves at midnight with the minute check.
TEST(MonthGridToday, FrameInsideTheLines)
{
    // Text long enough to reach the cell's right edge.
    keyboard_window w(JANUARY_24, "S 0,2001,1,24,9,0,WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\r\n");
    string_grid* grid = w.ui->grid;
    const QColor highlight = grid->palette().color(QPalette::Highlight);
    const grid_cell today = cell_of_day_shown(*w.form, 24);
    const grid_cell other = cell_of_day_shown(*w.form, 10);
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cell_rect(other.col, other.row).center());

    QImage image = render(grid);
    std::vector<QRgb> edge = inside_edge(image, grid->cell_rect(today.col, today.row));
    EXPECT_EQ(count_of(edge, highlight), static_cast<int>(edge.size())) << "the whole frame, over the text too";
    // The lines around the cell keep their colour.
    const QRect around = grid->cell_rect(today.col, today.row).adjusted(-1, -1, 1, 1);
    EXPECT_EQ(count_of(inside_edge(image, around), highlight), 0);
    // No highlight anywhere else in the grid.
    int elsewhere = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            elsewhere += image.pixel(x, y) == highlight.rgb() && !grid->cell_rect(today.col, today.row).contains(x, y);
    EXPECT_EQ(elsewhere, 0);

    // With the focus on today the dots stand over the frame: black and highlight alternate.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cell_rect(today.col, today.row).center());
    image = render(grid);
    edge = inside_edge(image, grid->cell_rect(today.col, today.row));
    EXPECT_GT(count_of(edge, Qt::black), static_cast<int>(edge.size()) / 3);
    EXPECT_GT(count_of(edge, highlight), static_cast<int>(edge.size()) / 3);

    // Midnight: the minute's check moves the frame to the 25th; at the month's end it leaves a
    // month that no longer holds today.
    w.clock = encode_date(2001, 1, 25) + encode_time(0, 0, 30, 0);
    w.form->check_alarm();
    EXPECT_EQ(grid_cell({grid->framed_col(), grid->framed_row()}), cell_of_day_shown(*w.form, 25));
    w.clock = encode_date(2001, 2, 1) + encode_time(0, 0, 30, 0);
    w.form->check_alarm();
    EXPECT_EQ(w.ui->caption->text(), u("2001年 1月"));
    EXPECT_EQ(grid->framed_col(), -1);
    press(w.ui->next_month);
    EXPECT_EQ(grid_cell({grid->framed_col(), grid->framed_row()}), cell_of_day_shown(*w.form, 1));
}

namespace {

struct seen_event {
    QObject* object;
    int child;
};
std::vector<seen_event> seen_events;

void record_event(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::Focus)
        seen_events.push_back({event->object(), event->child()});
}

// Every interface below root with a role a user acts on or reads, and its path of object names.
void named_controls(QAccessibleInterface* root, std::vector<std::pair<QString, QAccessibleInterface*>>& out,
                    const QString& path = {})
{
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* c = root->child(i);
        if (!c)
            continue;
        const QString here = path + QLatin1Char('/') + (c->object() ? c->object()->objectName() : QString::number(i));
        switch (c->role()) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::List:
        case QAccessible::Table:
        case QAccessible::Cell:
        case QAccessible::ColumnHeader:
        case QAccessible::PageTab: out.emplace_back(here, c); break;
        default: break;
        }
        if (c->role() != QAccessible::Table)
            named_controls(c, out, here);
    }
}

} // namespace

// Through Qt's accessibility, every control of the main window has a name, the grid is a table of
// a heading row and six weeks whose cells say their day and entries, and the focus is reported as
// it moves from cell to cell.
TEST(MonthGridAccess, TableOfNamedCells)
{
    keyboard_window w(JANUARY_24, "S 0,2001,1,15,9,0,meeting\r\nS 1,2001,1,15,13,30,dentist\r\n");
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w.form.get());
    ASSERT_NE(window, nullptr);
    std::vector<std::pair<QString, QAccessibleInterface*>> controls;
    named_controls(window, controls);
    EXPECT_GT(controls.size(), 15u);
    for (const auto& [path, control] : controls)
        EXPECT_FALSE(control->text(QAccessible::Name).trimmed().isEmpty()) << path.toStdString();
    for (const auto& [button, name] : std::vector<std::pair<QToolButton*, const char*>>{
             {w.ui->previous_year, "前の年"},
             {w.ui->previous_month, "前の月"},
             {w.ui->next_month, "次の月"},
             {w.ui->next_year, "次の年"}})
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), u(name));

    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(w.ui->grid);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->role(), QAccessible::Table);
    EXPECT_EQ(grid->text(QAccessible::Name), u("2001年 1月"));
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 7);
    ASSERT_EQ(table->columnCount(), 7);
    EXPECT_EQ(grid->childCount(), 49);
    const char* const weekdays[7] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
    // 1 January 2001 is a Monday: the first cell is before the month, the 1st next to it.
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 7; ++col) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << col);
            QAccessibleInterface* cell = table->cellAt(row, col);
            ASSERT_NE(cell, nullptr);
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            ASSERT_NE(place, nullptr);
            EXPECT_EQ(place->rowIndex(), row);
            EXPECT_EQ(place->columnIndex(), col);
            EXPECT_EQ(cell->parent(), grid);
            EXPECT_EQ(grid->indexOfChild(cell), row * 7 + col);
            const QString name = cell->text(QAccessible::Name);
            if (row == 0) {
                EXPECT_EQ(cell->role(), QAccessible::ColumnHeader);
                EXPECT_EQ(name, u(weekdays[col]));
                continue;
            }
            EXPECT_EQ(cell->role(), QAccessible::Cell);
            ASSERT_EQ(place->columnHeaderCells().size(), 1);
            EXPECT_EQ(place->columnHeaderCells().front()->text(QAccessible::Name), u(weekdays[col]));
            const int k = (row - 1) * 7 + col;
            const int day = k; // the 1st is in cell 1
            if (day < 1)
                EXPECT_EQ(name, u("前の月へ移動"));
            else if (day > 31)
                EXPECT_EQ(name, u("次の月へ移動"));
            else
                EXPECT_TRUE(name.startsWith(u("1月%1日 %2").arg(day).arg(u(weekdays[col])))) << name.toStdString();
        }
    const auto name_of_day = [&](int day) {
        const grid_cell c = cell_of_day_shown(*w.form, day);
        return table->cellAt(c.row, c.col)->text(QAccessible::Name);
    };
    EXPECT_EQ(name_of_day(15), u("1月15日 月曜日、予定 2 件: 9:00 meeting、13:30 dentist（アラーム）"));
    EXPECT_EQ(name_of_day(16), u("1月16日 火曜日、予定なし"));
    EXPECT_EQ(name_of_day(24), u("1月24日 水曜日（今日）、予定なし"));
    // The current cell is the selected and, with the grid focused, the focused one.
    const grid_cell today = cell_of_day_shown(*w.form, 24);
    QAccessibleInterface* today_cell = table->cellAt(today.row, today.col);
    EXPECT_TRUE(today_cell->state().selected);
    EXPECT_TRUE(today_cell->state().focused);
    EXPECT_FALSE(table->cellAt(today.row, today.col + 1)->state().focused);

    // A screen reader's press on a cell does what a double-click does: here, the day editor.
    QString opened;
    when_modal([&](QWidget* editor) {
        opened = child<QLabel>(editor, "day_label")->text();
        press(child<QPushButton>(editor, "cancel_button"));
    });
    const grid_cell fifteenth = cell_of_day_shown(*w.form, 15);
    table->cellAt(fifteenth.row, fifteenth.col)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(opened, QString::fromUtf8(day_caption(encode_date(2001, 1, 15))));

    // Focus events name the cell the keys move to, once an assistive technology listens (as a
    // screen reader on the desktop's accessibility bus switches it on).
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    ASSERT_NE(platform, nullptr);
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    ASSERT_TRUE(w.ui->grid->hasFocus());
    QAccessible::installUpdateHandler(record_event);
    platform->setActive(true);
    seen_events.clear();
    QTest::keyClick(w.ui->grid, Qt::Key_Right);
    QTest::keyClick(w.ui->grid, Qt::Key_Down);
    ASSERT_EQ(seen_events.size(), 2u);
    EXPECT_EQ(seen_events[0].object, w.ui->grid);
    EXPECT_EQ(seen_events[0].child, (today.row) * 7 + today.col + 1);
    EXPECT_EQ(seen_events[1].child, (today.row + 1) * 7 + today.col + 1);
    // 25 January, then the week below: 1 February.
    EXPECT_EQ(grid->child(seen_events[1].child)->text(QAccessible::Name), u("次の月へ移動"));
    // The grid taking the focus back: the last word is the current cell's, after the grid's own.
    w.ui->pages->setFocus();
    seen_events.clear();
    w.ui->grid->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    platform->setActive(false);
    QAccessible::installUpdateHandler(nullptr);
    ASSERT_GE(seen_events.size(), 2u);
    EXPECT_TRUE(std::any_of(seen_events.begin(), seen_events.end() - 1,
                            [&](const seen_event& e) { return e.object == w.ui->grid && e.child == -1; }));
    EXPECT_EQ(seen_events.back().object, w.ui->grid);
    EXPECT_EQ(seen_events.back().child, (today.row + 1) * 7 + today.col + 1);
    EXPECT_EQ(grid->focusChild(), grid->child(seen_events.back().child));
    // The memo's editor, on its page.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.ui->memo())->text(QAccessible::Name), u("メモ"));
}
