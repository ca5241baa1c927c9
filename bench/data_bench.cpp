// Loading and saving a full schedule (30000 entries, about 1 MB of Japanese text), against the
// floors: reading the same bytes and splitting them into lines, and writing the same bytes the
// way a save does (temporary file, flush, rename, folder sync).
#include "bench_support.h"

#include "data_files.h"
#include "file_io.h"

#include <QDir>
#include <QTemporaryDir>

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

void load_data(benchmark::State& state)
{
    data_files files(shared().dir.path());
    schedule_store store;
    for (auto _ : state) {
        files.load_data(store);
        benchmark::DoNotOptimize(store.schedule_count());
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
BENCHMARK(save_data)->Unit(benchmark::kMillisecond);
BENCHMARK(save_floor_write_same_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(insert_and_save)->Unit(benchmark::kMillisecond);
BENCHMARK(first_at_or_after_end)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv)
{
    return run_benchmarks_with_ratios(argc, argv,
                                      {{"load_data", "load_floor_read_and_split"},
                                       {"save_data", "save_floor_write_same_bytes"},
                                       {"insert_and_save", "save_floor_write_same_bytes"}});
}
