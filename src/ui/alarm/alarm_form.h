// The alarm window: a small, beeping, always-on-top window that lists the entries falling due.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace davudor {

inline constexpr QSize ALARM_FORM_SIZE{378, 145};

class Talarm_form : public QDialog {
    Q_OBJECT
public:
    explicit Talarm_form(QWidget* owner);

    QLabel* data_label;
    QListWidget* alarm_list;
    QPushButton* ok_button;

    void set_announcement(const QString& date, const QStringList& lines);
    void FormResize();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace davudor
