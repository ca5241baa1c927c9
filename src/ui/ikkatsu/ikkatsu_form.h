// The bulk delete dialog: asks for a date; every entry before 00:00 of that day goes.
// Its result: 1 delete, anything else nothing.
#pragma once

#include "ui/toolkit/modal_form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace davudor {

inline constexpr QSize IKKATSU_FORM_SIZE{268, 125};

class Tikkatsu_form : public modal_form {
    Q_OBJECT
public:
    explicit Tikkatsu_form(QWidget* owner);

    QLabel* title;
    QLineEdit* ed_year;
    QLabel* Label4;
    QLineEdit* ed_month;
    QLabel* Label5;
    QLineEdit* ed_day;
    QLabel* Label6;
    QLabel* Label8;
    QPushButton* ok_button;
    QPushButton* cancel_button;
};

} // namespace davudor
