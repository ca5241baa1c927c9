// The main window's exchange with other calendars: export and import of iCalendar files.
#include "main_window.h"

#include "book_messages.h"
#include "ical_library.h"
#include "toolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QProgressDialog>
#include <QPushButton>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace davudor {

namespace {

const QString ICAL_FILTER = QString::fromUtf8("iCalendar (*.ics *.ical *.ifb);;すべてのファイル (*)");

// How long the window waits for a read before it shows its progress: most files are read in
// milliseconds, and a dialog that flashes past for them tells nothing. No libical call runs on
// this thread meanwhile; the wait only spares the flash.
constexpr std::chrono::milliseconds PROGRESS_DELAY{250};

// What a reading thread and the window share. The window names, under the lock, the dialog to
// close when the read is done, and takes it back before the dialog goes: a read that was
// cancelled then finds nothing to close and touches nothing of the window.
struct background_read {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    ical_read_result result;
    std::optional<QString> failure; // an exception's message, for the error display
    QDialog* waiting = nullptr;
};

// Reads the iCalendar file at path for book on a thread of its own, behind a progress dialog
// whose キャンセル abandons the read; nothing when the user cancelled. A libical call cannot be
// interrupted, so a cancelled read runs on to its end and its result is dropped.
std::optional<ical_read_result> read_in_background(QWidget* owner, decltype(&read_ical_file) read_ical_file,
                                                   const QString& path, const schedule_book& book, TDateTime now)
{
    auto shared = std::make_shared<background_read>();
    // The thread is detached: cancelling leaves it to finish alone, and quitting does not wait for
    // it. It owns copies of all it reads (the path, and the book's entries, which duplicates are
    // counted against) and otherwise uses libical (whose zone cache is never freed), the C
    // library's time functions and Qt's text conversions: no object of static storage that the
    // program's end destroys. So the process may end while it runs, and the thread ends with it.
    std::thread([shared, read_ical_file, path = QString(path.constData(), path.size()), entries = book.entries(),
                 charset = book.charset(), now] {
        ical_read_result result;
        std::optional<QString> failure;
        try {
            result = read_ical_file(path, entries, charset, now);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        const std::lock_guard<std::mutex> hold(shared->lock);
        shared->result = std::move(result);
        shared->failure = std::move(failure);
        shared->done = true;
        if (shared->waiting)
            QMetaObject::invokeMethod(shared->waiting, "accept", Qt::QueuedConnection);
        shared->finished.notify_all();
    }).detach();

    std::unique_lock<std::mutex> hold(shared->lock);
    if (!shared->finished.wait_for(hold, PROGRESS_DELAY, [&shared] { return shared->done; })) {
        hold.unlock();
        QProgressDialog progress(owner);
        progress.setObjectName(QStringLiteral("import_progress"));
        progress.setWindowTitle(application_title());
        progress.setLabelText(QString::fromUtf8("%1 を読み込んでいます…").arg(QDir::toNativeSeparators(path)));
        auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), &progress);
        cancel->setObjectName(QStringLiteral("cancel_button"));
        cancel->setAutoDefault(false);
        progress.setCancelButton(cancel);
        progress.setRange(0, 0); // no measure of how far: a busy bar
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.setWindowModality(Qt::ApplicationModal);
        hold.lock();
        const bool running = !shared->done;
        shared->waiting = running ? &progress : nullptr;
        hold.unlock();
        // The window's own timers run on meanwhile: an alarm that falls due is announced.
        const int answer = running ? progress.exec() : QDialog::Accepted;
        hold.lock();
        shared->waiting = nullptr;
        if (answer != QDialog::Accepted || !shared->done)
            return std::nullopt;
    }
    ical_read_result result = std::move(shared->result);
    const std::optional<QString> failure = std::move(shared->failure);
    hold.unlock();
    if (failure) {
        show_exception(*failure);
        return std::nullopt;
    }
    return result;
}

} // namespace

const ical_functions* main_window::ical_library()
{
    if (ical_)
        return ical_;
    QLibrary library(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(ICAL_LIBRARY_NAME));
    const auto functions = reinterpret_cast<ical_functions_fn>(library.resolve(ICAL_LIBRARY_ENTRY));
    if (!functions) {
        show_message(QString::fromUtf8("iCalendar の部品を読み込めません。\n%1").arg(library.errorString()));
        return nullptr;
    }
    ical_ = functions();
    return ical_;
}

void main_window::export_calendar()
{
    const ical_functions* ical = ical_library();
    if (!ical)
        return;
    const QString path = ask_file_to_write(this, QString::fromUtf8("iCalendar に書き出す"),
                                           QDir::home().filePath(QStringLiteral("schedule.ics")), ICAL_FILTER,
                                           QStringLiteral("ics"));
    if (path.isEmpty())
        return;
    const write_outcome written = ical->export_file(path, book_.entries(), book_.charset());
    if (!written.ok()) {
        show_message(QString::fromUtf8("%1 に書き出せません。\n%2").arg(QDir::toNativeSeparators(path), written.error));
        return;
    }
    show_message(QString::fromUtf8("%1 件の予定を %2 に書き出しました。")
                     .arg(book_.entries().schedule_count())
                     .arg(QDir::toNativeSeparators(path)));
}

void main_window::import_calendar()
{
    const ical_functions* ical = ical_library();
    if (!ical)
        return;
    const QString path
        = ask_file_to_read(this, QString::fromUtf8("iCalendar を読み込む"), QDir::homePath(), ICAL_FILTER);
    if (path.isEmpty())
        return;
    const QString name = QDir::toNativeSeparators(path);
    const std::optional<ical_read_result> done = read_in_background(this, ical->read_file, path, book_, now());
    if (!done)
        return; // cancelled: nothing is added
    if (const QString refusal = import_refusal(name, *done); !refusal.isEmpty()) {
        show_message(refusal);
        return;
    }
    const ical_import_plan& plan = done->plan;
    const QString summary = import_summary(name, plan).join(QLatin1Char('\n'));
    if (plan.entries.empty()) {
        show_message(summary);
        return;
    }
    if (!confirm(summary, QString::fromUtf8("追加する"), "confirm_import"))
        return;
    change_entries([&] { book_.add_entries(plan.entries, now()); });
}

} // namespace davudor
