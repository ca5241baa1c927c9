// The month grid, the month buttons and the window icon on a screen scaled by QT_SCALE_FACTOR:
// the test runs once for each scale (see the test list), on the window as it is drawn there.
#include "main_window.h"
#include "month_cells.h"
#include "string_grid.h"
#include "toolkit.h"

#include "text.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QPixmap>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

using namespace davudor;

namespace {

double asked_scale()
{
    const char* factor = std::getenv("QT_SCALE_FACTOR");
    return factor ? std::atof(factor) : 1.0;
}

// The runs of one colour along a line of pixels: their lengths, in order.
std::vector<int> runs_of(const std::vector<QRgb>& pixels, QRgb colour)
{
    std::vector<int> runs;
    int length = 0;
    for (const QRgb p : pixels) {
        if (p == colour) {
            ++length;
        } else if (length > 0) {
            runs.push_back(length);
            length = 0;
        }
    }
    if (length > 0)
        runs.push_back(length);
    return runs;
}

std::string describe(const std::vector<int>& runs)
{
    std::string out;
    for (const int r : runs)
        out += std::to_string(r) + " ";
    return out;
}

struct scaled_window : window_fixture {
    scaled_window()
        : window_fixture("S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,10,13,30,dentist\r\n",
                         encode_date(2001, 1, 24) + 0.5)
    {
        form->resize(620, 469);
        QCoreApplication::processEvents();
    }
};

} // namespace

// The window is drawn at the scale asked for: otherwise the tests below would prove nothing.
TEST(GridAtScale, WindowIsScaled)
{
    scaled_window w;
    EXPECT_GT(asked_scale(), 1.0) << "run with QT_SCALE_FACTOR set";
    EXPECT_DOUBLE_EQ(w.ui->grid->devicePixelRatioF(), asked_scale());
}

// Every grid line is as wide as its neighbours, across and down, and each is the scale rounded.
TEST(GridAtScale, LinesEvenlyWide)
{
    scaled_window w;
    string_grid* grid = w.ui->grid;
    const double scale = grid->devicePixelRatioF();
    const QImage image = grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.width(), static_cast<int>(std::lround(grid->width() * scale)));
    const int expected = std::max(1, static_cast<int>(std::lround(scale)));
    const QRgb light = QColor(192, 192, 192).rgb();
    // The lines that show at all: the last ones may lie under the border.
    int columns_lined = 0, weeks_lined = 0;
    for (int col = 0; col < 7; ++col)
        columns_lined += grid->cell_rect(col, 1).right() + 1 < grid->width() - 1;
    for (int row = 1; row < 7; ++row)
        weeks_lined += grid->cell_rect(0, row).bottom() + 1 < grid->height() - 1;
    ASSERT_GE(columns_lined, 6);
    ASSERT_GE(weeks_lined, 5);

    // Across a week row, below the day numbers: the lines between the days and after the last.
    for (int row = 1; row <= 6; ++row) {
        SCOPED_TRACE(row);
        const QRect cell = grid->cell_rect(0, row);
        const int y = static_cast<int>((cell.top() + cell.height() * 3 / 4) * scale);
        std::vector<QRgb> line;
        for (int x = 0; x < image.width(); ++x)
            line.push_back(image.pixel(x, y));
        const std::vector<int> runs = runs_of(line, light);
        EXPECT_EQ(static_cast<int>(runs.size()), columns_lined) << describe(runs);
        EXPECT_EQ(std::set<int>(runs.begin(), runs.end()), std::set<int>{expected}) << describe(runs);
    }
    // Down each column near its right edge: the heading's black line and the weeks' light ones.
    for (int col = 0; col < 7; ++col) {
        SCOPED_TRACE(col);
        const QRect cell = grid->cell_rect(col, 1);
        const int x = static_cast<int>((cell.right() - 3) * scale);
        std::vector<QRgb> line;
        for (int y = 0; y < image.height(); ++y)
            line.push_back(image.pixel(x, y));
        const std::vector<int> light_runs = runs_of(line, light);
        EXPECT_EQ(static_cast<int>(light_runs.size()), weeks_lined) << describe(light_runs);
        EXPECT_EQ(std::set<int>(light_runs.begin(), light_runs.end()), std::set<int>{expected}) << describe(light_runs);
        // The heading's line below it: black, the same width, just above the first week.
        const int heading_line = static_cast<int>(std::lround((grid->cell_rect(col, 0).bottom() + 1) * scale));
        for (int k = 0; k < expected; ++k)
            EXPECT_EQ(line[static_cast<std::size_t>(heading_line + k)], QColor(Qt::black).rgb());
        EXPECT_NE(line[static_cast<std::size_t>(heading_line + expected)], QColor(Qt::black).rgb());
    }
}

// Text, lines, the today frame and the focus dots are drawn without smoothing: the grid holds no
// colour but those it paints with, no grey edge anywhere.
TEST(GridAtScale, CrispEverywhere)
{
    scaled_window w;
    string_grid* grid = w.ui->grid;
    const QImage image = grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPalette palette = grid->palette();
    const std::set<QRgb> painted = {
        palette.color(QPalette::Base).rgb(),   palette.color(QPalette::Text).rgb(),
        palette.color(QPalette::Shadow).rgb(), palette.color(QPalette::Highlight).rgb(),
        QColor(192, 192, 192).rgb(),           QColor(Qt::black).rgb(),
        QColor(255, 0, 74).rgb(),              QColor(0, 164, 255).rgb(),
    };
    std::map<QRgb, int> others;
    int text = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (!painted.count(p))
                ++others[p];
            text += p == palette.color(QPalette::Text).rgb();
        }
    EXPECT_GT(text, 200); // the day numbers, the headings and the entries are there
    for (const auto& [colour, count] : others)
        ADD_FAILURE() << QColor(colour).name().toStdString() << " in " << count << " pixels";
}

// The month buttons' triangles and the window icon come drawn for the scale: pictures of the
// button's size times the scale, not a small one enlarged, in black, white and clear alone.
TEST(GridAtScale, SharpGlyphsAndIcon)
{
    scaled_window w;
    const double scale = w.ui->grid->devicePixelRatioF();
    for (QToolButton* button : {w.ui->previous_year, w.ui->previous_month, w.ui->next_month, w.ui->next_year}) {
        SCOPED_TRACE(button->objectName().toStdString());
        const QImage glyph = button->icon().pixmap(button->iconSize(), scale).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(glyph.size(), QSize(static_cast<int>(std::lround(button->iconSize().width() * scale)),
                                      static_cast<int>(std::lround(button->iconSize().height() * scale))));
        int black = 0, other = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x) {
                const QRgb p = glyph.pixel(x, y);
                black += p == qRgba(0, 0, 0, 255);
                other += p != qRgba(0, 0, 0, 255) && p != qRgba(255, 255, 255, 255) && qAlpha(p) != 0;
            }
        EXPECT_GT(black, glyph.height());
        EXPECT_EQ(other, 0);
    }

    const QIcon icon = program_icon(scale);
    for (const int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        const int device = static_cast<int>(std::lround(size * scale));
        const QImage drawn = icon.pixmap(QSize(size, size), scale).toImage().convertToFormat(QImage::Format_ARGB32);
        // Through a pixmap as the icon keeps it, so that both pass the same conversions.
        const QImage rendered
            = QPixmap(QStringLiteral(":/icons/davudor-%1.png").arg(device)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(rendered.isNull()) << "no icon rendered at " << device << " pixels";
        ASSERT_EQ(drawn.size(), rendered.size());
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                differing += drawn.pixel(x, y) != rendered.pixel(x, y);
        EXPECT_EQ(differing, 0) << "the icon is scaled, not the one rendered for " << device << " pixels";
    }
}
