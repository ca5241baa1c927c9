#include "ui/ikkatsu/ikkatsu_form.h"

#include "ui/toolkit/outer_size.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace davudor {

namespace {

QLabel* label(QWidget* parent, const char* name, const char* text, QRect at)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(at);
    return l;
}

QLineEdit* edit(QWidget* parent, const char* name, QRect at)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(at);
    return e;
}

} // namespace

Tikkatsu_form::Tikkatsu_form(QWidget* owner)
    : modal_form(owner)
{
    setObjectName(QStringLiteral("ikkatsu_form"));
    setWindowTitle(QString::fromUtf8("スケジュールの一括削除"));
    title = label(this, "title", "削除する範囲を指定してください。", {44, 12, 170, 12});
    title->adjustSize();
    ed_year = edit(this, "ed_year", {12, 36, 41, 20});
    Label4 = label(this, "Label4", "年", {60, 40, 12, 12});
    ed_month = edit(this, "ed_month", {84, 36, 29, 20});
    Label5 = label(this, "Label5", "月", {116, 40, 12, 12});
    ed_day = edit(this, "ed_day", {136, 36, 29, 20});
    ed_day->setText(QStringLiteral("1"));
    Label6 = label(this, "Label6", "日", {172, 40, 12, 12});
    Label8 = label(this, "Label8", "の前日まで", {192, 40, 58, 12});
    Label8->adjustSize();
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
