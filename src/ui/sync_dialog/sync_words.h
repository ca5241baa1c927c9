// What the windows say about syncing: each result of the sync turned into the program's words by
// a plain function, which tests call without a display.
#pragma once

#include "sync_service.h"

#include <QDateTime>
#include <QString>

namespace davudor {

// What a search for calendars found, for the line under its button; the server's reason on a
// second line.
QString calendar_search_text(const calendar_search& search);
// The question before trusting a certificate that does not check.
QString certificate_question(const QString& host, const QString& fingerprint);
// The line under the tool page's buttons: how the last sync went, and when.
QString sync_status_text(const sync_outcome& outcome, const QDateTime& when);
// Before any sync: syncing on or off.
QString sync_idle_text(bool enabled);
// The questions before many entries removed on one side are removed on the other, and the
// answers' buttons: remove there too, or put back.
QString gone_there_question(int count, const QString& calendar);
QString gone_here_question(int count, const QString& calendar);
QString gone_there_remove_button();
QString gone_there_put_back_button();
QString gone_here_remove_button();
QString gone_here_put_back_button();
// "AB:CD:…" from a hex fingerprint.
QString spaced_fingerprint(const QString& hex);

} // namespace davudor
