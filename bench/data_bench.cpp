// Loading and saving a full schedule (30000 entries, about 1 MB of Japanese text), against the
// floors: reading the same bytes and splitting them into lines, and writing the same bytes the
// way a save does (temporary file, flush, rename, folder sync).
#include "bench_support.h"

#include "data_files.h"
#include "file_io.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

using namespace davudor;

namespace {

struct fixture {
    QTemporaryDir dir;
    std::string schedule_bytes;

    fixture()
    {
        // Three entries a day from 2001 on, with texts of a typical length.
        const char* texts[] = {"会議 第二会議室", "歯医者 13時から 保険証を忘れずに", "買い物: 牛乳、卵、パン",
                               "打ち合わせ(営業部と)", "誕生日"};
        schedule_store store;
        const TDateTime start = encode_date(2001, 1, 1);
        for (int i = 0; i < MAX_SCHEDULE; ++i) {
            const TDateTime when = start + i / 3 + encode_time(9 + (i % 3) * 4, (i * 7) % 60, 0, 0);
            store.append(when, static_cast<std::int8_t>(i % 2), texts[i % 5]);
        }
        schedule_bytes = write_schedule_file(store);
        replace_file(path(SCHEDULE_FILE), schedule_bytes);
        replace_file(path(MEMO_FILE), "メモ\r\n");
    }
    QString path(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
};

fixture& shared()
{
    static fixture f;
    return f;
}

// A fresh store and fresh files each time, as at start-up: a reused store would free 30000 texts
// per round that start-up never pays for, and keep its slots' pages warm.
void load_data(benchmark::State& state)
{
    for (auto _ : state) {
        auto files = std::make_unique<data_files>(shared().dir.path());
        auto store = std::make_unique<schedule_store>();
        files->load_data(*store);
        benchmark::DoNotOptimize(store->schedule_count());
        state.PauseTiming();
        store.reset();
        files.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * shared().schedule_bytes.size()));
}

void load_floor_read_and_split(benchmark::State& state)
{
    for (auto _ : state) {
        const read_outcome file = read_whole_file(shared().path(SCHEDULE_FILE));
        const auto lines = split_lines(file.bytes);
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * shared().schedule_bytes.size()));
}

// The CPU of a save without its disk: formatting 30000 entries into the file's bytes, against
// copying the same bytes.
void save_formatting(benchmark::State& state)
{
    schedule_store store;
    read_schedule_file(shared().schedule_bytes, store);
    for (auto _ : state) {
        std::string bytes = write_schedule_file(store);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void save_floor_copy_same_bytes(benchmark::State& state)
{
    for (auto _ : state) {
        std::string bytes(shared().schedule_bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void save_data(benchmark::State& state)
{
    data_files files(shared().dir.path());
    schedule_store store;
    const memo_load_result memo = files.load_data(store).memo;
    for (auto _ : state)
        benchmark::DoNotOptimize(files.save_data(store, memo.text).code());
}

void save_floor_write_same_bytes(benchmark::State& state)
{
    const QString schedule = shared().path(SCHEDULE_FILE);
    const QString memo = shared().path(MEMO_FILE);
    for (auto _ : state) {
        benchmark::DoNotOptimize(replace_file(schedule, shared().schedule_bytes).ok());
        benchmark::DoNotOptimize(replace_file(memo, "メモ\r\n").ok());
    }
}

// What every edit costs: one insert, then the save.
void insert_and_save(benchmark::State& state)
{
    data_files files(shared().dir.path());
    schedule_store store;
    const memo_load_result memo = files.load_data(store).memo;
    store.remove_at(store.schedule_count() - 1);
    const TDateTime when = encode_date(2010, 6, 15) + encode_time(12, 0, 0, 0);
    for (auto _ : state) {
        store.insert("追加した予定", 1, when);
        benchmark::DoNotOptimize(files.save_data(store, memo.text).code());
        state.PauseTiming();
        store.remove_at(store.first_at_or_after(when));
        state.ResumeTiming();
    }
}

void first_at_or_after_end(benchmark::State& state)
{
    data_files files(shared().dir.path());
    schedule_store store;
    files.load_data(store);
    const TDateTime last = store[store.schedule_count() - 1].date_time;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.first_at_or_after(last));
}

} // namespace

BENCHMARK(load_data)->Unit(benchmark::kMillisecond);
BENCHMARK(load_floor_read_and_split)->Unit(benchmark::kMillisecond);
BENCHMARK(save_formatting)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(save_floor_copy_same_bytes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(save_data)->Unit(benchmark::kMillisecond);
BENCHMARK(save_floor_write_same_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(insert_and_save)->Unit(benchmark::kMillisecond);
BENCHMARK(first_at_or_after_end)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv)
{
    shared(); // the test data is built here, outside every timing
    // The load against reading and splitting the same bytes, each a fresh store and fresh files
    // as at start-up; the store is freed outside the timing.
    print_interleaved_ratios({{"load 30000", "read + split",
                               [] {
                                   double total = 0;
                                   for (int i = 0; i < 10; ++i) {
                                       auto files = std::make_unique<data_files>(shared().dir.path());
                                       auto store = std::make_unique<schedule_store>();
                                       total += mean_ms(1, [&] { files->load_data(*store); });
                                       benchmark::DoNotOptimize(store->schedule_count());
                                   }
                                   return total / 10;
                               },
                               [] {
                                   return mean_ms(10, [] {
                                       const read_outcome file = read_whole_file(shared().path(SCHEDULE_FILE));
                                       const auto lines = split_lines(file.bytes);
                                       benchmark::DoNotOptimize(lines.size());
                                   });
                               }}},
                             21);
    return run_benchmarks_with_ratios(argc, argv,
                                      {{"load_data", "load_floor_read_and_split"},
                                       {"save_formatting", "save_floor_copy_same_bytes"},
                                       {"save_data", "save_floor_write_same_bytes"},
                                       {"insert_and_save", "save_floor_write_same_bytes"}});
}
