/*
 * Draws multi-line text with "&" prefixes into a rectangle, shaping each line as late as possible.
 * A draw looks its text up in a hash, and a miss splits the text and stores the lines unshaped. A
 * line is shaped when a draw first reaches it, and later draws reuse its width and underline
 * position. Those results hold for one font, so drawing with another empties the hash.
 */
#include "text_draw.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextOption>

namespace davudor {

// The result has at least one line, even for empty text, and a final "\n" adds an empty one.
// "a&bc\nd&&e" gives "abc" with underline 1 and "d&e" with -1.
std::vector<prefixed_line> split_prefixed_lines(const QString& text)
{
    std::vector<prefixed_line> lines(1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            lines.emplace_back();
            continue;
        }
        prefixed_line& line = lines.back();
        if (c == QLatin1Char('&') && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            ++i;
            if (next == QLatin1Char('\n')) {
                lines.emplace_back();
                continue;
            }
            // The index is taken before the character is appended, so it points at that character;
            // a later "&" in the same line replaces it.
            if (next != QLatin1Char('&'))
                line.underline = static_cast<int>(line.text.size());
            line.text += next;
            continue;
        }
        if (c == QLatin1Char('&'))
            continue; // a lone "&" at the end shows nothing
        line.text += c;
    }
    return lines;
}

void draw_cell_text(QPainter& painter, const QRect& rect, const QString& text, text_align align)
{
    cell_text_cache once;
    once.draw(painter, rect, text, align);
}

// The reference points into the hash and holds only until the next insert or clear, so draw
// finishes with it before looking up another text.
cell_text_cache::laid_out_text& cell_text_cache::lines_of(const QString& text, const QFont& font)
{
    // A cache is for one font; the grid changes its font at most once, at start-up.
    if (!(font == font_) || texts_.size() > 4096) {
        texts_.clear();
        font_ = font;
    }
    auto found = texts_.find(text);
    if (found != texts_.end())
        return *found;
    static const QTextOption no_wrap = [] {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        return option;
    }();
    laid_out_text laid;
    for (prefixed_line& line : split_prefixed_lines(text)) {
        laid_out_line out;
        out.text.setText(line.text);
        // Plain, so that a text such as "<b>" is drawn as typed and not read as markup.
        out.text.setTextFormat(Qt::PlainText);
        // One line each, never wrapped: the layout then skips looking for places to break.
        out.text.setTextOption(no_wrap);
        out.underline = line.underline;
        laid.lines.push_back(std::move(out));
    }
    return *texts_.insert(text, std::move(laid));
}

void cell_text_cache::prepare(laid_out_line& line) const
{
    line.text.prepare(QTransform(), font_);
    line.width = qRound(line.text.size().width());
    if (line.underline >= 0) {
        const QFontMetrics metrics(font_);
        const QString text = line.text.text();
        line.underline_from = metrics.horizontalAdvance(text.left(line.underline));
        line.underline_to = line.underline_from + metrics.horizontalAdvance(text.mid(line.underline, 1));
    }
    line.prepared = true;
}

void cell_text_cache::draw(QPainter& painter, const QRect& rect, const QString& text, text_align align)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    laid_out_text& laid = lines_of(text, painter.font());
    const QFontMetrics metrics(painter.font());
    // Lines stand as far apart as the font is high: a 12-pixel font steps 12 pixels, whatever
    // the fallback font's own line spacing is.
    const int line_height = painter.font().pixelSize() > 0 ? painter.font().pixelSize() : metrics.height();
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    int top = rect.top();
    for (laid_out_line& line : laid.lines) {
        // bottom() is top + height - 1, hence the + 1. With top 0, height 30 and 12-pixel lines,
        // the third line would end at 36, so edit_control stops after two while centre draws it
        // clipped.
        if (align == text_align::edit_control && top + line_height > rect.bottom() + 1)
            break;
        if (top > rect.bottom())
            break;
        if (!line.prepared)
            prepare(line);
        const int left = align == text_align::centre ? rect.left() + (rect.width() - line.width) / 2 : rect.left();
        painter.drawStaticText(QPoint(left, top), line.text);
        if (line.underline_to > line.underline_from) {
            const int y = top + metrics.ascent() + std::max(1, metrics.underlinePos());
            // drawLine includes its end point, so the last pixel is one less than underline_to.
            painter.drawLine(left + line.underline_from, y, left + line.underline_to - 1, y);
        }
        top += line_height;
    }
    painter.restore();
}

} // namespace davudor
