// The main window's exchange with other calendars: export and import of iCalendar files.
#include "main_window.h"

#include "ical_exchange.h"
#include "toolkit.h"

#include <QDir>

namespace davudor {

namespace {

const QString ICAL_FILTER = QString::fromUtf8("iCalendar (*.ics *.ical *.ifb);;すべてのファイル (*)");

// What an import passes over, one clause a reason; empty when nothing.
QString skipped_text(const ical_import_plan& plan)
{
    QStringList parts;
    const auto add = [&parts](int count, const char* what) {
        if (count > 0)
            parts << QString::fromUtf8(what).arg(count);
    };
    add(plan.duplicates, "同じ予定がすでにあるもの %1 件");
    add(plan.out_of_range, "1800年から2200年の外のもの %1 件");
    add(plan.over_capacity, "予定表に入りきらないもの %1 件");
    add(plan.no_start, "開始日時のないもの %1 件");
    add(plan.unknown_zone, "わからないタイムゾーンのもの %1 件");
    add(plan.no_text, "件名のないもの %1 件");
    add(plan.unrepresentable, "schedule.txt に保存できない文字を含むもの %1 件");
    if (parts.isEmpty())
        return {};
    return QString::fromUtf8("追加しないもの: ") + parts.join(QString::fromUtf8("、"));
}

} // namespace

void main_window::export_calendar()
{
    const QString path = ask_file_to_write(this, QString::fromUtf8("iCalendar に書き出す"),
                                           QDir::home().filePath(QStringLiteral("schedule.ics")), ICAL_FILTER);
    if (path.isEmpty())
        return;
    const write_outcome written = export_ical(path, book_.entries(), book_.charset());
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
    const QString path
        = ask_file_to_read(this, QString::fromUtf8("iCalendar を読み込む"), QDir::homePath(), ICAL_FILTER);
    if (path.isEmpty())
        return;
    const QString name = QDir::toNativeSeparators(path);
    const ical_read_result read = read_ical_file(path, book_.entries(), book_.charset(), now());
    switch (read.state) {
    case ical_read_result::status::ok: break;
    case ical_read_result::status::unreadable:
        show_message(QString::fromUtf8("%1 を読み込めません。\n%2").arg(name, read.error));
        return;
    case ical_read_result::status::too_large:
        show_message(QString::fromUtf8("%1 は 32 MB を超えるため、読み込みません。").arg(name));
        return;
    case ical_read_result::status::not_utf8:
        show_message(QString::fromUtf8("%1 の文字コードが UTF-8 ではないため、読み込みません。").arg(name));
        return;
    case ical_read_result::status::not_icalendar:
        show_message(QString::fromUtf8("%1 は iCalendar のファイルではありません。").arg(name));
        return;
    case ical_read_result::status::truncated:
        show_message(QString::fromUtf8("%1 は途中で切れているため、読み込みません。").arg(name));
        return;
    }
    const ical_import_plan& plan = read.plan;
    QStringList text;
    if (plan.entries.empty()) {
        text << QString::fromUtf8("%1 には追加できる予定がありませんでした。").arg(name);
    } else {
        text << QString::fromUtf8("%1 から予定を %2 件追加します。").arg(name).arg(plan.entries.size());
    }
    if (plan.expanded > 0)
        text << QString::fromUtf8("繰り返しの予定は %1 件の予定に展開しました (1年前から2年先まで)。")
                    .arg(plan.expanded);
    if (const QString skipped = skipped_text(plan); !skipped.isEmpty())
        text << skipped;
    if (plan.entries.empty()) {
        show_message(text.join(QLatin1Char('\n')));
        return;
    }
    if (!confirm(text.join(QLatin1Char('\n')), QString::fromUtf8("追加する"), "confirm_import"))
        return;
    change_entries([&] { book_.add_entries(plan.entries, now()); });
}

} // namespace davudor
