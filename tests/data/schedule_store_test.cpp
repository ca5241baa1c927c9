#include "schedule_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace davudor;

namespace {

std::vector<std::string> texts(const schedule_store& s)
{
    std::vector<std::string> out;
    for (int i = 0; i < s.schedule_count(); ++i)
        out.push_back(s[i].text);
    return out;
}

void fill_to_capacity(schedule_store& s)
{
    for (int i = 0; i < MAX_SCHEDULE; ++i)
        s.append(1000.0 + i, 0, "x");
}

using texts_t = std::vector<std::string>;

} // namespace

// A new entry goes after every entry with the same time, and before later ones.
TEST(ScheduleStore, InsertKeepsTimeOrderAndGoesAfterEqualTimes)
{
    schedule_store s;
    EXPECT_EQ(s.insert("noon-a", 1, 10.5), insert_result::done);
    EXPECT_EQ(s.insert("morning", 0, 10.25), insert_result::done);
    EXPECT_EQ(s.insert("noon-b", 0, 10.5), insert_result::done);
    EXPECT_EQ(s.insert("evening", 0, 10.75), insert_result::done);
    EXPECT_EQ(s.insert("noon-c", 1, 10.5), insert_result::done);
    EXPECT_EQ(s.insert("first", 0, 1.0), insert_result::done);
    EXPECT_EQ(texts(s), (texts_t{"first", "morning", "noon-a", "noon-b", "noon-c", "evening"}));
    EXPECT_EQ(s.schedule_count(), 6);
    EXPECT_EQ(s[4].alarm, 1);
}

// A full store says full before looking at the text; an empty text says no text; neither changes anything.
TEST(ScheduleStore, InsertRefusals)
{
    schedule_store s;
    EXPECT_EQ(s.insert("", 1, 5.0), insert_result::no_text);
    EXPECT_EQ(s.schedule_count(), 0);

    fill_to_capacity(s);
    EXPECT_EQ(s.schedule_count(), MAX_SCHEDULE);
    EXPECT_EQ(s.insert("", 1, 5.0), insert_result::full);
    EXPECT_EQ(s.insert("late", 1, 5.0), insert_result::full);
    EXPECT_EQ(s.schedule_count(), MAX_SCHEDULE);
    EXPECT_EQ(s[0].date_time, 1000.0);
    EXPECT_EQ(s[MAX_SCHEDULE - 1].date_time, 1000.0 + MAX_SCHEDULE - 1);
    s.append(1.0, 0, "beyond"); // the loader never overfills
    EXPECT_EQ(s.schedule_count(), MAX_SCHEDULE);
}

// remove_at closes the gap and removes exactly the entry at the index.
TEST(ScheduleStore, RemoveAt)
{
    schedule_store s;
    for (const char* t : {"a", "b", "c", "d"})
        s.insert(t, 0, 3.0);
    EXPECT_FALSE(s.removed_since_clear());
    s.remove_at(1);
    EXPECT_EQ(texts(s), (texts_t{"a", "c", "d"}));
    s.remove_at(2);
    EXPECT_EQ(texts(s), (texts_t{"a", "c"}));
    s.remove_at(0);
    s.remove_at(0);
    EXPECT_EQ(s.schedule_count(), 0);
    EXPECT_TRUE(s.removed_since_clear());
    s.clear();
    EXPECT_FALSE(s.removed_since_clear());
}

// remove_before removes the entries strictly before the cutoff.
TEST(ScheduleStore, RemoveBefore)
{
    struct row {
        const char* name;
        double cutoff;
        int removed;
        texts_t left;
    };
    const row rows[] = {
        {"before the first", 0.5, 0, {"a", "b1", "b2", "c"}},
        {"at the first", 1.0, 0, {"a", "b1", "b2", "c"}},
        {"between", 1.5, 1, {"b1", "b2", "c"}},
        {"at equal times keeps both", 2.0, 1, {"b1", "b2", "c"}},
        {"after equal times", 2.5, 3, {"c"}},
        {"after the last", 9.0, 4, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        schedule_store s;
        s.insert("a", 0, 1.0);
        s.insert("b1", 0, 2.0);
        s.insert("b2", 0, 2.0);
        s.insert("c", 0, 3.0);
        EXPECT_EQ(s.remove_before(r.cutoff), r.removed);
        EXPECT_EQ(texts(s), r.left);
        EXPECT_EQ(s.removed_since_clear(), r.removed > 0);
    }
}

// first_at_or_after finds the first entry at or after t, or the count.
TEST(ScheduleStore, FirstAtOrAfter)
{
    schedule_store s;
    EXPECT_EQ(s.first_at_or_after(0.0), 0);
    s.insert("a", 0, 1.0);
    s.insert("b", 0, 2.0);
    s.insert("c", 0, 2.0);
    s.insert("d", 0, -3.0);
    EXPECT_EQ(s.first_at_or_after(-10.0), 0);
    EXPECT_EQ(s.first_at_or_after(-3.0), 0);
    EXPECT_EQ(s.first_at_or_after(0.0), 1);
    EXPECT_EQ(s.first_at_or_after(2.0), 2);
    EXPECT_EQ(s.first_at_or_after(2.0000001), 4);
}

// Slots freed by removals and clear are back in their start-up state, and reused cleanly.
TEST(ScheduleStore, FreedSlotsHoldNothing)
{
    schedule_store s;
    s.insert("a long text that does not fit in a small string buffer", 1, 1.0);
    s.insert("b", 1, 2.0);
    s.remove_before(3.0);
    s.append(5.0, 0, "new");
    EXPECT_EQ(s.schedule_count(), 1);
    EXPECT_EQ(s[0].text, "new");
    EXPECT_EQ(s[0].alarm, 0);
    s.clear();
    s.append(6.0, 2, "again");
    EXPECT_EQ(s[0].alarm, 2);
    s.release_all();
    EXPECT_EQ(s[0].text, "");
}

// The loader's sort puts entries in time order and keeps the file order of equal times.
TEST(ScheduleStore, SortIsStable)
{
    schedule_store s;
    s.append(3.0, 0, "c");
    s.append(1.0, 0, "a1");
    s.append(2.0, 0, "b");
    s.append(1.0, 0, "a2");
    s.sort_by_time();
    EXPECT_EQ(texts(s), (texts_t{"a1", "a2", "b", "c"}));
}

// Entries copied out of a store, and stores copied from it, keep their texts after the store is
// cleared or gone; a store moved from is empty, and what it takes next leaves the other's texts
// alone. (The sanitizer build stops at a text that looks into freed bytes.)
TEST(ScheduleStore, CopiesOutliveTheStore)
{
    std::vector<schedule_item> copied;
    schedule_store copy;
    schedule_store moved;
    {
        auto s = std::make_unique<schedule_store>();
        s->append(1.0, 0, "appended");
        s->sort_by_time();
        s->insert("inserted", 1, 2.0);
        copied.assign({(*s)[0], (*s)[1]});
        copy = *s;
        schedule_store other(*s);
        moved = std::move(other);
        EXPECT_EQ(other.schedule_count(), 0);
        other.insert("into the moved-from store", 0, 3.0);
        EXPECT_EQ(texts(other), (texts_t{"into the moved-from store"}));
        s->clear();
    }
    EXPECT_EQ(copied[0].text, "appended");
    EXPECT_EQ(copied[1].text, "inserted");
    EXPECT_EQ(texts(copy), (texts_t{"appended", "inserted"}));
    EXPECT_EQ(texts(moved), (texts_t{"appended", "inserted"}));
    moved.insert("later", 0, 4.0);
    EXPECT_EQ(texts(moved), (texts_t{"appended", "inserted", "later"}));
}
