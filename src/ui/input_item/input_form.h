// The day editor: adds one entry (time, alarm flag, text) to a day, or deletes one of its entries.
// Its result: 1 add, 2 delete, anything else nothing.
#pragma once

#include "ui/toolkit/modal_form.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace davudor {

inline constexpr QSize INPUT_FORM_SIZE{388, 352};

class Tinput_form : public modal_form {
    Q_OBJECT
public:
    // accept_text says whether a typed text can be stored; it explains itself when it cannot,
    // and the dialog then stays open with everything typed.
    Tinput_form(QWidget* owner, std::function<bool(const QString&)> accept_text);

    QLabel* Label3;
    QLabel* date_print;
    QComboBox* input_hour;
    QLabel* Label1;
    QComboBox* input_min;
    QLabel* Label2;
    QCheckBox* alarm_switch;
    QLineEdit* input_item;
    QPushButton* add_button;
    QFrame* Bevel1;
    QLabel* Label4;
    QListWidget* item_list;
    QPushButton* del_button;
    QPushButton* cancel_button;

    void set_day(const QString& day_text);
    // One line of the day's list, 12 pixels high.
    void add_line(const QString& line);
    void setVisible(bool visible) override;
    void FormResize();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void add_buttonClick();
    std::function<bool(const QString&)> accept_text_;
};

} // namespace davudor
