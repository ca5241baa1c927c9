/*
 * Collects a year, month and day in free text fields and returns them only when the dialog ends
 * with the delete result. The constructor builds the controls and fills in the proposal; ask then
 * runs the modal loop and reads the fields. Nothing is parsed or checked here and no entry is
 * removed, so the caller has to interpret the strings.
 */
#include "bulk_delete_dialog.h"

#include "outer_size.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace davudor {

namespace {

constexpr int DELETE = 1;
// Differs from QDialog::Rejected, which is 0, but ask treats both alike: whatever is not DELETE
// yields no answer.
constexpr int CANCEL = -1;

} // namespace

bulk_delete_dialog::bulk_delete_dialog(QWidget* owner, int proposed_year, int proposed_month)
    : modal_form(owner)
{
    setObjectName(QStringLiteral("bulk_delete_dialog"));
    setWindowTitle(QString::fromUtf8("スケジュールの一括削除"));
    prompt_label_
        = control<QLabel>("prompt_label", {44, 12, 170, 12}, QString::fromUtf8("削除する範囲を指定してください。"));
    prompt_label_->adjustSize();
    year_edit_ = control<QLineEdit>("year_edit", {12, 36, 41, 20});
    year_unit_ = control<QLabel>("year_unit", {60, 40, 12, 12}, QString::fromUtf8("年"));
    month_edit_ = control<QLineEdit>("month_edit", {84, 36, 29, 20});
    month_unit_ = control<QLabel>("month_unit", {116, 40, 12, 12}, QString::fromUtf8("月"));
    day_edit_ = control<QLineEdit>("day_edit", {136, 36, 29, 20});
    // The date is exclusive, as the label after the fields says. With 2001 and 3 proposed, the
    // fields read 2001, 3, 1 and the range ends with 28 February.
    day_edit_->setText(QStringLiteral("1"));
    day_unit_ = control<QLabel>("day_unit", {172, 40, 12, 12}, QString::fromUtf8("日"));
    until_label_ = control<QLabel>("until_label", {192, 40, 58, 12}, QString::fromUtf8("の前日まで"));
    until_label_->adjustSize();
    delete_button_ = result_button("delete_button", QString::fromUtf8("削除する"), DELETE, {20, 68, 75, 25});
    cancel_button_ = result_button("cancel_button", QString::fromUtf8("キャンセル"), CANCEL, {164, 68, 75, 25});

    tie_label(year_unit_, year_edit_, QString::fromUtf8("年"));
    tie_label(month_unit_, month_edit_, QString::fromUtf8("月"));
    tie_label(day_unit_, day_edit_, QString::fromUtf8("日"));

    set_tab_order({year_edit_, month_edit_, day_edit_, delete_button_, cancel_button_});
    for (QPushButton* b : {delete_button_, cancel_button_})
        b->setFocusPolicy(Qt::StrongFocus);

    year_edit_->setText(QString::number(proposed_year));
    month_edit_->setText(QString::number(proposed_month));
    give_outer_size(this, BULK_DELETE_SIZE);
}

std::optional<bulk_delete_answer> bulk_delete_dialog::ask()
{
    if (exec() != DELETE)
        return std::nullopt;
    // The fields still hold their text after exec returns, because closing the dialog hides its
    // widgets without destroying them. An empty field comes back as an empty string.
    return bulk_delete_answer{year_edit_->text(), month_edit_->text(), day_edit_->text()};
}

} // namespace davudor
