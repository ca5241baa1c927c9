// The day editor: adds one entry (time, alarm flag, text) to a day, or deletes one of its entries.
// It shows the day and its entries and hands back what the user chose.
#pragma once

#include "modal_form.h"

#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace davudor {

inline constexpr QSize DAY_EDITOR_SIZE{388, 352};

// What the user asked for, as typed.
struct day_editor_answer {
    enum class action { add, remove } what;
    QString hour, minute, text; // for add
    bool alarm = false;         // for add
    int row = -1;               // for remove: the selected line of the day's list, -1 when none
};

class day_editor : public modal_form {
    Q_OBJECT
public:
    // accept says whether an entry as typed (its time and text) can be added; it explains itself
    // when it cannot, and the dialog then stays open with everything typed.
    day_editor(QWidget* owner, const QString& day_text, const QStringList& lines,
               std::function<bool(const day_editor_answer&)> accept = {});

    // Shows the dialog modally; nothing when it was cancelled or closed by its frame.
    std::optional<day_editor_answer> ask();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void lay_out();
    void add_clicked();

    QLabel* add_heading_;
    QLabel* day_label_;
    QComboBox* hour_box_;
    QLabel* hour_unit_;
    QComboBox* minute_box_;
    QLabel* minute_unit_;
    QCheckBox* alarm_box_;
    QLineEdit* text_edit_;
    QPushButton* add_button_;
    QFrame* separator_;
    QLabel* delete_heading_;
    QListWidget* entry_list_;
    QPushButton* delete_button_;
    QPushButton* cancel_button_;
    std::function<bool(const day_editor_answer&)> accept_;
    // What 追加するぜ was pressed with.
    day_editor_answer typed_entry() const;
};

} // namespace davudor
