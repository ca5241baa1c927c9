/*
 * Builds the Japanese texts for calendar searches, sync results and the questions about
 * certificates and mass removals. The functions keep no state and display nothing: each returns a
 * string, and the dialog or the main window shows it. For some failures the reason that came with
 * the result is added on a line of its own.
 */
#include "sync_words.h"

namespace davudor {

namespace {

QString with_reason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

} // namespace

// Cuts the digits into pairs, so that a long fingerprint can be compared by eye: ab12cd becomes
// AB:12:CD. A last digit without a partner is left out, so abc gives AB.
QString spaced_fingerprint(const QString& hex)
{
    QStringList pairs;
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        pairs << hex.mid(i, 2).toUpper();
    return pairs.join(QLatin1Char(':'));
}

QString calendar_search_text(const calendar_search& s)
{
    // There is no default case, so the compiler can warn when a new status has no text. A value
    // outside the list gives an empty string.
    switch (s.state) {
    case calendar_search::status::ok:
        return QString::fromUtf8("カレンダーが %1 個見つかりました。").arg(s.calendars.size());
    case calendar_search::status::not_allowed:
        return QString::fromUtf8("暗号化しない http で接続できるのは、このコンピューターの中のサーバーだけです。"
                                 "https で始まるアドレスを入力してください。");
    case calendar_search::status::network: return with_reason(QString::fromUtf8("サーバーに接続できません。"), s.reason);
    case calendar_search::status::certificate:
        return QString::fromUtf8("サーバーの証明書を確認できません。");
    case calendar_search::status::login: return QString::fromUtf8("ユーザー名かパスワードが違います。");
    case calendar_search::status::not_found:
        return QString::fromUtf8("このアドレスには予定を入れられるカレンダーが見つかりません。");
    case calendar_search::status::bad_answer:
        return with_reason(QString::fromUtf8("サーバーの応答を読めません。"), s.reason);
    }
    return {};
}

QString certificate_question(const QString& host, const QString& fingerprint)
{
    // Both values go into one arg() call, which fills them in a single pass; a percent sign in the
    // first is not taken for a place marker.
    return QString::fromUtf8("%1 の証明書は、このコンピューターの信頼する発行元のものとして確認できません。\n\n"
                             "SHA-256 指紋:\n%2\n\n"
                             "サーバーの管理者に確かめた指紋と同じなら、この証明書を信頼して接続できます。"
                             "このサーバーのこの証明書だけを信頼します。")
        .arg(host, spaced_fingerprint(fingerprint));
}

QString sync_status_text(const sync_outcome& o, const QDateTime& when)
{
    // Month, day and hour have no leading zero and the minutes have two digits, as in 3月5日 9:07.
    const QString at = when.toString(QStringLiteral("M月d日 H:mm"));
    QString what;
    switch (o.state) {
    // Success returns from inside its case. The failures only set their part of the sentence and
    // share the ending below.
    case sync_outcome::status::ok: {
        QString text = QString::fromUtf8("%1 に同期しました。受け取り: 追加 %2・削除 %3、送信: 追加 %4・削除 %5")
                           .arg(at)
                           .arg(o.added_here)
                           .arg(o.removed_here)
                           .arg(o.added_there)
                           .arg(o.removed_there);
        // At most one extra line is added, and conflicts come first: with 2 conflicts and 3 unsent
        // changes, only the conflicts are mentioned.
        if (o.conflicts > 0)
            text += QString::fromUtf8("\n両方で変わった予定 %1 件は、サーバーの内容にそろえました。").arg(o.conflicts);
        else if (o.not_sent > 0)
            text += QString::fromUtf8("\n送れなかった変更 %1 件は、次の同期でもう一度送ります。").arg(o.not_sent);
        return text;
    }
    case sync_outcome::status::not_allowed:
        what = QString::fromUtf8("暗号化しない http で接続できるのは、このコンピューターの中のサーバーだけです。");
        break;
    case sync_outcome::status::network: what = QString::fromUtf8("サーバーに接続できません。"); break;
    case sync_outcome::status::certificate: what = QString::fromUtf8("サーバーの証明書を確認できません。"); break;
    case sync_outcome::status::login: what = QString::fromUtf8("ユーザー名かパスワードが違います。"); break;
    case sync_outcome::status::not_a_calendar: what = QString::fromUtf8("設定したカレンダーがサーバーにありません。"); break;
    case sync_outcome::status::bad_answer: what = QString::fromUtf8("サーバーの応答を読めません。"); break;
    // The one failure that shows the HTTP status, since here the server did answer but refused.
    case sync_outcome::status::server:
        what = QString::fromUtf8("サーバーが要求を断りました (%1)。").arg(o.http_status);
        break;
    case sync_outcome::status::book_not_saved: what = QString::fromUtf8("受け取った予定を保存できません。"); break;
    }
    // The time and the failure are filled in together, and the reason is added after that, so
    // percent signs in the reason stay as they are.
    return with_reason(QString::fromUtf8("%1 の同期に失敗しました: %2").arg(at, what), o.reason);
}

QString gone_there_question(int count, const QString& calendar)
{
    return QString::fromUtf8("サーバーのカレンダー「%1」から、%2 件の予定が一度になくなりました。\n"
                             "この予定表からも削除しますか。それとも、サーバーに戻しますか。")
        .arg(calendar)
        .arg(count);
}

// The markers stand the other way round from gone_there_question(): %1 is the count and %2 the
// calendar, and the arg() calls follow that order.
QString gone_here_question(int count, const QString& calendar)
{
    return QString::fromUtf8("この予定表から %1 件の予定が一度に削除されました。\n"
                             "サーバーのカレンダー「%2」からも削除しますか。それとも、この予定表に戻しますか。")
        .arg(count)
        .arg(calendar);
}

// This label and the next belong to gone_there_question(). The main window takes this one as
// removal_answer::remove and the other as put_back, so the wording has to fit both the question
// and that meaning.
QString gone_there_remove_button()
{
    return QString::fromUtf8("予定表からも削除");
}

QString gone_there_put_back_button()
{
    return QString::fromUtf8("サーバーに戻す");
}

// The pair for gone_here_question(). Here removing acts on the server and putting back acts on
// this book, the reverse of the pair above.
QString gone_here_remove_button()
{
    return QString::fromUtf8("サーバーからも削除");
}

QString gone_here_put_back_button()
{
    return QString::fromUtf8("予定表に戻す");
}

// Stands in the status line while there is no result to show: at the start, and once syncing is
// switched off in the settings.
QString sync_idle_text(bool enabled)
{
    return enabled ? QString::fromUtf8("同期を待っています。") : QString::fromUtf8("同期はしていません。");
}

} // namespace davudor
