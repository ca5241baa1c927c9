#include "day_editor.h"

#include "outer_size.h"
#include "row_delegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

namespace davudor {

namespace {

constexpr int ADD = 1;
constexpr int REMOVE = 2;
constexpr int CANCEL = -1;

QComboBox* drop_down(QWidget* parent, const char* name, const QStringList& items, QRect at)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr); // what is typed stays as typed: "3" must not become "30"
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    box->setGeometry(at);
    return box;
}

// The day's list, from which one line is chosen for 削除だぁ. When the list gets the focus from the
// keyboard, Qt puts its cursor on the first line without choosing it (after a click beside the
// lines there is no cursor, and a key puts it there); an arrow key then chooses the line under the
// cursor rather than stepping past it, and a key that finds the cursor already at the end it goes
// to (Home on the first line) chooses that line too. So the keyboard chooses every line, the first
// and the only one as well, and what is chosen is what is deleted.
class day_list : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const int key = event->key();
        const bool step = plain && (key == Qt::Key_Up || key == Qt::Key_Down);
        const bool jump
            = plain && (key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown);
        if ((step || jump) && !currentIndex().isValid() && count() > 0)
            selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
        if (step && cursor_on_unchosen_line()) {
            setCurrentIndex(currentIndex()); // one line at a time: this chooses it
            event->accept();
            return;
        }
        QListWidget::keyPressEvent(event);
        if (jump && cursor_on_unchosen_line())
            setCurrentIndex(currentIndex());
    }

private:
    bool cursor_on_unchosen_line() const
    {
        return currentIndex().isValid() && !selectionModel()->isSelected(currentIndex());
    }
};

} // namespace

day_editor::day_editor(QWidget* owner, const QString& day_text, const QStringList& lines,
                       std::function<bool(const day_editor_answer&)> accept)
    : modal_form(owner)
    , accept_(std::move(accept))
{
    setObjectName(QStringLiteral("day_editor"));
    setWindowTitle(QString::fromUtf8("予定の編集"));

    QStringList hours, minutes;
    for (int h = 0; h < 24; ++h)
        hours << QString::number(h);
    for (int m = 0; m < 60; m += 5)
        minutes << QString::number(m);

    add_heading_ = label("add_heading", QString::fromUtf8("予定の追加"), {156, 4});
    day_label_ = label("day_label", QStringLiteral(" "), {40, 24});
    hour_box_ = drop_down(this, "hour_box", hours, {136, 20, 49, 20});
    hour_unit_ = label("hour_unit", QString::fromUtf8("時"), {188, 24});
    minute_box_ = drop_down(this, "minute_box", minutes, {212, 20, 45, 20});
    minute_unit_ = label("minute_unit", QString::fromUtf8("分"), {264, 24});
    alarm_box_ = control<QCheckBox>("alarm_box", {288, 22, 65, 17}, QString::fromUtf8("あらーむ"));
    text_edit_ = control<QLineEdit>("text_edit", {8, 52, 365, 20});
    text_edit_->setMaxLength(32767 * 1024); // no practical limit
    add_button_ = control<QPushButton>("add_button", {144, 80, 89, 25}, QString::fromUtf8("追加するぜ"));
    add_button_->setAutoDefault(false); // it ends the dialog only when the text can be stored
    connect(add_button_, &QPushButton::clicked, this, [this] { add_clicked(); });
    separator_ = control<QFrame>("separator", {8, 112, 365, 5});
    separator_->setFrameShape(QFrame::HLine);
    separator_->setFrameShadow(QFrame::Sunken);
    delete_heading_ = label("delete_heading", QString::fromUtf8("予定の削除"), {160, 128});
    entry_list_ = control<day_list>("entry_list", {8, 148, 365, 141});
    entry_list_->setUniformItemSizes(true);
    delete_button_ = result_button("delete_button", QString::fromUtf8("削除だぁ"), REMOVE, {148, 296, 89, 25});
    cancel_button_ = result_button("cancel_button", QString::fromUtf8("やっぱやめとこ"), CANCEL, {284, 296, 89, 25});

    tie_label(hour_unit_, hour_box_, QString::fromUtf8("時"));
    tie_label(minute_unit_, minute_box_, QString::fromUtf8("分"));
    tie_label(add_heading_, text_edit_, QString::fromUtf8("予定の内容"));
    tie_label(delete_heading_, entry_list_, QString::fromUtf8("削除する予定"));

    set_tab_order(
        {hour_box_, text_edit_, minute_box_, add_button_, cancel_button_, entry_list_, delete_button_, alarm_box_});

    day_label_->setText(day_text);
    setAccessibleDescription(day_text); // which day, for a screen reader opening the dialog
    day_label_->adjustSize();
    fill_rows(entry_list_, lines);
    entry_list_->setCurrentRow(-1);

    give_outer_size(this, DAY_EDITOR_SIZE);
    lay_out();
}

std::optional<day_editor_answer> day_editor::ask()
{
    switch (exec()) {
    case ADD: return typed_entry();
    case REMOVE: {
        const bool selected = entry_list_->currentRow() >= 0 && !entry_list_->selectedItems().isEmpty();
        return day_editor_answer{day_editor_answer::action::remove,        {}, {}, {}, false,
                                 selected ? entry_list_->currentRow() : -1};
    }
    default: return std::nullopt; // cancelled, or closed by the frame
    }
}

day_editor_answer day_editor::typed_entry() const
{
    return {day_editor_answer::action::add, hour_box_->currentText(), minute_box_->currentText(), text_edit_->text(),
            alarm_box_->isChecked(), -1};
}

void day_editor::add_clicked()
{
    if (accept_ && !accept_(typed_entry()))
        return;
    done(ADD);
}

void day_editor::setVisible(bool visible)
{
    // Centred on the desktop each time it is shown, never above or left of it. Placed before the
    // window is mapped, so that the window manager puts the frame, not the inside, there.
    if (visible && !isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect desktop = screen->geometry();
            move(std::max(0, (desktop.width() - DAY_EDITOR_SIZE.width()) / 2),
                 std::max(0, (desktop.height() - DAY_EDITOR_SIZE.height()) / 2));
        }
    }
    modal_form::setVisible(visible);
}

void day_editor::showEvent(QShowEvent* event)
{
    modal_form::showEvent(event);
    hour_box_->setFocus();
}

void day_editor::resizeEvent(QResizeEvent* event)
{
    modal_form::resizeEvent(event);
    lay_out();
}

void day_editor::lay_out()
{
    const int w = width();
    const int h = height();
    add_heading_->move((w - add_heading_->width()) / 2, add_heading_->y());
    delete_heading_->move((w - delete_heading_->width()) / 2, delete_heading_->y());
    // The hour row is centred as a group.
    const int row_width = day_label_->width() + hour_box_->width() + hour_unit_->width() + minute_box_->width()
        + minute_unit_->width() + alarm_box_->width() + 45;
    day_label_->move((w - row_width) / 2, day_label_->y());
    hour_box_->move(day_label_->x() + day_label_->width() + 5, hour_box_->y());
    hour_unit_->move(hour_box_->x() + hour_box_->width() + 5, hour_unit_->y());
    minute_box_->move(hour_unit_->x() + hour_unit_->width() + 10, minute_box_->y());
    minute_unit_->move(minute_box_->x() + minute_box_->width() + 5, minute_unit_->y());
    alarm_box_->move(minute_unit_->x() + minute_unit_->width() + 20, alarm_box_->y());
    text_edit_->setGeometry(10, text_edit_->y(), w - 20, text_edit_->height());
    add_button_->move((w - add_button_->width()) / 2, add_button_->y());
    separator_->setGeometry(3, separator_->y(), w - 6, separator_->height());
    cancel_button_->move(w - cancel_button_->width() - 10, h - cancel_button_->height() - 5);
    delete_button_->move((w - delete_button_->width()) / 2, cancel_button_->y());
    entry_list_->setGeometry(10, entry_list_->y(), w - 20, delete_button_->y() - entry_list_->y() - 10);
}

} // namespace davudor
