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
// and a repaint mostly draws texts it has drawn before.
class cell_text_cache {
public:
    void draw(QPainter& painter, const QRect& rect, const QString& text, text_align align);

private:
    struct laid_out_line {
        QStaticText text;
        int width;
        int underline_from, underline_to; // pixels from the line's left; equal when none
    };
    struct laid_out_text {
        std::vector<laid_out_line> lines;
    };
    const laid_out_text& lay_out(const QString& text, const QFont& font);

    QFont font_;
    QHash<QString, laid_out_text> texts_;
};

} // namespace davudor
