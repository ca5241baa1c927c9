// Drawing a cell's text the way the grid shows it: line breaks only at "\n", no word wrap, "&"
// underlining the next character and "&&" showing one "&", clipped to the rectangle.
#pragma once

#include <QRect>
#include <QString>

#include <vector>

class QPainter;

namespace davudor {

enum class text_align {
    centre,        // each line centred, from the top
    edit_control,  // left-aligned from the top; a last line that does not fit whole is not drawn
};

// One line of text after the "&" prefixes are taken out: what to draw and which character, if
// any, is underlined.
struct prefixed_line {
    QString text;
    int underline = -1; // index into text, or -1
};
std::vector<prefixed_line> split_prefixed_lines(const QString& text);

void draw_cell_text(QPainter& painter, const QRect& rect, const QString& text, text_align align);

} // namespace davudor
