#include "ui/main/month_view.h"

#include "ui/main/main_form.h"
#include "ui/toolkit/string_grid.h"
#include "ui/toolkit/text_draw.h"
#include "ui/toolkit/toolkit.h"

#include "temp_folder.h"
#include "ui_test_support.h"

#include <QCheckBox>
#include <QDir>

#include <algorithm>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace davudor;

namespace {

TDateTime at(int y, int m, int d, unsigned h = 0, unsigned n = 0)
{
    return encode_date(y, m, d) + encode_time(h, n, 0, 0);
}

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

// Day 1 sits in the column of its weekday; the last day of a 31-day month starting on Saturday is cell 36.
TEST(MonthView, CellsOfDays)
{
    struct row {
        const char* name;
        int year, month;
        int start_offset, month_days, last_cell;
    };
    const row rows[] = {
        {"starts on Sunday", 2001, 4, 0, 30, 29},
        {"31 days from Saturday", 2000, 7, 6, 31, 36},
        {"leap February 2000", 2000, 2, 2, 29, 30},
        {"February 2100 is not leap", 2100, 2, 1, 28, 28},
        {"January 2001", 2001, 1, 1, 31, 31},
    };
    schedule_store empty;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const month_cells cells = fill_month(empty, encode_date(r.year, r.month, 1), true, text_charset::utf8);
        EXPECT_EQ(cells.start_offset, r.start_offset);
        EXPECT_EQ(cells.month_days, r.month_days);
        EXPECT_EQ(cell_of_day(cells.start_offset, cells.month_days), r.last_cell);
        EXPECT_EQ(cells.text[static_cast<std::size_t>(r.last_cell)], QString::number(r.month_days));
        for (int k = 0; k < CALENDAR_CELLS; ++k) {
            const int day = day_of_cell(cells.start_offset, cells.month_days, k);
            EXPECT_EQ(cells.text[static_cast<std::size_t>(k)].section(QLatin1Char('\n'), 0, 0), day ? QString::number(day) : QString());
            if (day) {
                EXPECT_EQ(cell_of_day(cells.start_offset, day), k);
            }
        }
    }
    EXPECT_EQ(cell_column(36), 1);
    EXPECT_EQ(cell_row(36), 6);
    EXPECT_EQ(cell_number(1, 6), 36);
}

// Each entry of a day adds a line: alarm mark, time unless hidden, text; the month's bounds are exact.
TEST(MonthView, CellTexts)
{
    schedule_store store;
    store.insert("meeting", 1, at(2001, 1, 24, 9, 5));
    store.insert("dentist", 0, at(2001, 1, 24, 13, 30));
    store.insert("second", 0, at(2001, 1, 24, 13, 30));  // same time: below the first
    store.insert("first of month", 0, at(2001, 1, 1));
    store.insert("next month", 1, at(2001, 2, 1));
    store.insert("last moment", 0, at(2001, 1, 31, 23, 59));
    store.insert("before", 0, at(2000, 12, 31, 23, 59));
    store.insert("hand-edited", 2, at(2001, 1, 10, 7, 0));
    store.insert("a&b", 0, at(2001, 1, 11, 0, 0));
    store.insert("\x89\xEF\x8B\x63", 0, at(2001, 1, 12, 8, 0));

    const month_cells shown = fill_month(store, encode_date(2001, 1, 1), true, text_charset::utf8);
    const int off = shown.start_offset;
    EXPECT_EQ(shown.text[static_cast<std::size_t>(cell_of_day(off, 24))], u("24\n+9:05 meeting\n 13:30 dentist\n 13:30 second"));
    EXPECT_EQ(shown.text[static_cast<std::size_t>(cell_of_day(off, 1))], u("1\n 0:00 first of month"));
    EXPECT_EQ(shown.text[static_cast<std::size_t>(cell_of_day(off, 31))], u("31\n 23:59 last moment"));
    EXPECT_EQ(shown.text[static_cast<std::size_t>(cell_of_day(off, 10))], u("10\n+7:00 hand-edited"));
    EXPECT_EQ(shown.text[static_cast<std::size_t>(cell_of_day(off, 11))], u("11\n 0:00 a&b"));

    const month_cells hidden = fill_month(store, encode_date(2001, 1, 1), false, text_charset::utf8);
    EXPECT_EQ(hidden.text[static_cast<std::size_t>(cell_of_day(off, 24))], u("24\n+meeting\n dentist\n second"));

    const month_cells sjis = fill_month(store, encode_date(2001, 1, 1), true, text_charset::shift_jis);
    EXPECT_EQ(sjis.text[static_cast<std::size_t>(cell_of_day(off, 12))], u("12\n 8:00 会議"));
}

// December 9999 has no following month: the error comes after its day numbers are known.
TEST(MonthView, December9999)
{
    schedule_store store;
    month_cells partial;
    EXPECT_THROW(fill_month(store, encode_date(9999, 12, 1), true, text_charset::utf8, &partial), conversion_error);
    EXPECT_EQ(partial.month_days, 31);
    EXPECT_EQ(partial.start_offset, day_of_week(encode_date(9999, 12, 1)) - 1);
    EXPECT_EQ(partial.text[static_cast<std::size_t>(cell_of_day(partial.start_offset, 31))], u("31"));
}

// The layout fills the page: at the design page size 604 × 412, h = 61, w = 85, row 6 = 64, column 6 = 85.
TEST(MonthView, LayoutNumbers)
{
    struct row {
        const char* name;
        QSize page;
        int h, w, last_row, last_col;
    };
    const row rows[] = {
        {"design size", {604, 412}, 61, 85, 64, 85},
        {"larger window", {984, 616}, 95, 139, 98, 141},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        main_layout_input in{};
        in.page_client = r.page;
        in.form_client = {612, 442};
        in.tool_page_client = r.page;
        in.today_width = 37;
        in.dec_year_width = in.dec_month_width = in.inc_month_width = 16;
        in.inc_year_width = 17;
        in.caption_width = 80;
        in.time_check = {81, 17};
        in.about_width = 100;
        const main_layout l = compute_main_layout(in);
        EXPECT_EQ(l.row_height, r.h);
        EXPECT_EQ(l.col_width, r.w);
        EXPECT_EQ(l.last_row_height, r.last_row);
        EXPECT_EQ(l.last_col_width, r.last_col);
        EXPECT_EQ(l.grid, QRect(0, 20, r.page.width(), r.page.height() - 20));
        EXPECT_EQ(l.dec_year_left, 53);
        EXPECT_EQ(l.dec_month_left, 73);
        EXPECT_EQ(l.inc_year_left, r.page.width() - 21);
        EXPECT_EQ(l.inc_month_left, r.page.width() - 41);
        EXPECT_EQ(l.caption_left, (r.page.width() - 80) / 2);
        EXPECT_EQ(l.time_check, QPoint(612 - 81 - 10, 442 - 17));
        EXPECT_EQ(l.about_left, (r.page.width() - 100) / 2);
    }
}

namespace {

// A main window on a temporary folder, by default at noon on 24 January 2001.
struct month_window : window_fixture {
    explicit month_window(const std::string& schedule = {}, TDateTime today = encode_date(2001, 1, 24) + 0.5)
        : window_fixture(schedule, today)
    {
    }
    QString caption() const { return form->disp_year_month->text(); }
};

} // namespace

// The navigation buttons move by a month or a year; "今月" comes back to the current month.
TEST(MonthNavigation, Buttons)
{
    month_window w;
    EXPECT_EQ(w.caption(), u("2001年 1月"));
    w.form->dec_month->click();
    EXPECT_EQ(w.caption(), u("2000年 12月"));
    w.form->inc_month->click();
    w.form->inc_month->click();
    EXPECT_EQ(w.caption(), u("2001年 2月"));
    w.form->inc_month->click();
    w.form->dec_year->click();
    EXPECT_EQ(w.caption(), u("2000年 3月"));
    w.form->inc_year->click();
    w.form->inc_year->click();
    EXPECT_EQ(w.caption(), u("2002年 3月"));
    for (int i = 0; i < 9; ++i)
        w.form->inc_month->click();
    EXPECT_EQ(w.caption(), u("2002年 12月"));
    w.form->inc_month->click();
    EXPECT_EQ(w.caption(), u("2003年 1月"));
    w.form->today_button->click();
    EXPECT_EQ(w.caption(), u("2001年 1月"));
    EXPECT_EQ(w.form->disp_month, encode_date(2001, 1, 1));
}

// Below year 1 the step fails with the conversion error and the month stays.
TEST(MonthNavigation, YearOneIsTheLimit)
{
    month_window w;
    w.form->disp_month = encode_date(1, 1, 1);
    w.form->refresh_calendar();
    seen_box seen;
    answer_box(seen);
    w.form->dec_month->click();
    EXPECT_EQ(seen.text, u("日付に変換できない値が渡されました."));
    EXPECT_EQ(w.form->disp_month, encode_date(1, 1, 1));
    EXPECT_EQ(w.caption(), u("0001年 1月"));
    answer_box(seen);
    w.form->dec_year->click();
    EXPECT_EQ(w.form->disp_month, encode_date(1, 1, 1));
}

// December 9999 is reached with the conversion error; the grid shows December's day numbers.
TEST(MonthNavigation, December9999ShowsItsDays)
{
    month_window w("S 1,2200,1,1,0,0,x\r\n");
    w.form->disp_month = encode_date(9999, 11, 1);
    w.form->refresh_calendar();
    seen_box seen;
    answer_box(seen);
    w.form->inc_month->click();
    EXPECT_EQ(seen.text, u("日付に変換できない値が渡されました."));
    EXPECT_EQ(w.caption(), u("9999年 12月"));
    EXPECT_EQ(w.form->month_days, 31);
    EXPECT_EQ(w.form->start_offset, day_of_week(encode_date(9999, 12, 1)) - 1);
    EXPECT_EQ(w.cell_of(31), u("31"));
    EXPECT_EQ(w.cell_of(30), u("30"));
    answer_box(seen);
    w.form->inc_month->click(); // January 10000 does not exist
    EXPECT_EQ(w.form->disp_month, encode_date(9999, 12, 1));
    w.form->dec_month->click();
    EXPECT_EQ(w.caption(), u("9999年 11月"));
}

// Checking "時刻非表示" hides every time at once; unchecking brings them back.
TEST(MonthGrid, HideTimes)
{
    month_window w("S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,24,13,30,dentist\r\n");
    EXPECT_EQ(w.cell_of(24), u("24\n+9:05 meeting\n 13:30 dentist"));
    w.form->non_disp_time_chck->setChecked(true);
    EXPECT_EQ(w.cell_of(24), u("24\n+meeting\n dentist"));
    w.form->non_disp_time_chck->setChecked(false);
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
    string_grid* grid = w.form->calen;
    const QRect sunday = grid->cell_rect(0, 0);
    const QRect saturday = grid->cell_rect(6, 0);
    const QRect monday = grid->cell_rect(1, 0);
    QImage image = render(grid);
    EXPECT_EQ(QColor(image.pixel(sunday.left() + 3, sunday.bottom() - 1)), QColor(255, 0, 74));
    EXPECT_EQ(QColor(image.pixel(saturday.right() - 3, saturday.bottom() - 1)), QColor(0, 164, 255));
    EXPECT_EQ(QColor(image.pixel(monday.left() + 3, monday.bottom() - 1)), QColor(Qt::white));

    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    // The tab control holds the focus at start: the current cell shows nothing.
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
    w.form->PageControl->setFocus();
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
        const QSize page = w.form->calen_page->size();
        string_grid* grid = w.form->calen;
        EXPECT_EQ(grid->geometry(), QRect(0, 20, page.width(), page.height() - 20));
        const int h = (page.height() - 41) / 6;
        const int wcol = (page.width() - 7) / 7;
        EXPECT_EQ(grid->row_height(0), 15);
        EXPECT_EQ(grid->row_height(3), h);
        EXPECT_EQ(grid->row_height(6), grid->client_height() - 5 * h - 21);
        EXPECT_EQ(grid->col_width(0), wcol);
        EXPECT_EQ(grid->col_width(6), grid->client_width() - 6 * wcol - 7);
        EXPECT_EQ(w.form->inc_year->x(), page.width() - 17 - 4);
        EXPECT_EQ(w.form->dec_year->x(), 37 + 16);
        const QWidget* box = w.form->non_disp_time_chck;
        EXPECT_EQ(box->geometry().bottomRight(), QPoint(w.form->width() - 11, w.form->height() - 1));
        EXPECT_EQ(w.form->disp_year_month->x(), (page.width() - w.form->disp_year_month->width()) / 2);
    }
}

namespace {

// Controls of the main window that overlap each other or stick out of the page they stand on.
QStringList overlaps(Tmain_form& form)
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
    check(form.calen_page, {form.today_button, form.dec_year, form.dec_month, form.disp_year_month, form.inc_month,
                            form.inc_year, form.calen});
    // A page that is not shown keeps its old size until it is.
    form.PageControl->setCurrentWidget(form.tool_page);
    QCoreApplication::processEvents();
    check(form.tool_page, {form.about, form.save_button, form.ikkatsu_del_button});
    form.PageControl->setCurrentWidget(form.calen_page);
    QCoreApplication::processEvents();
    const QTabBar* tabs = form.PageControl->findChild<QTabBar*>();
    const QRect tab_bar(tabs->mapTo(&form, QPoint(0, 0)), tabs->size());
    if (tab_bar.intersects(form.non_disp_time_chck->geometry()))
        found << QStringLiteral("tabs / non_disp_time_chck");
    const string_grid* grid = form.calen;
    if (grid->row_height(1) <= 0 || grid->row_height(6) <= 0 || grid->col_width(0) <= 0 || grid->col_width(6) <= 0)
        found << QStringLiteral("grid cells");
    return found;
}

} // namespace

// The window shrinks no further than its smallest size without overlapping controls, for the
// widest month caption: a pixel less in either direction and something overlaps.
TEST(MonthLayout, SmallestSizeWithoutOverlaps)
{
    month_window w;
    EXPECT_EQ(w.form->minimumSize(), MIN_WINDOW_SIZE);
    auto overlaps_at = [&w](QSize size) {
        QStringList found;
        for (const TDateTime month : {encode_date(2000, 12, 1), encode_date(9999, 12, 1), encode_date(1888, 11, 1)}) {
            w.form->setMinimumSize(1, 1);
            w.form->resize(size);
            run_handler([&] { w.form->disp_month = month; w.form->refresh_calendar(); });
            w.form->FormResize();
            QCoreApplication::processEvents();
            found << overlaps(*w.form);
        }
        return found;
    };
    seen_box december_9999; // its refresh reports the missing January 10000
    for (int i = 0; i < 3; ++i)
        answer_box(december_9999);
    EXPECT_EQ(overlaps_at(MIN_WINDOW_SIZE), QStringList{});
    EXPECT_NE(overlaps_at(MIN_WINDOW_SIZE - QSize(1, 0)), QStringList{});
    EXPECT_NE(overlaps_at(MIN_WINDOW_SIZE - QSize(0, 1)), QStringList{});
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
    painter.setFont(w.form->calen->font());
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
    w.form->non_disp_time_chck->setChecked(true);
    w.form->resize(620, 469);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.cell_of(24), u("24\n+m"));
    string_grid* grid = w.form->calen;
    const QImage image = render(grid);
    const int k = cell_of_day(day_of_week(encode_date(2001, 1, 1)) - 1, 24);
    const QRect text = grid->cell_rect(cell_column(k), cell_row(k)).adjusted(2, 2, -2, -2);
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
    string_grid* grid = w.form->calen;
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
