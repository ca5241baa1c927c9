// The main window's side of the data files: start-up, saving, and closing.
#include "main_window.h"

#include "outer_size.h"
#include "toolkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>

namespace davudor {

void main_window::start_up()
{
    handle([this] {
        alarm_timer_->stop();
        const std::optional<TDateTime> alarms_checked = apply_settings();
        const load_report report = book_.open(now());
        if (report.memo.ok())
            wait_with_memo(report.memo.text);
        else
            show_memo_load_error(report.memo);
        schedule_kept_reason_ = schedule_kept_reason(report);
        tell(load_messages(report));
        if (std::optional<announcement> missed = book_.missed_alarms(alarms_checked, now())) {
            // Once the main window is on screen, so the alarm window has something to stand over.
            QTimer::singleShot(0, this,
                               [this, missed = std::move(*missed)] { handle([&] { announce(missed); }); });
        } else {
            alarm_timer_->start();
        }
    });
}

std::optional<TDateTime> main_window::apply_settings()
{
    std::optional<TDateTime> alarms_checked;
    for (const settings_line& line : book_.read_settings()) {
        if (line.what == settings_line::kind::alarms_checked) {
            alarms_checked = line.alarms_checked;
        } else if (line.what == settings_line::kind::time_display) {
            hide_times_box_->setCheckState(line.time_display_state == 1 ? Qt::Checked : Qt::Unchecked);
        } else {
            // The window system chooses the position; only the size is taken.
            const QScreen* screen = QGuiApplication::primaryScreen();
            const QSize available = screen ? screen->availableGeometry().size() : QSize(1 << 15, 1 << 15);
            requested_outer_ = clamp_outer_size({line.geometry.width, line.geometry.height}, available);
        }
    }
    give_outer_size(this, requested_outer_);
    return alarms_checked;
}

void main_window::show_memo_load_error(const memo_load_result& memo)
{
    // The memo stays visible but read-only, and "memo.txt" is left as it is for this run.
    wait_with_memo(memo.text);
    memo_read_only_ = true;
    if (memo_edit_)
        memo_edit_->setReadOnly(true);
    memo_note_->setText(memo_read_only_note());
    memo_note_->show();
    tell({memo_load_message(memo)});
}

void main_window::tell(const std::vector<user_message>& messages)
{
    for (const user_message& m : messages) {
        if (m.kind == user_message::box::error)
            show_exception(m.text);
        else
            show_message(m.text);
    }
}

void main_window::tell_about_changes_on_disk(const save_result& r)
{
    if (r.memo_from_file) {
        // The memo was not edited here: what was written elsewhere is the memo now.
        wait_with_memo(*r.memo_from_file);
        if (pages_->currentWidget() == memo_page_)
            show_memo();
    }
    if (const QString note = memo_kept_note(r); !note.isEmpty()) {
        memo_note_->setText(note);
        memo_note_->show();
        lay_out();
    }
    if (const QString question = removal_question(r); !question.isEmpty()) {
        const std::vector<schedule_item> removed = r.removed_elsewhere;
        if (confirm(question, QString::fromUtf8("元に戻す"), "removed_elsewhere", QString::fromUtf8("このままにする")))
            change_entries([&] { book_.put_back(removed, now()); });
    }
    if (const QString question = memo_removal_question(r); !question.isEmpty()) {
        const QString before = *r.memo_before;
        if (confirm(question, QString::fromUtf8("元に戻す"), "memo_removed_elsewhere", QString::fromUtf8("このままにする"))) {
            wait_with_memo(before);
            if (pages_->currentWidget() == memo_page_)
                show_memo();
            save();
        }
    }
}

void main_window::wait_with_memo(const QString& text)
{
    memo_waiting_ = text;
}

void main_window::build_memo_editor()
{
    memo_edit_ = new QPlainTextEdit(memo_page_);
    memo_edit_->setObjectName(QStringLiteral("memo_edit"));
    memo_edit_->setAccessibleName(QString::fromUtf8("メモ"));
    memo_edit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo_edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_edit_->setReadOnly(memo_read_only_);
    // Text put into the editor by anything else than show_memo replaces the memo waiting.
    connect(memo_edit_->document(), &QTextDocument::contentsChanged, this, [this] { memo_waiting_.reset(); });
    // Tab reaches it where it would have, had it been built with the window: after the grid, so
    // on its page after the tabs and before 時刻非表示.
    QWidget::setTabOrder(month_grid_, memo_edit_);
    lay_out();
    memo_edit_->show();
}

void main_window::show_memo()
{
    if (!memo_edit_)
        build_memo_editor();
    if (!memo_waiting_)
        return;
    const QString text = std::move(*memo_waiting_);
    memo_waiting_.reset();
    memo_edit_->setPlainText(text);
}

QString main_window::memo_text() const
{
    if (memo_waiting_)
        return *memo_waiting_;
    if (!memo_edit_)
        return {};
    // The document's own characters: the plain-text export would turn a no-break space into a
    // blank and a line separator into a line break. Only the breaks between paragraphs are lines.
    QString text = memo_edit_->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

bool main_window::save()
{
    save_retry_timer_->stop();
    const save_result r = book_.save(memo_text(), now());
    if (r.waiting)
        save_retry_timer_->start(static_cast<int>(r.retry_after.count()));
    tell(save_messages(r, schedule_kept_reason_));
    tell_about_changes_on_disk(r);
    return r.ok();
}

namespace {

QString still_being_written(const QStringList& files)
{
    return QString::fromUtf8("ほかのプログラムが %1 を書き込み終えないため、保存できませんでした")
        .arg(files.join(QString::fromUtf8("、")));
}

} // namespace

save_result main_window::save_before_leaving()
{
    save_retry_timer_->stop();
    // No alarm window opens over a closing one while it waits.
    const bool alarms_on = alarm_timer_->isActive();
    alarm_timer_->stop();
    const auto restart = qScopeGuard([&] {
        if (alarms_on && !ending_session_)
            alarm_timer_->start();
    });
    QDeadlineTimer deadline(CLOSE_WAIT_MS);
    save_result r = book_.save(memo_text(), now());
    while (r.waiting && !deadline.hasExpired()) {
        // The window keeps drawing meanwhile, but takes no input.
        QEventLoop pause;
        QTimer::singleShot(std::min<qint64>(r.retry_after.count(), deadline.remainingTime()), &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
        save_result next = book_.save(memo_text(), now());
        next.carry_over(r); // what an earlier round found is told too
        r = std::move(next);
    }
    if (r.waiting) {
        const QString why = still_being_written(r.waiting_for);
        if (r.waiting_for.contains(QString::fromLatin1(SCHEDULE_FILE))
            && r.schedule == save_result::schedule_failure::none) {
            r.schedule = save_result::schedule_failure::not_written;
            r.schedule_error = why;
        }
        if (r.waiting_for.contains(QString::fromLatin1(MEMO_FILE)) && !r.memo_failed) {
            r.memo_failed = true;
            r.memo_error = why;
        }
    }
    return r;
}

void main_window::write_settings()
{
    const QRect outer = frameGeometry();
    // The box's state as the file keeps it: 0 unchecked, 1 checked, 2 grayed.
    const int state = hide_times_box_->checkState() == Qt::Checked ? 1
        : hide_times_box_->checkState() == Qt::PartiallyChecked    ? 2
                                                                   : 0;
    book_.write_settings({outer.left(), outer.top(), outer.width(), outer.height()}, state);
}

bool main_window::may_close()
{
    save_result r = save_before_leaving();
    tell(save_messages(r, schedule_kept_reason_));
    tell_about_changes_on_disk(r);
    // Entries or a memo put back from there are saved before the window goes, too.
    for (int round = 0; round < 3 && save_retry_timer_->isActive(); ++round) {
        r = save_before_leaving();
        tell(save_messages(r, schedule_kept_reason_));
        tell_about_changes_on_disk(r);
    }
    write_settings();
    return r.ok() || confirm_quit_without_saving();
}

void main_window::save_and_quit()
{
    if (ending_session_)
        return;
    ending_session_ = true;
    alarm_timer_->stop();
    // No window can tell the user now: what failed goes to standard error.
    const save_result r = save_before_leaving();
    auto tell = [](const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); };
    if (r.schedule == save_result::schedule_failure::not_written)
        tell(QString::fromUtf8("schedule.txt を保存できません: ") + r.schedule_error);
    else if (r.schedule == save_result::schedule_failure::kept_as_is)
        tell(QString::fromUtf8("schedule.txt を保存していません: ") + schedule_kept_reason_);
    if (r.memo_failed)
        tell(QString::fromUtf8("memo.txt を保存できません: ") + r.memo_error);
    if (!r.removed_elsewhere.empty())
        tell(QString::fromUtf8("ほかのプログラムが schedule.txt から %1 件の予定を消しました。前のファイルは %2 にあります")
                 .arg(r.removed_elsewhere.size())
                 .arg(r.removal_backup_name));
    if (r.memo_before)
        tell(QString::fromUtf8("ほかのプログラムが memo.txt を短くしました。前のメモは %1 にあります")
                 .arg(r.memo_removal_backup_name));
    write_settings();
    QCoreApplication::exit(0);
}

void main_window::closeEvent(QCloseEvent* event)
{
    // Through the one handler wrapper, as every handler: a conversion error is shown, and the
    // window stays open so that nothing is lost.
    bool may = ending_session_;
    if (!may)
        handle([&] { may = may_close(); });
    if (may)
        event->accept();
    else
        event->ignore();
}

} // namespace davudor
