/*
 * Shows a dialog that stays on top, with a date, a list of lines and one button that closes it.
 * The constructor makes the widgets, set_announcement fills them, and showing the form beeps and
 * focuses the button. FormResize lays everything out again after a change of size or of date.
 */
#include "ui/alarm/alarm_form.h"

#include "ui/toolkit/outer_size.h"
#include "ui/toolkit/toolkit.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace davudor {

Talarm_form::Talarm_form(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("alarm_form"));
    setWindowTitle(QString::fromUtf8("予定報告"));
    setFont(ui_font());
    setSizeGripEnabled(false);

    data_label = new QLabel(QStringLiteral(" "), this);
    data_label->setObjectName(QStringLiteral("data_label"));
    data_label->move(160, 8);
    data_label->adjustSize();
    alarm_list = new QListWidget(this);
    alarm_list->setObjectName(QStringLiteral("alarm_list"));
    alarm_list->setGeometry(0, 24, 369, 65);
    alarm_list->setUniformItemSizes(true);
    ok_button = new QPushButton(QString::fromUtf8("よっしゃ"), this);
    ok_button->setObjectName(QStringLiteral("ok_button"));
    ok_button->setGeometry(152, 92, 75, 25);
    connect(ok_button, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    // Comes after the widgets are made, because a resize event leads to FormResize, which uses all
    // three.
    give_outer_size(this, ALARM_FORM_SIZE);
    move(10, 10);
}

void Talarm_form::set_announcement(const QString& date, const QStringList& lines)
{
    data_label->setText(date);
    data_label->adjustSize();
    // Lines are added below those already in the list, which owns the new items.
    for (const QString& line : lines) {
        auto* item = new QListWidgetItem(line, alarm_list);
        item->setSizeHint(QSize(alarm_list->fontMetrics().horizontalAdvance(line) + 4, 12));
    }
    // The label has a new width for the new date and has to be centred again.
    FormResize();
}

void Talarm_form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QApplication::beep();
    raise();
    ok_button->setFocus();
}

void Talarm_form::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void Talarm_form::FormResize()
{
    data_label->move((width() - data_label->width()) / 2, data_label->y());
    ok_button->move((width() - ok_button->width()) / 2, height() - ok_button->height() - 5);
    // Uses the button's new position, so the button moves first. In an area of 380 by 125 the
    // button lands at 152, 95, and a list at y 24 becomes 360 wide and 66 high.
    alarm_list->setGeometry(10, alarm_list->y(), width() - 20, ok_button->y() - alarm_list->y() - 5);
}

} // namespace davudor
