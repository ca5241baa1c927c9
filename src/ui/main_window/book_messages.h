// What the user is told about what the book did: each result of the book turned into the
// window's words by a plain function, which tests call without a display.
#pragma once

#include "schedule_book.h"

#include <QString>

namespace davudor {

// The bulk delete's question before it deletes: how many, from which day to which, and a warning
// when entries still to come go too.
QString bulk_delete_question(const bulk_delete_plan& plan);

// The caption of the tool page's undo or redo button for the change it would take back or make
// again ("元に戻す: 3 件の削除"); the plain caption when there is none.
QString undo_caption(const entry_change* change);
QString redo_caption(const entry_change* change);

// What to say after an undo or redo that could not apply all of its change; empty when it did.
QString undo_shortfall(const undo_outcome& outcome, bool redo);

} // namespace davudor
