#include "main_window.h"
#include "month_cells.h"
#include "string_grid.h"
#include "text_draw.h"
#include "toolkit.h"

#include "temp_folder.h"
#include "text.h"
#include "ui_test_support.h"

#include <QCheckBox>
#include <QDir>

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include <gtest/gtest.h>

using namespace davudor;

namespace {

// A main window on a temporary folder, by default at noon on 24 January 2001.
struct month_window : window_fixture {
    explicit month_window(const std::string& schedule = {}, TDateTime today = encode_date(2001, 1, 24) + 0.5)
        : window_fixture(schedule, today)
    {
    }
    QString caption() const { return ui->caption->text(); }
};

} // namespace

// The navigation buttons move by a month or a year; "今月" comes back to the current month.
TEST(MonthNavigation, Buttons)
{
    month_window w;
    EXPECT_EQ(w.caption(), u("2001年 1月"));
    press(w.ui->previous_month);
    EXPECT_EQ(w.caption(), u("2000年 12月"));
    press(w.ui->next_month);
    press(w.ui->next_month);
    EXPECT_EQ(w.caption(), u("2001年 2月"));
    press(w.ui->next_month);
    press(w.ui->previous_year);
    EXPECT_EQ(w.caption(), u("2000年 3月"));
    press(w.ui->next_year);
    press(w.ui->next_year);
    EXPECT_EQ(w.caption(), u("2002年 3月"));
    for (int i = 0; i < 9; ++i)
        press(w.ui->next_month);
    EXPECT_EQ(w.caption(), u("2002年 12月"));
    press(w.ui->next_month);
    EXPECT_EQ(w.caption(), u("2003年 1月"));
    press(w.ui->this_month);
    EXPECT_EQ(w.caption(), u("2001年 1月"));
    EXPECT_EQ(w.form->book().shown_month(), encode_date(2001, 1, 1));
}

// Below year 1 the step fails with the conversion error and the month stays.
TEST(MonthNavigation, YearOneIsTheLimit)
{
    month_window w({}, encode_date(1, 1, 15));
    seen_box seen;
    answer_box(seen);
    press(w.ui->previous_month);
    EXPECT_EQ(seen.text, u("日付に変換できない値が渡されました."));
    EXPECT_EQ(w.form->book().shown_month(), encode_date(1, 1, 1));
    EXPECT_EQ(w.caption(), u("0001年 1月"));
    answer_box(seen);
    press(w.ui->previous_year);
    EXPECT_EQ(w.form->book().shown_month(), encode_date(1, 1, 1));
}

// December 9999 is reached with the conversion error; the grid shows December's day numbers.
TEST(MonthNavigation, December9999ShowsItsDays)
{
    month_window w("S 1,2200,1,1,0,0,x\r\n", encode_date(9999, 11, 15));
    seen_box seen;
    answer_box(seen);
    press(w.ui->next_month);
    EXPECT_EQ(seen.text, u("日付に変換できない値が渡されました."));
    EXPECT_EQ(w.caption(), u("9999年 12月"));
    EXPECT_EQ(w.form->book().cells().month_days, 31);
    EXPECT_EQ(w.form->book().cells().start_offset, day_of_week(encode_date(9999, 12, 1)) - 1);
    EXPECT_EQ(w.cell_of(31), u("31"));
    EXPECT_EQ(w.cell_of(30), u("30"));
    answer_box(seen);
    press(w.ui->next_month); // January 10000 does not exist
    EXPECT_EQ(w.form->book().shown_month(), encode_date(9999, 12, 1));
    press(w.ui->previous_month);
    EXPECT_EQ(w.caption(), u("9999年 11月"));
}

// Checking "時刻非表示" hides every time at once; unchecking brings them back.
TEST(MonthGrid, HideTimes)
{
    month_window w("S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,24,13,30,dentist\r\n");
    EXPECT_EQ(w.cell_of(24), u("24\n+9:05 meeting\n 13:30 dentist"));
    set_check(w.ui->hide_times, true);
    EXPECT_EQ(w.cell_of(24), u("24\n+meeting\n dentist"));
    set_check(w.ui->hide_times, false);
    EXPECT_EQ(w.cell_of(24), u("24\n+9:05 meeting\n 13:30 dentist"));
}

namespace {

QImage render(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_RGB32);
    widget->render(&image);
    return image;
}

} // namespace

// Heading colours by pixel, and the dotted focus rectangle only while the grid has the focus.
TEST(MonthGrid, PaintsHeadingsAndFocus)
{
    month_window w;
    string_grid* grid = w.ui->grid;
    const QRect sunday = grid->cell_rect(0, 0);
    const QRect saturday = grid->cell_rect(6, 0);
    const QRect monday = grid->cell_rect(1, 0);
    QImage image = render(grid);
    EXPECT_EQ(QColor(image.pixel(sunday.left() + 3, sunday.bottom() - 1)), QColor(255, 0, 74));
    EXPECT_EQ(QColor(image.pixel(saturday.right() - 3, saturday.bottom() - 1)), QColor(0, 164, 255));
    EXPECT_EQ(QColor(image.pixel(monday.left() + 3, monday.bottom() - 1)), QColor(Qt::white));

    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    // A click moves the focus mark from today's cell to the cell clicked.
    const QRect current = grid->cell_rect(3, 4);
    auto focus_pixels = [&](const QImage& img) {
        int dark = 0;
        for (int x = current.left(); x <= current.right(); ++x)
            dark += qGray(img.pixel(x, current.bottom())) < 64;
        return dark;
    };
    QTest::mouseClick(grid, Qt::LeftButton, {}, current.center());
    EXPECT_EQ(grid->current_col(), 3);
    EXPECT_EQ(grid->current_row(), 4);
    ASSERT_TRUE(grid->hasFocus());
    image = render(grid);
    const int dotted = focus_pixels(image);
    EXPECT_GT(dotted, current.width() / 4);
    EXPECT_LT(dotted, current.width()); // dotted, not solid
    w.ui->pages->setFocus();
    image = render(grid);
    EXPECT_EQ(focus_pixels(image), 0);
}

// At the design size and after a resize the grid fills the calendar page exactly.
TEST(MonthLayout, GridFillsThePage)
{
    month_window w;
    for (const QSize size : {QSize(620, 469), QSize(780, 560)}) {
        w.form->resize(size);
        QCoreApplication::processEvents();
        const QSize page = w.ui->calendar_page->size();
        string_grid* grid = w.ui->grid;
        EXPECT_EQ(grid->geometry(), QRect(0, 20, page.width(), page.height() - 20));
        const int h = (page.height() - 41) / 6;
        const int wcol = (page.width() - 7) / 7;
        EXPECT_EQ(grid->row_height(0), 15);
        EXPECT_EQ(grid->row_height(3), h);
        EXPECT_EQ(grid->row_height(6), grid->client_height() - 5 * h - 21);
        EXPECT_EQ(grid->col_width(0), wcol);
        EXPECT_EQ(grid->col_width(6), grid->client_width() - 6 * wcol - 7);
        EXPECT_EQ(w.ui->next_year->x(), page.width() - 17 - 4);
        EXPECT_EQ(w.ui->previous_year->x(), 37 + 16);
        const QWidget* box = w.ui->hide_times;
        EXPECT_EQ(box->geometry().bottomRight(), QPoint(w.form->width() - 11, w.form->height() - 1));
        EXPECT_EQ(w.ui->caption->x(), (page.width() - w.ui->caption->width()) / 2);
    }
}

namespace {

// Controls of the main window that overlap each other or stick out of the page they stand on.
QStringList overlaps(main_window& form)
{
    QStringList found;
    auto check = [&found](const QWidget* page, std::initializer_list<const QWidget*> controls) {
        std::vector<const QWidget*> list(controls);
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!page->rect().contains(list[i]->geometry()))
                found << list[i]->objectName() + QStringLiteral(" outside");
            for (std::size_t j = i + 1; j < list.size(); ++j)
                if (list[i]->geometry().intersects(list[j]->geometry()))
                    found << list[i]->objectName() + QStringLiteral(" / ") + list[j]->objectName();
        }
    };
    const main_controls ui(&form);
    check(ui.calendar_page,
          {ui.this_month, ui.previous_year, ui.previous_month, ui.caption, ui.next_month, ui.next_year, ui.grid});
    // A page that is not shown keeps its old size until it is.
    ui.pages->setCurrentWidget(ui.tool_page);
    QCoreApplication::processEvents();
    check(ui.tool_page, {ui.about, ui.save_button, ui.bulk_delete_button});
    ui.pages->setCurrentWidget(ui.calendar_page);
    QCoreApplication::processEvents();
    const QTabBar* tabs = ui.pages->findChild<QTabBar*>();
    const QRect tab_bar(tabs->mapTo(&form, QPoint(0, 0)), tabs->size());
    if (tab_bar.intersects(ui.hide_times->geometry()))
        found << QStringLiteral("tabs / non_disp_time_chck");
    const string_grid* grid = ui.grid;
    if (grid->row_height(1) <= 0 || grid->row_height(6) <= 0 || grid->col_width(0) <= 0 || grid->col_width(6) <= 0)
        found << QStringLiteral("grid cells");
    return found;
}

} // namespace

// The window shrinks no further than its smallest size without overlapping controls, for the
// widest month caption: a pixel less in either direction and something overlaps.
TEST(MonthLayout, SmallestSizeWithoutOverlaps)
{
    auto overlaps_at = [](QSize size) {
        QStringList found;
        // The widest captions: December and November, of years with wide digits.
        for (const TDateTime today : {encode_date(2000, 12, 5), encode_date(9998, 12, 5), encode_date(1888, 11, 5)}) {
            month_window w({}, today);
            EXPECT_EQ(w.form->minimumSize(), MIN_WINDOW_SIZE);
            w.form->setMinimumSize(1, 1);
            w.form->resize(size);
            QCoreApplication::processEvents();
            found << overlaps(*w.form);
        }
        return found;
    };
    EXPECT_EQ(overlaps_at(MIN_WINDOW_SIZE), QStringList{});
    EXPECT_NE(overlaps_at(MIN_WINDOW_SIZE - QSize(1, 0)), QStringList{});
    EXPECT_NE(overlaps_at(MIN_WINDOW_SIZE - QSize(0, 1)), QStringList{});
}

// At the design page size of 604 × 412 the rows are 61 pixels high and the last one 64; every
// column is 85 pixels wide.
TEST(MonthLayout, DesignSize)
{
    month_window w;
    w.form->resize(620, 469);
    QCoreApplication::processEvents();
    const QSize frame_of_page = w.form->size() - w.ui->calendar_page->size();
    w.form->resize(QSize(604, 412) + frame_of_page);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.ui->calendar_page->size(), QSize(604, 412));
    string_grid* grid = w.ui->grid;
    EXPECT_EQ(grid->geometry(), QRect(0, 20, 604, 392));
    EXPECT_EQ(grid->client_width(), 602);
    EXPECT_EQ(grid->client_height(), 390);
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(grid->row_height(row), 61);
    EXPECT_EQ(grid->row_height(6), 64);
    for (int col = 0; col <= 6; ++col)
        EXPECT_EQ(grid->col_width(col), 85);
}

namespace {

// Rows of an image that hold any dark pixel within a column range.
std::vector<bool> inked_rows(const QImage& image, const QRect& area)
{
    std::vector<bool> rows(static_cast<std::size_t>(area.height()), false);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                rows[static_cast<std::size_t>(y - area.top())] = true;
    return rows;
}

} // namespace

// Lines of a cell step by the grid font's height of 12, so a row of 64 pixels (60 for text) shows
// five lines, not four.
TEST(MonthGrid, LinesStepByTheFontHeight)
{
    month_window w;
    QImage image(80, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRect text(2, 2, 76, 60);
    painter.setFont(w.ui->grid->font());
    painter.setPen(Qt::black);
    draw_cell_text(painter, text, u("1\n2\n3\n4\n5"), text_align::edit_control);
    painter.end();
    const std::vector<bool> ink = inked_rows(image, text);
    for (int line = 0; line < 5; ++line) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(std::any_of(ink.begin() + line * 12, ink.begin() + line * 12 + 12, [](bool b) { return b; }));
    }
}

// The grid's small text is drawn crisp: "+1m" in a day cell has only black and white pixels, no
// grey stem columns.
TEST(MonthGrid, TextIsCrisp)
{
    month_window w("S 1,2001,1,24,1,0,m\r\n");
    set_check(w.ui->hide_times, true);
    w.form->resize(620, 469);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.cell_of(24), u("24\n+m"));
    string_grid* grid = w.ui->grid;
    const QImage image = render(grid);
    const int k = cell_of_day(day_of_week(encode_date(2001, 1, 1)) - 1, 24);
    const QRect text = grid->cell_rect(grid_cell_of(k).col, grid_cell_of(k).row).adjusted(2, 2, -2, -2);
    int grey = 0, black = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x) {
            const int g = qGray(image.pixel(x, y));
            grey += g > 0 && g < 255;
            black += g == 0;
        }
    EXPECT_GT(black, 20);
    EXPECT_EQ(grey, 0);
    image.copy(text).scaled(text.size() * 8).save(QDir::temp().filePath("davudor-crisp-cell.png"));
}

// The focus mark is the standard dotted line: one pixel on, one pixel off.
TEST(MonthGrid, FocusDotsAlternate)
{
    month_window w;
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    string_grid* grid = w.ui->grid;
    const QRect current = grid->cell_rect(2, 3);
    QTest::mouseClick(grid, Qt::LeftButton, {}, current.center());
    ASSERT_TRUE(grid->hasFocus());
    const QImage image = render(grid);
    QString pattern;
    for (int x = current.left(); x <= current.right(); ++x)
        pattern += qGray(image.pixel(x, current.bottom())) < 64 ? QLatin1Char('#') : QLatin1Char('.');
    EXPECT_FALSE(pattern.contains(QStringLiteral("##"))) << pattern.toStdString();
    EXPECT_FALSE(pattern.contains(QStringLiteral("..."))) << pattern.toStdString();
    EXPECT_FALSE(pattern.mid(1, pattern.size() - 2).contains(QStringLiteral(".."))) << pattern.toStdString();
}
