// Drawing a cell's text the way the grid shows it: line breaks only at "\n", no word wrap, "&"
// underlining the next character and "&&" showing one "&", clipped to the rectangle. Lines step
// by the font's pixel height.
#pragma once

#include <QFont>
#include <QHash>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <vector>

class QPainter;

namespace davudor {

enum class text_align {
    centre,       // each line centred, from the top
    edit_control, // left-aligned from the top; a last line that does not fit whole is not drawn
};

// One line of text after the "&" prefixes are taken out: what to draw and which character, if
// any, is underlined.
struct prefixed_line {
    QString text;
    int underline = -1; // index into text, or -1
};
std::vector<prefixed_line> split_prefixed_lines(const QString& text);

void draw_cell_text(QPainter& painter, const QRect& rect, const QString& text, text_align align);

// Cell texts laid out once and drawn many times: shaping text is the costly part of painting,
// and a repaint mostly draws texts it has drawn before. A line is shaped the first time it is
// drawn, once: the lines below a cell's bottom never are.
class cell_text_cache {
public:
    void draw(QPainter& painter, const QRect& rect, const QString& text, text_align align);

private:
    struct laid_out_line {
        QStaticText text;
        bool prepared = false;
        int width = 0;                            // once prepared
        int underline = -1;                       // the underlined character, or -1
        int underline_from = 0, underline_to = 0; // pixels from the line's left; equal when none
    };
    struct laid_out_text {
        std::vector<laid_out_line> lines;
    };
    laid_out_text& lines_of(const QString& text, const QFont& font);
    void prepare(laid_out_line& line) const;

    QFont font_;
    QHash<QString, laid_out_text> texts_;
};

} // namespace davudor
