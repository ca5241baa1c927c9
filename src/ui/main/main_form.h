// The main window: start-up and closing, the month grid and its navigation, the memo and the
// tool page, and the window's layout.
#pragma once

#include "data/data_files.h"
#include "data/schedule_store.h"
#include "datetime/datetime.h"
#include "ui/alarm/alarm_logic.h"
#include "ui/toolkit/string_grid.h"
#include "ui/toolkit/text_draw.h"

#include <QSize>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace davudor {

inline constexpr int TIMER_INTERVAL_MS = 60000;
inline constexpr QSize DESIGN_OUTER_SIZE{620, 469};
// The smallest inner size at which no controls overlap, measured with the widest month caption.
// The window cannot be made smaller, and a size read from the settings file is not taken below it.
inline constexpr QSize MIN_WINDOW_SIZE{255, 112};

// The outer size the window opens at for a width and height read from the settings file: clamped
// between a usable minimum and the screen's available size.
QSize clamp_outer_size(QSize requested, QSize available);

class Tmain_form : public QWidget {
    Q_OBJECT
public:
    // The data files live in folder; the program passes its working directory.
    explicit Tmain_form(const QString& folder, QWidget* parent = nullptr);

    // Controls.
    QTabWidget* PageControl;
    QWidget* calen_page;
    QWidget* memo_page;
    QWidget* tool_page;
    QPlainTextEdit* Memo;
    QLabel* memo_note; // shown only when "memo.txt" could not be read
    QLabel* about;
    QPushButton* save_button;
    QPushButton* ikkatsu_del_button;
    QCheckBox* non_disp_time_chck;
    QTimer* Timer;
    string_grid* calen;
    QLabel* disp_year_month;
    QPushButton* today_button;
    QToolButton* dec_year;
    QToolButton* dec_month;
    QToolButton* inc_month;
    QToolButton* inc_year;

    // Program state.
    schedule_store store;
    data_files files;
    TDateTime disp_month = 0.0; // first day of the displayed month at 00:00
    int start_offset = 0;       // column of day 1, 0 = Sunday
    int month_days = 0;
    int alarm_index = -1;       // -1: no pending alarm
    int grid_font_height = 12;

    // Handlers and routines.
    void FormCreate();
    void init_main();
    void refresh_calendar();
    void calenDrawCell(QPainter& painter, int col, int row, const QRect& rect, cell_state state);
    void non_disp_time_chckClick();
    void today_buttonClick();
    void dec_monthClick();
    void inc_monthClick();
    void dec_yearClick();
    void inc_yearClick();
    void save_buttonClick();
    void TimerTimer();
    void calenDblClick(int col, int row);
    void ikkatsu_del_buttonClick();
    // Store changes inside the timer bracket, with their messages.
    void add_schedule(const std::string& text, std::int8_t alarm, TDateTime date_time);
    void delete_schedule(int index);
    // The timer bracket around a change of the store: stop the timer, change, recompute the
    // pending alarm when change returns true, start the timer (a fresh interval).
    void timer_bracket(const std::function<bool()>& change);
    // True when the window may close.
    bool FormCloseQuery();
    void FormResize();
    // Saves the schedule and the memo, showing what failed; 1 on success, -1 otherwise.
    int save_data();
    void write_settings();
    // The desktop session is ending or a signal asks the program to stop: save without asking.
    void save_and_quit();

    // The outer size the settings asked for (or the design size).
    QSize requested_outer_size() const { return requested_outer_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    void read_settings();
    void show_memo_load_error(const memo_load_result& memo);
    void tell_about_schedule_file(const load_report& report);
    // The memo's text as the user sees it, with "\n" between its lines.
    QString memo_text() const;
    void move_months(int months);

    QSize requested_outer_ = DESIGN_OUTER_SIZE;
    cell_text_cache cell_texts_;
    bool ending_session_ = false;
    QString schedule_kept_reason_;
    announced_entries announced_; // why "schedule.txt" is not written during this run
};

} // namespace davudor
