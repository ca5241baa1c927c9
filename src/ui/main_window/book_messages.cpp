#include "book_messages.h"

#include "datetime.h"

namespace davudor {

namespace {

QString long_date(TDateTime t)
{
    const date_parts d = decode_date(t);
    return QString::fromUtf8("%1年%2月%3日").arg(d.year).arg(d.month).arg(d.day);
}

// "予定の追加", "3 件の削除", …: the change as a button names it.
QString change_name(const entry_change& change)
{
    switch (change.what) {
    case entry_change::kind::add: return QString::fromUtf8("予定の追加");
    case entry_change::kind::remove: return QString::fromUtf8("予定の削除");
    case entry_change::kind::bulk_delete: return QString::fromUtf8("%1 件の削除").arg(change.size());
    case entry_change::kind::import: return QString::fromUtf8("%1 件の読み込み").arg(change.size());
    case entry_change::kind::put_back: return QString::fromUtf8("%1 件の復元").arg(change.size());
    }
    return {};
}

} // namespace

QString bulk_delete_question(const bulk_delete_plan& plan)
{
    QString text = QString::fromUtf8("%1から%2までの %3 件の予定を削除します。")
                       .arg(long_date(plan.first), long_date(plan.last))
                       .arg(plan.count);
    if (plan.reaches_future)
        text += QString::fromUtf8("\n指定した日は今日より後なので、これから先の予定も削除されます。");
    return text + QString::fromUtf8("\n削除してよろしいですか?");
}

QString undo_caption(const entry_change* change)
{
    const QString plain = QString::fromUtf8("元に戻す");
    return change ? plain + QString::fromUtf8(": ") + change_name(*change) : plain;
}

QString redo_caption(const entry_change* change)
{
    const QString plain = QString::fromUtf8("やり直す");
    return change ? plain + QString::fromUtf8(": ") + change_name(*change) : plain;
}

QString undo_shortfall(const undo_outcome& outcome, bool redo)
{
    if (!outcome.done || outcome.missing == 0)
        return {};
    return QString::fromUtf8("%1ましたが、そのうち %2 件は予定表に見つからないか、入りきらなかったため、そのままです。")
        .arg(redo ? QString::fromUtf8("やり直し") : QString::fromUtf8("元に戻し"))
        .arg(outcome.missing);
}

} // namespace davudor
