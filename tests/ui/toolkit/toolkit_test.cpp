#include "row_delegate.h"
#include "string_grid.h"
#include "text_draw.h"
#include "toolkit.h"

#include "ui_test_support.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

using namespace davudor;

// The application title: file name without folder, cut at the first dot, the rest in lower case.
TEST(Toolkit, ApplicationTitle)
{
    struct row {
        const char* path;
        const char* title;
    };
    const row rows[] = {
        {"/usr/bin/DAVUDOR.EXE", "Davudor"},
        {"/opt/Davudor", "Davudor"},
        {"davudor", "davudor"},
        {"C:/apps/SCHED.v2.exe", "Sched"},
        {"/x/a", "a"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(application_title_for(QString::fromUtf8(r.path)), QString::fromUtf8(r.title)) << r.path;
}

// show_error: one OK button, no icon, the application title as caption.
TEST(Toolkit, ShowErrorBox)
{
    seen_box seen;
    answer_box(seen);
    show_error(message_kind::no_text);
    EXPECT_EQ(seen.title, application_title());
    EXPECT_EQ(seen.text, QString::fromUtf8("内容が書かれていません。"));
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons.size(), 1);
}

// The quit confirmation: "確認", question icon, はい(&Y) as default; closing it by its frame cancels.
TEST(Toolkit, ConfirmQuit)
{
    seen_box seen;
    QString default_button;
    answer_box(seen, QString::fromUtf8("はい(&Y)"), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        default_button = box->defaultButton()->text();
    });
    EXPECT_TRUE(confirm_quit_without_saving());
    EXPECT_EQ(seen.title, QString::fromUtf8("確認"));
    EXPECT_EQ(seen.text, QString::fromUtf8("このまま終了すると、変更内容が保存できません。本当に終了しますか?"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    seen.buttons.sort();
    EXPECT_EQ(seen.buttons, (QStringList{QString::fromUtf8("はい(&Y)"), QString::fromUtf8("キャンセル")}));
    EXPECT_EQ(default_button, QString::fromUtf8("はい(&Y)"));

    answer_box(seen, QString::fromUtf8("キャンセル"));
    EXPECT_FALSE(confirm_quit_without_saving());
    when_modal([](QWidget* box) { box->close(); });
    EXPECT_FALSE(confirm_quit_without_saving());
}

namespace {

// The ink of a drawing: which pixels are darker than mid-grey, cut to the rectangle around them,
// so that drawings in different places compare.
QImage ink_of(const QImage& image)
{
    QRect inked;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                inked |= QRect(x, y, 1, 1);
    QImage ink(inked.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            ink.setPixel(x, y, qGray(image.pixel(inked.x() + x, inked.y() + y)) < 128 ? 0 : 255);
    return ink;
}

// Text drawn with font in the colours of a box, its lines broken to width and aligned as flags say.
QImage drawn_in(const QFont& font, const QString& text, int width = 1000, int flags = Qt::AlignLeft,
                const QPalette& colours = QApplication::palette())
{
    const QRect bounds = QFontMetrics(font).boundingRect(QRect(0, 0, width, 1000), flags | Qt::TextWordWrap, text);
    QImage image(width + 20, bounds.height() + 20, QImage::Format_RGB32);
    image.fill(colours.color(QPalette::Window));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(colours.color(QPalette::WindowText));
    painter.drawText(QRect(10, 10, width, bounds.height()), flags | Qt::TextWordWrap, text);
    return image;
}

} // namespace

// Every character of a message, digits and Latin letters included, is drawn in the program's
// font: the boxes are windows of their own and inherit no font from the window that opens them.
// The label's font is the program's, and the message as the box draws it has the same pixels as
// the same text drawn in that font.
TEST(Toolkit, MessagesAreInTheProgramFont)
{
    const QString line = QString::fromUtf8("schedule.txt の 10 行は読み込めませんでした");
    const QFont font = ui_font();
    const QString family = QFontInfo(font).family();
    // Otherwise the boxes would pass without any font of their own.
    ASSERT_NE(QFontInfo(QApplication::font()).family().toStdString(), family.toStdString());
    ASSERT_FALSE(ink_of(drawn_in(QApplication::font(), line)) == ink_of(drawn_in(font, line)));

    struct row {
        const char* name;
        std::function<void()> open;
    };
    const row rows[] = {
        {"show_message", [&] { show_message(line); }},
        {"show_exception", [&] { show_exception(line); }},
        {"confirm", [&] { confirm(line, QString::fromUtf8("取り込む"), "confirm_import"); }},
        {"confirm_quit", [] { confirm_quit_without_saving(); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QString text, label_family, button_family;
        int pixel_size = 0, width = 0, alignment = 0;
        QImage shown;
        QPalette colours;
        when_modal_as<QMessageBox>([&](QMessageBox* box) {
            if (auto* label = child<QLabel>(box, "qt_msgbox_label")) {
                text = label->text();
                width = label->contentsRect().width();
                alignment = label->alignment();
                colours = label->palette();
                label_family = QFontInfo(label->font()).family();
                pixel_size = QFontInfo(label->font()).pixelSize();
                shown = box->grab(label->geometry()).toImage();
            }
            button_family = QFontInfo(box->buttons().constFirst()->font()).family();
            box->close();
        });
        r.open();
        EXPECT_EQ(label_family.toStdString(), family.toStdString());
        EXPECT_EQ(pixel_size, font.pixelSize());
        EXPECT_EQ(button_family.toStdString(), family.toStdString());
        ASSERT_FALSE(shown.isNull());
        const QImage shown_ink = ink_of(shown), font_ink = ink_of(drawn_in(font, text, width, alignment, colours));
        EXPECT_TRUE(shown_ink == font_ink)
            << text.toStdString() << ": the box's ink is " << shown_ink.width() << "x" << shown_ink.height()
            << ", the font's " << font_ink.width() << "x" << font_ink.height();
    }
}

// "&" underlines the next character, "&&" shows one "&", "\n" is the only line break.
TEST(TextDraw, Prefixes)
{
    struct row {
        const char* text;
        std::vector<std::pair<const char*, int>> lines; // text and underlined index
    };
    const row rows[] = {
        {"a&b", {{"ab", 1}}},
        {"a&&b", {{"a&b", -1}}},
        {"&&&x", {{"&x", 1}}},
        {"end&", {{"end", -1}}},
        {"24\n+9:05 a&b\n 13:30 c", {{"24", -1}, {"+9:05 ab", 7}, {" 13:30 c", -1}}},
        {"", {{"", -1}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const auto lines = split_prefixed_lines(QString::fromUtf8(r.text));
        ASSERT_EQ(lines.size(), r.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, QString::fromUtf8(r.lines[i].first));
            EXPECT_EQ(lines[i].underline, r.lines[i].second);
        }
    }
}

namespace {

bool has_ink(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace

// A last line that does not fit whole is not drawn; nothing is drawn outside the rectangle.
TEST(TextDraw, PartialLastLineIsNotDrawn)
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(ui_font(false));
    const int line = QFontMetrics(painter.font()).height();
    const QRect rect(10, 10, 180, line * 2 + line / 2); // two lines and a half
    draw_cell_text(painter, rect, QStringLiteral("HHHH\nHHHH\nHHHH"), text_align::edit_control);
    painter.end();
    EXPECT_TRUE(has_ink(image, QRect(10, 10, 180, line)));
    EXPECT_TRUE(has_ink(image, QRect(10, 10 + line, 180, line)));
    EXPECT_FALSE(has_ink(image, QRect(10, 10 + 2 * line, 180, 100 - 10 - 2 * line)));
}

// Cell rectangles and the cell under a point are inverse of each other, grid lines included.
TEST(StringGrid, CellGeometry)
{
    string_grid grid(7, 7, 1);
    grid.resize(604, 392);
    grid.set_row_height(0, 15);
    for (int r = 1; r < 7; ++r)
        grid.set_row_height(r, 61);
    for (int c = 0; c < 7; ++c)
        grid.set_col_width(c, 85);
    EXPECT_EQ(grid.cell_rect(0, 0), QRect(1, 1, 85, 15));
    EXPECT_EQ(grid.cell_rect(1, 1), QRect(87, 17, 85, 61));
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 7; ++col) {
            int c, r;
            grid.cell_at(grid.cell_rect(col, row).center(), c, r);
            EXPECT_EQ(c, col);
            EXPECT_EQ(r, row);
        }
    }
    int c, r;
    grid.cell_at(QPoint(0, 0), c, r); // the border
    EXPECT_EQ(c, -1);
    EXPECT_EQ(grid.current_col(), 0);
    EXPECT_EQ(grid.current_row(), 1);
    grid.set_current(3, 0); // a heading cell cannot be current
    EXPECT_EQ(grid.current_row(), 1);
}

// The rows of the lists hold their text whole, in the program's font and in each font the program
// may find installed: the tails below the line and the tops of the ideographs inside the row, as
// many dark pixels as the text has drawn with nothing cut off; in a size still easy to read, and in
// the font's own size and font where a row has room for it.
TEST(RowDelegate, TextFitsTheRow)
{
    struct row {
        std::string what;
        QFont font;
        int height;
    };
    std::vector<row> rows = {{"the program's font", ui_font(), LIST_ROW_HEIGHT}, {"tall rows", ui_font(), 20}};
    for (const char* family : {"IPAPGothic", "Noto Sans CJK JP"}) {
        QFont font;
        font.setFamily(QString::fromLatin1(family));
        font.setPixelSize(12);
        rows.push_back({family, font, LIST_ROW_HEIGHT});
    }
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const row_text fit = fit_row_text(r.font, r.height);
        EXPECT_GE(fit.font.pixelSize(), 10);
        if (r.height == 20) {
            EXPECT_TRUE(fit.font == r.font);
        }
        for (const char* text : {"g", "会議", "13:30 歯医者の予約 (jpqy)", "9:05 Quality gyoza"}) {
            SCOPED_TRACE(text);
            QImage band(QFontMetrics(fit.font).horizontalAdvance(QString::fromUtf8(text)) + 4, r.height,
                        QImage::Format_RGB32);
            band.fill(Qt::white);
            QPainter painter(&band);
            painter.setFont(fit.font);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(2, fit.baseline), QString::fromUtf8(text));
            painter.end();
            EXPECT_EQ(dark_pixels(band, band.rect()), dark_pixels_of(QString::fromUtf8(text), fit.font));
        }
    }
}
