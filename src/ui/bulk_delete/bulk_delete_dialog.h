// The bulk delete dialog: asks for a date before which every entry goes, proposing one, and hands
// back the fields as typed.
#pragma once

#include "modal_form.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace davudor {

inline constexpr QSize BULK_DELETE_SIZE{268, 125};

struct bulk_delete_answer {
    QString year, month, day; // as typed
};

class bulk_delete_dialog : public modal_form {
    Q_OBJECT
public:
    // The fields start at the proposed year and month; the day starts at 1.
    bulk_delete_dialog(QWidget* owner, int proposed_year, int proposed_month);

    // Shows the dialog modally; nothing when it was cancelled or closed by its frame.
    std::optional<bulk_delete_answer> ask();

private:
    QLabel* prompt_label_;
    QLineEdit* year_edit_;
    QLabel* year_unit_;
    QLineEdit* month_edit_;
    QLabel* month_unit_;
    QLineEdit* day_edit_;
    QLabel* day_unit_;
    QLabel* until_label_;
    QPushButton* delete_button_;
    QPushButton* cancel_button_;
};

} // namespace davudor
