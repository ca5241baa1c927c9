// The rows of the program's lists: one line of text in a row 12 pixels high, whatever the height of
// the font. The fonts the windows ask for are taller than that at 12 pixels (an ascent and a
// descent of 11 and 2 pixels, or more), so a row's text is not placed as the font's own line would
// be: it stands so that the strokes of the ideographs and the tails of g and y below the line both
// stay inside the row, in a smaller size of the font when no baseline gives room to both.
#pragma once

#include <QFont>
#include <QStringList>
#include <QStyledItemDelegate>

class QListWidget;

namespace davudor {

inline constexpr int LIST_ROW_HEIGHT = 12;

// How the text of a row is drawn: in font, on a baseline that many pixels below the row's top.
struct row_text {
    QFont font;
    int baseline = 0;
};

// The text of rows height pixels high in font: font itself when its ideographs and its letters
// below the line fit in a row together, else the largest smaller pixel size of it in which they
// do. A pixel counts when a quarter of it is inked; the lighter edge of a stroke may be cut.
row_text fit_row_text(const QFont& font, int height);

// Draws the rows of a list as the style draws them (background, selection, focus frame), with the
// text placed by fit_row_text.
class row_delegate : public QStyledItemDelegate {
public:
    explicit row_delegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const row_text& fitted(const QFont& font, int height) const;

    // The last fit, as a list's rows all have one font and one height.
    mutable QFont fitted_font_;
    mutable int fitted_height_ = -1;
    mutable row_text fitted_;
};

// Fills list with lines, one row LIST_ROW_HEIGHT pixels high each, drawn by a row_delegate.
void fill_rows(QListWidget* list, const QStringList& lines);

} // namespace davudor
