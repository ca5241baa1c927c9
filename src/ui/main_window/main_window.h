// The main window: start-up and closing, the month grid and its navigation, the memo and the
// tool page, and the window's layout. It keeps the schedule book private, forwards what the user
// does to it and redraws when the book says something changed.
#pragma once

#include "alarm_sound.h"
#include "book_messages.h"
#include "desktop_notifier.h"
#include "schedule_book.h"
#include "string_grid.h"
#include "sync_service.h"
#include "sync_settings.h"
#include "text_draw.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace davudor {

struct ical_functions;

inline constexpr int ALARM_CHECK_INTERVAL_MS = 60000;
// How long closing waits for another program to finish writing a data file.
inline constexpr int CLOSE_WAIT_MS = 10000;
// A sync runs this long after a change of the book, and again at this period.
inline constexpr int SYNC_DELAY_MS = 3000;
inline constexpr int SYNC_PERIOD_MS = 5 * 60 * 1000;
inline constexpr QSize DESIGN_OUTER_SIZE{620, 469};
// The smallest inner size at which no controls overlap, measured with the widest month caption.
// The window cannot be made smaller, and a size read from the settings file is not taken below it.
inline constexpr QSize MIN_WINDOW_SIZE{255, 112};

// The outer size the window opens at for a width and height read from the settings file: clamped
// between the minimum and the screen's available size.
QSize clamp_outer_size(QSize requested, QSize available);

class main_window : public QWidget {
    Q_OBJECT
public:
    // The data files live in folder; the program passes its working directory.
    explicit main_window(const QString& folder, QWidget* parent = nullptr);
    ~main_window() override;

    // The book as it stands, to read.
    const schedule_book& book() const { return book_; }

    // One alarm check, as the minute timer runs it.
    void check_alarm();
    // The desktop session is ending or a signal asks the program to stop: save without asking.
    void save_and_quit();
    // Another start in this folder asked for the window: out of the task bar and to the front.
    void bring_to_front();

signals:
    // The window has been drawn for the first time: what a start can leave until then follows.
    void first_drawn();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    void start_up();
    // Applies the window's settings; the time up to which the alarms were checked last run.
    std::optional<TDateTime> apply_settings();
    // Shows the alarm window (and a desktop notification and the alarm sound) until it is closed.
    void announce(const announcement& due);
    void show_memo_load_error(const memo_load_result& memo);
    // Shows each message in its box, in order.
    void tell(const std::vector<user_message>& messages);
    // What a save found changed on disk that changes the window: the memo taken from the file or
    // kept beside it, and entries or a memo removed elsewhere offered back.
    void tell_about_changes_on_disk(const save_result& r);
    void show_book(); // redraws the caption, the cells and the undo buttons from the book
    // Runs a handler's body as run_handler does; a month that could not be filled meanwhile is
    // said in the same error display.
    void handle(const std::function<void()>& body);
    void paint_cell(QPainter& painter, int col, int row, const QRectF& area, cell_state state);
    // What a screen reader says for a cell of the grid.
    QString cell_name(int col, int row) const;
    // Frames today's cell when the month on show holds it; the minute timer calls it too, so the
    // frame moves at midnight.
    void mark_today();
    // Puts the grid's current cell on a day of the month on show, or today's with the focus.
    void focus_day(int day);
    void focus_today();
    // The grid's keys for the month: PageUp and PageDown a month, with Ctrl a year, Home the
    // current month. True when the key was one of them.
    bool month_key(const QKeyEvent& key);
    void lay_out();

    // Handlers.
    void open_day(int col, int row);
    void open_bulk_delete();
    void export_calendar();
    void import_calendar();
    void show_current_month();
    void move_months(int months);
    // As move_months, keeping the current cell on the same day number (the month's last day when
    // it has fewer).
    void move_months_keeping_day(int months);
    void hide_times_toggled();
    void undo_change();
    void redo_change();
    void replay_change(bool redo);

    // Every change of the entries: the alarm timer stops around it (starting again begins a fresh
    // minute), the book recomputes the pending alarm and its cells, the window redraws, and the
    // data files are saved; the timer runs again and the save is made also when the month on show
    // cannot be filled.
    void change_entries(const std::function<void()>& change);
    // Saves the schedule and the memo, showing what failed; false when something was not saved.
    // A file another program is still writing is saved later, by the retry timer.
    bool save();
    // Before the program ends: saves, waiting up to CLOSE_WAIT for a file another program is
    // still writing, and tells nothing; a file still being written then counts as not written.
    save_result save_before_leaving();

    void write_settings();

    // The iCalendar library, loaded the first time the user exports or imports; nothing, after
    // telling the user, when it cannot be.
    const ical_functions* ical_library();

    // The sync with a calendar server.
    class window_book_side;
    void build_sync_controls();
    void after_first_drawing();
    // A change of the entries made here: a sync follows a few seconds later.
    void entries_changed_here();
    // The sync library, loaded the first time; nothing when it cannot be.
    sync_service* sync_library();
    void open_sync_settings();
    // asked: the user pressed 今すぐ同期 or saved the settings.
    void start_sync(bool asked);
    // Asks for the password of the account, for this run; false when it was not given.
    bool ask_sync_password(bool asked);
    // After a sync that held many removals: which way to make the two sides equal again.
    void ask_about_removals(const sync_outcome& outcome);
    void stop_sync();
    // True when the window may close.
    bool may_close();
    // The memo's text as the user sees it, with "\n" between its lines.
    QString memo_text() const;
    // The memo as read waits until its page is first shown: putting 100 KB into the editor would
    // cost a start several milliseconds before the window is drawn. The editor itself is built
    // then too.
    void wait_with_memo(const QString& text);
    void build_memo_editor();
    void show_memo();

    schedule_book book_;
    desktop_notifier notifier_;
    alarm_sound alarm_sound_;

    QTabWidget* pages_;
    QWidget* calendar_page_;
    QWidget* memo_page_;
    QWidget* tool_page_;
    QPlainTextEdit* memo_edit_ = nullptr; // built when the memo page is first shown
    bool memo_read_only_ = false;
    QLabel* memo_note_; // shown only when "memo.txt" could not be read
    QLabel* about_label_;
    QPushButton* save_button_;
    QPushButton* bulk_delete_button_;
    QPushButton* export_button_;
    QPushButton* import_button_;
    QPushButton* undo_button_;
    QPushButton* redo_button_;
    QCheckBox* hide_times_box_;
    QTimer* alarm_timer_;
    QTimer* save_retry_timer_; // a save waiting for another program to finish writing a file
    string_grid* month_grid_;
    QLabel* month_caption_;
    QPushButton* this_month_button_;
    QToolButton* previous_year_button_;
    QToolButton* previous_month_button_;
    QToolButton* next_month_button_;
    QToolButton* next_year_button_;

    QString folder_;
    QPushButton* sync_settings_button_;
    QPushButton* sync_now_button_;
    QLabel* sync_status_;
    QTimer* sync_delay_timer_;
    QTimer* sync_period_timer_;
    sync_settings sync_settings_;
    QString sync_password_; // in memory only
    bool sync_password_known_ = false;
    bool sync_password_lookup_ = false; // a read from the secret store is out
    const ical_functions* ical_ = nullptr;
    sync_service* sync_service_ = nullptr;
    bool sync_load_failed_ = false;
    QString sync_load_error_;
    std::shared_ptr<window_book_side> sync_book_; // shared: its type is complete only where the sync is
    bool sync_running_ = false;
    bool sync_again_ = false;
    removal_answer next_gone_there_ = removal_answer::ask; // for the next sync only
    removal_answer next_gone_here_ = removal_answer::ask;
    bool first_drawn_ = false;

    QSize requested_outer_ = DESIGN_OUTER_SIZE;
    TDateTime today_ = 0.0; // 00:00 of the day framed in the grid
    cell_text_cache cell_texts_;
    bool ending_session_ = false;
    QString schedule_kept_reason_; // why "schedule.txt" is not written during this run
    std::optional<QString> memo_waiting_;
};

} // namespace davudor
