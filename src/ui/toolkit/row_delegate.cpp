#include "row_delegate.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QPainter>

#include <algorithm>

namespace davudor {

namespace {

// What a row must hold: ideographs whose strokes reach the top of the font's square, and letters
// and brackets that reach below the line.
QString tall_sample()
{
    return QString::fromUtf8("会議書類曜確認 gjpqy()");
}

// The first and the last row of pixels, counted from the baseline (above it negative), in which a
// quarter or more of a pixel is inked by text drawn in font. Drawn once, as the list draws it.
struct inked_rows {
    int top, bottom;
};
inked_rows ink_of(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    const int margin = 2 * metrics.height() + 2;
    QImage picture(metrics.horizontalAdvance(text) + 2 * margin, 2 * margin, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(margin, margin), text);
    painter.end();
    const auto inked = [&picture](int y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        return std::any_of(line, line + picture.width(), [](QRgb pixel) { return qAlpha(pixel) >= 64; });
    };
    int top = 0;
    while (top < picture.height() && !inked(top))
        ++top;
    if (top == picture.height())
        return {0, 0};
    int bottom = picture.height() - 1;
    while (!inked(bottom))
        --bottom;
    return {top - margin, bottom - margin};
}

} // namespace

row_text fit_row_text(const QFont& font, int height)
{
    const int own = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    row_text fit{font, 0};
    inked_rows ink{0, 0};
    for (int size = own; size >= std::max(1, own / 2); --size) {
        if (size != own)
            fit.font.setPixelSize(size);
        ink = ink_of(tall_sample(), fit.font);
        const int rows = ink.bottom - ink.top + 1;
        if (rows <= height) {
            // Room to spare goes above and below alike, an odd row above, where the few ideographs
            // taller than the sample reach.
            fit.baseline = (height - rows + 1) / 2 - ink.top;
            return fit;
        }
    }
    // Nothing fits, not even at half the size: the smallest, with the letters below the line whole.
    fit.baseline = height - 1 - ink.bottom;
    return fit;
}

row_delegate::row_delegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

const row_text& row_delegate::fitted(const QFont& font, int height) const
{
    if (height != fitted_height_ || !(font == fitted_font_)) {
        fitted_ = fit_row_text(font, height);
        fitted_font_ = font;
        fitted_height_ = height;
    }
    return fitted_;
}

void row_delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    const QWidget* widget = row.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // Where the style puts the text, less the margins it keeps on either side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &row, widget).adjusted(margin, 0, -margin, 0);
    const QString text = row.text;

    // The row as the style draws it, without its text.
    row.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);

    // The text in the colours the style gives it.
    QPalette::ColorGroup group = row.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(row.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const row_text& fit = fitted(row.font, row.rect.height());
    painter->save();
    painter->setClipRect(row.rect, Qt::IntersectClip);
    painter->setFont(fit.font);
    painter->setPen(
        row.palette.color(group, row.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const QString shown = QFontMetrics(fit.font).elidedText(text, row.textElideMode, area.width());
    painter->drawText(QPoint(area.left(), row.rect.top() + fit.baseline), shown);
    painter->restore();
}

void fill_rows(QListWidget* list, const QStringList& lines)
{
    list->setItemDelegate(new row_delegate(list));
    for (const QString& line : lines) {
        auto* item = new QListWidgetItem(line, list);
        item->setSizeHint(QSize(list->fontMetrics().horizontalAdvance(line) + 4, LIST_ROW_HEIGHT));
    }
}

} // namespace davudor
