/*
 * Builds the window once from the date and lines it is given, then keeps its three widgets
 * arranged around the current inner size. Construction fills the widgets before the first layout;
 * later resizes go through the same layout, and showing the window adds the beep, the raise and
 * the focus.
 */
#include "alarm_window.h"

#include "outer_size.h"
#include "row_delegate.h"
#include "toolkit.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace davudor {

alarm_window::alarm_window(QWidget* owner, const QString& date, const QStringList& lines)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("alarm_window"));
    setWindowTitle(QString::fromUtf8("予定報告"));
    setFont(ui_font());
    setSizeGripEnabled(false);

    date_label_ = new QLabel(date, this);
    date_label_->setObjectName(QStringLiteral("date_label"));
    date_label_->move(160, 8);
    // The label must fit its text before lay_out runs, since centring uses its width.
    date_label_->adjustSize();
    entry_list_ = new QListWidget(this);
    entry_list_->setObjectName(QStringLiteral("entry_list"));
    entry_list_->setGeometry(0, 24, 369, 65);
    entry_list_->setAccessibleName(QString::fromUtf8("お知らせする予定"));
    entry_list_->setUniformItemSizes(true);
    fill_rows(entry_list_, lines);
    ok_button_ = new QPushButton(QString::fromUtf8("よっしゃ"), this);
    ok_button_->setObjectName(QStringLiteral("ok_button"));
    ok_button_->setGeometry(152, 92, 75, 25);
    connect(ok_button_, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    give_outer_size(this, ALARM_WINDOW_SIZE);
    move(10, 10);
    // Qt holds back the resize event of a hidden widget until it is shown, so the first layout is
    // done directly.
    lay_out();
}

void alarm_window::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QApplication::beep();
    raise();
    ok_button_->setFocus();
}

void alarm_window::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    lay_out();
}

// Works upward from the bottom edge: the button is placed first because the list ends 5 pixels
// above it. With an inner height of 118, the button goes to y 88 and the list, starting at 24, is
// 59 high.
void alarm_window::lay_out()
{
    date_label_->move((width() - date_label_->width()) / 2, date_label_->y());
    ok_button_->move((width() - ok_button_->width()) / 2, height() - ok_button_->height() - 5);
    entry_list_->setGeometry(10, entry_list_->y(), width() - 20, ok_button_->y() - entry_list_->y() - 5);
}

} // namespace davudor
