/*
 * Builds the controls of a modal date prompt and leaves the rest to its user, who fills and reads
 * the public fields and interprets the result of running the dialog. The two buttons end it with
 * different codes, and no typed value is checked here.
 */
#include "ui/ikkatsu/ikkatsu_form.h"

#include "ui/toolkit/outer_size.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace davudor {


Tikkatsu_form::Tikkatsu_form(QWidget* owner)
    : modal_form(owner)
{
    setObjectName(QStringLiteral("ikkatsu_form"));
    setWindowTitle(QString::fromUtf8("スケジュールの一括削除"));
    title = control<QLabel>("title", {44, 12, 170, 12}, QString::fromUtf8("削除する範囲を指定してください。"));
    title->adjustSize();
    ed_year = control<QLineEdit>("ed_year", {12, 36, 41, 20});
    Label4 = control<QLabel>("Label4", {60, 40, 12, 12}, QString::fromUtf8("年"));
    ed_month = control<QLineEdit>("ed_month", {84, 36, 29, 20});
    Label5 = control<QLabel>("Label5", {116, 40, 12, 12}, QString::fromUtf8("月"));
    ed_day = control<QLineEdit>("ed_day", {136, 36, 29, 20});
    // Only the day gets a starting value here; the year and month are left for the code that opens
    // the dialog.
    ed_day->setText(QStringLiteral("1"));
    Label6 = control<QLabel>("Label6", {172, 40, 12, 12}, QString::fromUtf8("日"));
    Label8 = control<QLabel>("Label8", {192, 40, 58, 12}, QString::fromUtf8("の前日まで"));
    // The caption's size follows its text and font, so the width of 58 given above is only a
    // starting value.
    Label8->adjustSize();
    // The result 1 is the one that asks for deletion; the cancel button below gives -1, distinct
    // from the 0 of QDialog::Rejected.
    ok_button = result_button(QString::fromUtf8("削除する"), 1);
    ok_button->setObjectName(QStringLiteral("ok_button"));
    ok_button->setGeometry(20, 68, 75, 25);
    cancel_button = result_button(QString::fromUtf8("キャンセル"), -1);
    cancel_button->setObjectName(QStringLiteral("cancel_button"));
    cancel_button->setGeometry(164, 68, 75, 25);

    set_tab_order({ed_year, ed_month, ed_day, ok_button, cancel_button});
    for (QPushButton* b : {ok_button, cancel_button})
        b->setFocusPolicy(Qt::StrongFocus);

    give_outer_size(this, IKKATSU_FORM_SIZE);
}

} // namespace davudor
