// The main window's sync with a calendar server: the settings dialog, the status line, and when
// to sync (once the window is first drawn, a few seconds after each change, every five minutes,
// and on 今すぐ同期). The sync library is loaded the first time it is needed, after the first
// drawing; everything it does is asynchronous.
#include "main_window.h"

#include "run_handler.h"
#include "sync_dialog.h"
#include "sync_words.h"
#include "toolkit.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLibrary>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace davudor {

// The book as the sync sees it: what the calendar brings is taken as a change from elsewhere
// (never on the undo stack) and saved at once, as every change is.
class main_window::window_book_side : public book_side {
public:
    explicit window_book_side(main_window& window)
        : window_(window)
    {
    }
    // The items are copied by index into a vector of their own, so the sync works from a list
    // taken at one moment and not from a reference into the store. An empty store gives an empty
    // vector.
    std::vector<schedule_item> entries() const override
    {
        const schedule_store& store = window_.book_.entries();
        std::vector<schedule_item> all;
        all.reserve(static_cast<std::size_t>(store.schedule_count()));
        for (int i = 0; i < store.schedule_count(); ++i)
            all.push_back(store[i]);
        return all;
    }
    text_charset charset() const override { return window_.book_.charset(); }
    // Applies the additions and removals first and saves after, so the file written already holds
    // them. The result is that of save(); a failed save does not take the change back out of the
    // book in memory.
    bool take(const std::vector<schedule_item>& add, const std::vector<schedule_item>& remove) override
    {
        bool saved = false;
        // With the timer stopped, no alarm tick can come between the change and the end of the
        // save, even if something in there runs an event loop.
        window_.alarm_timer_->stop();
        window_.book_.take_from_elsewhere(add, remove, now());
        saved = window_.save();
        // Started again whether or not the save succeeded, as alarms must go on in either case.
        // start() begins a full interval from here.
        window_.alarm_timer_->start();
        return saved;
    }

private:
    // Not owned: the window has to outlive this object, which goes through it at each call.
    main_window& window_;
};

// Creates the controls and both timers but starts no timer and loads no library; that waits for
// after_first_drawing(). The other sync methods use these pointers without a null check, so this
// has to run before them.
void main_window::build_sync_controls()
{
    sync_settings_button_ = new QPushButton(QString::fromUtf8("同期の設定…"), tool_page_);
    sync_settings_button_->setObjectName(QStringLiteral("sync_settings_button"));
    sync_settings_button_->setGeometry(8, 240, 173, 25);
    sync_now_button_ = new QPushButton(QString::fromUtf8("今すぐ同期"), tool_page_);
    sync_now_button_->setObjectName(QStringLiteral("sync_now_button"));
    sync_now_button_->setGeometry(8, 276, 173, 25);
    sync_status_ = new QLabel(tool_page_);
    sync_status_->setObjectName(QStringLiteral("sync_status"));
    sync_status_->setWordWrap(true);
    sync_status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sync_status_->setGeometry(8, 308, 400, 44);
    sync_status_->setAccessibleName(QString::fromUtf8("同期の状態"));

    sync_delay_timer_ = new QTimer(this);
    sync_delay_timer_->setObjectName(QStringLiteral("sync_delay_timer"));
    sync_delay_timer_->setSingleShot(true);
    sync_delay_timer_->setInterval(SYNC_DELAY_MS);
    sync_period_timer_ = new QTimer(this);
    sync_period_timer_->setObjectName(QStringLiteral("sync_period_timer"));
    sync_period_timer_->setInterval(SYNC_PERIOD_MS);

    connect(sync_settings_button_, &QPushButton::clicked, this, [this] { handle([this] { open_sync_settings(); }); });
    connect(sync_now_button_, &QPushButton::clicked, this, [this] { handle([this] { start_sync(true); }); });
    // The timers pass false and the buttons true. The flag ends up in ask_sync_password(), where a
    // sync from a timer must not put a prompt over an open dialog.
    connect(sync_delay_timer_, &QTimer::timeout, this, [this] { handle([this] { start_sync(false); }); });
    connect(sync_period_timer_, &QTimer::timeout, this, [this] { handle([this] { start_sync(false); }); });

    sync_settings_ = read_sync_settings(folder_);
    sync_status_->setText(sync_idle_text(sync_settings_.enabled));
    sync_now_button_->setEnabled(sync_settings_.enabled);
}

// Does nothing while syncing is off, so the library is not loaded for it either. When syncing is
// switched on later, open_sync_settings() starts the period timer itself.
void main_window::after_first_drawing()
{
    if (!sync_settings_.enabled)
        return;
    sync_period_timer_->start();
    start_sync(false);
}

void main_window::entries_changed_here()
{
    // start() on a running timer begins its interval again, so a burst of changes leads to one
    // sync, SYNC_DELAY_MS after the last of them.
    if (sync_settings_.enabled)
        sync_delay_timer_->start();
}

// Loads the library on the first call and returns the kept service after that. A failed load is
// remembered too, so later calls return null without another attempt; callers have to check for
// null.
sync_service* main_window::sync_library()
{
    if (sync_service_ || sync_load_failed_)
        return sync_service_;
    // Looked for beside the executable by its full path. The QLibrary object is local, but
    // destroying it does not unload the library, so the service's code stays in memory after this
    // function returns.
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/libdavudor-sync.so"));
    // resolve() loads the library if needed and gives null both when loading fails and when the
    // entry is missing, so one check covers both.
    const auto make = reinterpret_cast<make_sync_service_fn>(library.resolve(SYNC_LIBRARY_ENTRY));
    if (!make) {
        sync_load_failed_ = true;
        sync_load_error_ = library.errorString();
        return nullptr;
    }
    sync_service_ = make(this);
    return sync_service_;
}

void main_window::open_sync_settings()
{
    // Without the library the finder stays empty; the dialog still opens, so the other settings
    // can be changed.
    sync_service* service = sync_library();
    sync_dialog::finder find;
    if (service)
        find = [service](const QUrl& address, const QString& user, const QString& password, const QString& trusted,
                         std::function<void(const calendar_search&)> done) {
            service->find_calendars(address, user, password, trusted, std::move(done));
        };
    sync_dialog dialog(this, sync_settings_, sync_password_, find);
    const std::optional<sync_dialog_answer> answer = dialog.ask();
    if (!answer)
        return;
    // Compared before the next line overwrites the old settings, which are needed to tell whether
    // the calendar is another one.
    const bool calendar_changed = answer->settings.calendar != sync_settings_.calendar;
    sync_settings_ = answer->settings;
    sync_password_ = answer->password;
    sync_password_known_ = true;
    // Into the secret store when the desktop has one; in memory for this run in any case.
    if (service && !sync_password_.isEmpty())
        service->store_password(password_key(sync_settings_.user, sync_settings_.calendar), sync_password_, [](bool) {});
    // A failed write is only reported. The new settings are already in memory and apply for this
    // run, so the code goes on.
    const write_outcome written = write_sync_settings(folder_, sync_settings_);
    if (written.state != write_outcome::status::ok)
        show_message(QString::fromUtf8("同期の設定を保存できません。この設定は次に起動するまでのものになります。\n%1\n%2")
                         .arg(QDir::toNativeSeparators(sync_settings_path(folder_)), written.error));
    sync_now_button_->setEnabled(sync_settings_.enabled);
    // Both timers stop, so a countdown begun by an earlier change no longer fires. A sync already
    // under way is left to finish.
    if (!sync_settings_.enabled) {
        sync_period_timer_->stop();
        sync_delay_timer_->stop();
        sync_status_->setText(sync_idle_text(false));
        return;
    }
    sync_period_timer_->start();
    // With the same calendar, a sync already running is enough. With another calendar start_sync()
    // is called even then, and marks that one more run is wanted.
    if (calendar_changed || !sync_running_)
        start_sync(true);
}

// Starts a sync, or notes or prepares one when it cannot start yet. It may return with nothing
// begun, and when the password is not known it only starts the lookup, whose callback calls it
// again. The asked flag matters only for the password prompt.
void main_window::start_sync(bool asked)
{
    if (!sync_settings_.enabled || ending_session_)
        return;
    // One sync runs at a time. Requests during a run collapse into a flag: three of them lead to
    // one further sync, not three.
    if (sync_running_) {
        sync_again_ = true;
        return;
    }
    sync_service* service = sync_library();
    if (!service) {
        sync_status_->setText(QString::fromUtf8("同期の部品を読み込めません。\n") + sync_load_error_);
        return;
    }
    if (!sync_password_known_) {
        // From the desktop's secret store; without one, asked once and kept in memory for the run.
        if (sync_password_lookup_)
            return;
        // Until the store has answered, further calls return at the check above, so there is one
        // lookup at a time. The callback clears the flag first.
        sync_password_lookup_ = true;
        service->read_password(password_key(sync_settings_.user, sync_settings_.calendar),
                               [this, asked](std::optional<QString> stored) {
                                   sync_password_lookup_ = false;
                                   handle([&] {
                                       // A stored password is taken as it is. Without one the user
                                       // is asked, and a prompt that is refused or not shown ends
                                       // this attempt.
                                       if (stored) {
                                           sync_password_ = *stored;
                                           sync_password_known_ = true;
                                       } else if (!ask_sync_password(asked)) {
                                           return;
                                       }
                                       // Goes through all the checks from the top, since syncing
                                       // may have been switched off in the meantime. The password
                                       // is known now, so this block is passed.
                                       start_sync(asked);
                                   });
                               });
        return;
    }
    sync_account account;
    account.calendar = sync_settings_.calendar;
    account.user = sync_settings_.user;
    account.password = sync_password_;
    // The certificate the user accepted is sent along only for the host it was accepted for. If it
    // was accepted for one host and the calendar is on another, an empty string goes instead.
    account.trusted_certificate
        = sync_settings_.trusted_host == sync_settings_.calendar.host() ? sync_settings_.trusted_certificate : QString();
    account.data_folder = folder_;
    // Each answer is good for one run: exchange() hands it over and puts ask back, so a remove
    // given for these entries cannot apply to a later mass removal.
    account.gone_there = std::exchange(next_gone_there_, removal_answer::ask);
    account.gone_here = std::exchange(next_gone_here_, removal_answer::ask);
    // Kept in a member because the sync goes on after this function has returned and still needs
    // the book side.
    if (!sync_book_)
        sync_book_ = std::make_shared<window_book_side>(*this);
    // Set before the call. If sync() reported its outcome at once, setting the flag afterwards
    // would leave it true with no sync running, and no other could start.
    sync_running_ = true;
    sync_now_button_->setEnabled(false);
    sync_status_->setText(QString::fromUtf8("同期しています…"));
    service->sync(
        account, *sync_book_, now(),
        [this](int answered, int total) {
            // Small syncs keep the plain text: a total of 20 shows no numbers, a total of 21 shows
            // for example 5 / 21.
            if (total > 20)
                sync_status_->setText(QString::fromUtf8("同期しています… %1 / %2").arg(answered).arg(total));
        },
        [this](const sync_outcome& outcome) {
            sync_running_ = false;
            // Follows the settings as they are now, since syncing may have been switched off
            // during the run.
            sync_now_button_->setEnabled(sync_settings_.enabled);
            sync_status_->setText(sync_status_text(outcome, QDateTime::currentDateTime()));
            if (outcome.state == sync_outcome::status::login)
                sync_password_known_ = false; // asked again at the next sync
            // The questions are opened from the event loop and not inside the library's callback.
            // The outcome is copied for them, as the reference need not outlive this call.
            if (outcome.held_gone_there > 0 || outcome.held_gone_here > 0) {
                // Asked once the sync has ended; unanswered (a dialog is open), the next sync
                // holds them again and asks then.
                QTimer::singleShot(0, this, [this, outcome] { handle([&] { ask_about_removals(outcome); }); });
                return;
            }
            // Goes through the delay timer instead of starting at once, so changes still being
            // made join the same sync.
            if (sync_again_) {
                sync_again_ = false;
                sync_delay_timer_->start();
            }
        });
}

// Asks one question for each direction that has held removals, so both may come up in a row. An
// answer covers all held entries of its direction; false from confirm() means put_back, which
// keeps the entries.
void main_window::ask_about_removals(const sync_outcome& outcome)
{
    if (QApplication::activeModalWidget() || ending_session_)
        return;
    const QString calendar = sync_settings_.calendar_name;
    if (outcome.held_gone_there > 0)
        next_gone_there_ = confirm(gone_there_question(outcome.held_gone_there, calendar), gone_there_remove_button(),
                                   "sync_gone_there", gone_there_put_back_button())
            ? removal_answer::remove
            : removal_answer::put_back;
    if (outcome.held_gone_here > 0)
        next_gone_here_ = confirm(gone_here_question(outcome.held_gone_here, calendar), gone_here_remove_button(),
                                  "sync_gone_here", gone_here_put_back_button())
            ? removal_answer::remove
            : removal_answer::put_back;
    // Nothing is removed or restored here. The answers wait in the two members until this sync
    // puts them into its account.
    start_sync(true);
}

// Returns true once a password is in memory, and false when the prompt is cancelled or when a sync
// from a timer meets an open dialog.
bool main_window::ask_sync_password(bool asked)
{
    if (!asked && QApplication::activeModalWidget())
        return false;
    // Tells a cancelled prompt from an empty password confirmed with OK, which getText() alone
    // cannot, as both give an empty string.
    bool ok = false;
    const QString password = QInputDialog::getText(
        this, QString::fromUtf8("同期のパスワード"),
        QString::fromUtf8("%1 の %2 のパスワードを入力してください。").arg(sync_settings_.calendar.host(), sync_settings_.user),
        QLineEdit::Password, QString(), &ok);
    if (!ok)
        return false;
    sync_password_ = password;
    sync_password_known_ = true;
    if (sync_service_)
        sync_service_->store_password(password_key(sync_settings_.user, sync_settings_.calendar), password, [](bool) {});
    return true;
}

// Clears the running flag itself and does not wait for an outcome callback to do so.
void main_window::stop_sync()
{
    if (sync_service_)
        sync_service_->stop();
    sync_running_ = false;
}

} // namespace davudor
