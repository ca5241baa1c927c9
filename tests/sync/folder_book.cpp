/*
 * Lets the sync read and change a schedule book, using one fixed time for opening, taking and
 * saving.
 */
#include "folder_book.h"

using namespace davudor;

folder_book::folder_book(const QString& folder, TDateTime at)
    : book(folder)
    , now(at)
{
    book.open(now);
}

std::vector<schedule_item> folder_book::entries() const
{
    std::vector<schedule_item> all;
    // These are copies, so a later take() leaves the list unchanged.
    for (int i = 0; i < book.entries().schedule_count(); ++i)
        all.push_back(book.entries()[i]);
    return all;
}

bool folder_book::take(const std::vector<schedule_item>& add, const std::vector<schedule_item>& remove)
{
    book.take_from_elsewhere(add, remove, now);
    return book.save(QString(), now).ok();
}
