// iCalendar export and import of a full book (30000 entries), against reading the same schedule
// file: what an exchange costs compared with a start-up's load.
#include "bench_support.h"

#include "ical_exchange.h"
#include "line_formats.h"
#include "schedule_book.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

using namespace davudor;

namespace {

// Holds one set of entries in three forms: the store that is exported, the schedule text that
// serves as the floor's input and as the expected result, and the iCalendar text that is imported.
struct fixture {
    QTemporaryDir dir;
    schedule_store store;
    std::string schedule_bytes;
    std::string ical;

    fixture()
    {
        const char* texts[] = {"会議 第二会議室", "歯医者 13時から 保険証を忘れずに", "買い物: 牛乳、卵、パン",
                               "打ち合わせ(営業部と)", "誕生日"};
        const TDateTime start = encode_date(2001, 1, 1);
        for (int i = 0; i < MAX_SCHEDULE; ++i) {
            // Integer division puts three entries on each day, at 9, 13 and 17 o'clock, so the
            // times rise with i. Entry 4 falls on 2 January 2001 at 13:28.
            const TDateTime when = start + i / 3 + encode_time(9 + (i % 3) * 4, (i * 7) % 60, 0, 0);
            store.append(when, static_cast<std::int8_t>(i % 2), texts[i % 5]);
        }
        schedule_bytes = write_schedule_file(store);
        ical = entries_to_ical(store, text_charset::utf8);
    }
    QString path(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
};

fixture& shared()
{
    // Built on the first call and kept until the program ends.
    static fixture f;
    return f;
}

// A fixed date in place of the clock, so every run imports under the same conditions.
const TDateTime NOW = encode_date(2026, 12, 15);

// The floor of both ratios: parses bytes already in memory, with no file read. Each round's store
// is also built and freed inside the timing.
void load_schedule_file(benchmark::State& state)
{
    for (auto _ : state) {
        schedule_store store;
        benchmark::DoNotOptimize(read_schedule_file(shared().schedule_bytes, store).passed_over);
    }
}
BENCHMARK(load_schedule_file)->Unit(benchmark::kMillisecond);

void export_30000(benchmark::State& state)
{
    // The path is worked out once, outside the timing; each round then converts the store afresh
    // instead of using the fixture's ready text.
    const QString file = shared().path("schedule.ics");
    for (auto _ : state)
        benchmark::DoNotOptimize(export_ical(file, shared().store, text_charset::utf8).ok());
}
BENCHMARK(export_30000)->Unit(benchmark::kMillisecond);

void import_30000_into_an_empty_book(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new folder and book each round, because the import is planned against the entries the
        // book already holds.
        QTemporaryDir folder;
        schedule_book book(folder.path());
        book.open(NOW);
        state.ResumeTiming();
        // Both halves of an import are timed: reading the text into a plan, then adding the
        // planned entries to the book.
        const ical_read_result read = read_ical(shared().ical, book.entries(), book.charset(), NOW);
        book.add_entries(read.plan.entries, NOW);
        state.PauseTiming();
        n = book.entries().schedule_count();
        // The same entries in the same order, or the figure means nothing.
        if (write_schedule_file(book.entries()) != shared().schedule_bytes)
            state.SkipWithError("the imported book differs from the exported one");
        state.ResumeTiming();
    }
    state.counters["entries"] = n;
}
BENCHMARK(import_30000_into_an_empty_book)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    shared(); // the test data is built here, outside every timing
    // These must match the function names exactly, or the ratio is left out.
    return run_benchmarks_with_ratios(argc, argv,
                                      {{"export_30000", "load_schedule_file"},
                                       {"import_30000_into_an_empty_book", "load_schedule_file"}});
}
