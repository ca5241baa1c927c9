// The book of a data folder as the sync sees it, for the sync's tests, its one-shot driver and
// its benchmark: what the calendar brings is taken as a change from elsewhere and saved at once.
#pragma once

#include "schedule_book.h"
#include "sync_service.h"

struct folder_book : davudor::book_side {
    folder_book(const QString& folder, davudor::TDateTime now);
    std::vector<davudor::schedule_item> entries() const override;
    davudor::text_charset charset() const override { return book.charset(); }
    bool take(const std::vector<davudor::schedule_item>& add, const std::vector<davudor::schedule_item>& remove) override;

    davudor::schedule_book book;
    davudor::TDateTime now;
};
