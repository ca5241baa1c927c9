/*
 * Lets the user add an entry to a day or pick one to delete, and reports the choice through the
 * dialog result while the typed values stay in the public widgets. The owner sets the day and adds
 * the list lines before running the dialog. Deleting and cancelling end it at once, but adding
 * first passes the text to the accept callback, which can keep it open. Every change of size or of
 * the day's text runs the layout again.
 */
#include "ui/input_item/input_form.h"

#include "ui/toolkit/outer_size.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

namespace davudor {

namespace {

// Makes an editable box whose list only offers suggestions: any text can be typed, and typed text
// is not added to the list. The box belongs to the parent, which deletes it.
QComboBox* drop_down(QWidget* parent, const char* name, const QStringList& items, QRect at)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr); // what is typed stays as typed: "3" must not become "30"
    box->addItems(items);
    // Adding items to an empty box selects the first one, so the selection and the edit text are
    // cleared to make the field start blank.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    box->setGeometry(at);
    return box;
}

} // namespace

Tinput_form::Tinput_form(QWidget* owner, std::function<bool(const QString&)> accept_text)
    : modal_form(owner)
    , accept_text_(std::move(accept_text))
{
    setObjectName(QStringLiteral("input_form"));
    setWindowTitle(QString::fromUtf8("予定の編集"));

    QStringList hours, minutes;
    for (int h = 0; h < 24; ++h)
        hours << QString::number(h);
    // Gives 0, 5 and so on up to 55; a minute in between, such as 7, has to be typed.
    for (int m = 0; m < 60; m += 5)
        minutes << QString::number(m);

    Label3 = label("Label3", QString::fromUtf8("予定の追加"), {156, 4});
    date_print = label("date_print", QStringLiteral(" "), {40, 24});
    input_hour = drop_down(this, "input_hour", hours, {136, 20, 49, 20});
    Label1 = label("Label1", QString::fromUtf8("時"), {188, 24});
    input_min = drop_down(this, "input_min", minutes, {212, 20, 45, 20});
    Label2 = label("Label2", QString::fromUtf8("分"), {264, 24});
    alarm_switch = control<QCheckBox>("alarm_switch", {288, 22, 65, 17}, QString::fromUtf8("あらーむ"));
    input_item = control<QLineEdit>("input_item", {8, 52, 365, 20});
    input_item->setMaxLength(32767 * 1024); // no practical limit
    add_button = new QPushButton(QString::fromUtf8("追加するぜ"), this);
    add_button->setObjectName(QStringLiteral("add_button"));
    // Keeps Qt from making this button the default one, which Enter in a field would press.
    add_button->setAutoDefault(false);
    add_button->setGeometry(144, 80, 89, 25);
    // Goes through a handler instead of a fixed result, because adding may be refused.
    connect(add_button, &QPushButton::clicked, this, [this] { add_buttonClick(); });
    Bevel1 = control<QFrame>("Bevel1", {8, 112, 365, 5});
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Label4 = label("Label4", QString::fromUtf8("予定の削除"), {160, 128});
    item_list = control<QListWidget>("item_list", {8, 148, 365, 141});
    item_list->setUniformItemSizes(true);
    del_button = result_button(QString::fromUtf8("削除だぁ"), 2);
    del_button->setObjectName(QStringLiteral("del_button"));
    del_button->setGeometry(148, 296, 89, 25);
    cancel_button = result_button(QString::fromUtf8("やっぱやめとこ"), -1);
    cancel_button->setObjectName(QStringLiteral("cancel_button"));
    cancel_button->setGeometry(284, 296, 89, 25);

    set_tab_order({input_hour, input_item, input_min, add_button, cancel_button, item_list, del_button, alarm_switch});

    give_outer_size(this, INPUT_FORM_SIZE);
}

// The label is resized before the layout runs, since the whole hour row is positioned from its
// width.
void Tinput_form::set_day(const QString& day_text)
{
    date_print->setText(day_text);
    date_print->adjustSize();
    FormResize();
}

void Tinput_form::add_buttonClick()
{
    // An empty callback accepts every text. On refusal the dialog does not end, so nothing typed
    // is lost.
    if (accept_text_ && !accept_text_(input_item->text()))
        return;
    done(1);
}

void Tinput_form::add_line(const QString& line)
{
    // Passing the list as parent appends the item and gives the list ownership, so it must not be
    // deleted separately.
    auto* item = new QListWidgetItem(line, item_list);
    item->setSizeHint(QSize(item_list->fontMetrics().horizontalAdvance(line) + 4, 12));
}

void Tinput_form::setVisible(bool visible)
{
    // Centred on the desktop each time it is shown, never above or left of it. Placed before the
    // window is mapped, so that the window manager puts the frame, not the inside, there.
    if (visible && !isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect desktop = screen->geometry();
            // On a 1920 by 1080 screen this gives 766, 364. On a desktop 320 wide the sum would be
            // -34, so it is held at 0. A window already visible is not moved.
            move(std::max(0, (desktop.width() - INPUT_FORM_SIZE.width()) / 2),
                 std::max(0, (desktop.height() - INPUT_FORM_SIZE.height()) / 2));
        }
    }
    modal_form::setVisible(visible);
}

void Tinput_form::showEvent(QShowEvent* event)
{
    modal_form::showEvent(event);
    // Comes after the base handler so that the hour field has the focus at each showing, wherever
    // it was last time.
    input_hour->setFocus();
}

void Tinput_form::resizeEvent(QResizeEvent* event)
{
    modal_form::resizeEvent(event);
    FormResize();
}

// Each top-anchored control keeps its own y and only its horizontal place is recomputed, so
// repeated calls give the same result. The order matters, since later positions are read from
// controls already moved.
void Tinput_form::FormResize()
{
    const int w = width();
    const int h = height();
    Label3->move((w - Label3->width()) / 2, Label3->y());
    Label4->move((w - Label4->width()) / 2, Label4->y());
    // The hour row is centred as a group.
    const int row_width = date_print->width() + input_hour->width() + Label1->width() + input_min->width()
                          + Label2->width() + alarm_switch->width() + 45;
    // The 45 in the row width is the sum of the gaps used below: 5, 5, 10, 5 and 20. Changing one
    // gap without that sum puts the row off centre.
    date_print->move((w - row_width) / 2, date_print->y());
    input_hour->move(date_print->x() + date_print->width() + 5, input_hour->y());
    Label1->move(input_hour->x() + input_hour->width() + 5, Label1->y());
    input_min->move(Label1->x() + Label1->width() + 10, input_min->y());
    Label2->move(input_min->x() + input_min->width() + 5, Label2->y());
    alarm_switch->move(Label2->x() + Label2->width() + 20, alarm_switch->y());
    input_item->setGeometry(10, input_item->y(), w - 20, input_item->height());
    add_button->move((w - add_button->width()) / 2, add_button->y());
    Bevel1->setGeometry(3, Bevel1->y(), w - 6, Bevel1->height());
    // The bottom is laid out from the cancel button: the delete button takes its y, and the list
    // ends 10 pixels above that. With an inner height of 326, the buttons sit at 296 and the list,
    // starting at 148, is 138 high.
    cancel_button->move(w - cancel_button->width() - 10, h - cancel_button->height() - 5);
    del_button->move((w - del_button->width()) / 2, cancel_button->y());
    item_list->setGeometry(10, item_list->y(), w - 20, del_button->y() - item_list->y() - 10);
}

} // namespace davudor
