// The alarm window: a small, beeping, always-on-top window that lists the entries falling due.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace davudor {

inline constexpr QSize ALARM_WINDOW_SIZE{378, 145};

class alarm_window : public QDialog {
    Q_OBJECT
public:
    // date: the day of the announcement ("2001年 1月 24日"); lines: "9:05 meeting", one per entry.
    alarm_window(QWidget* owner, const QString& date, const QStringList& lines);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void lay_out();

    QLabel* date_label_;
    QListWidget* entry_list_;
    QPushButton* ok_button_;
};

} // namespace davudor
