// Refilling the month grid and painting it whole, with 30000 entries in the store of which 300
// fall in the displayed month, against the same with an empty store and with only the month's 300
// entries, in one run.
#include "bench_support.h"

#include "main_window.h"
#include "string_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace davudor;

namespace {

const TDateTime SHOWN_MONTH = encode_date(2010, 6, 1);

enum class filling { empty, month_only, full };

// A main window on a folder whose schedule file holds the filling, opened on June 2010.
struct window {
    QTemporaryDir dir;
    std::unique_ptr<main_window> form;
    explicit window(filling fill)
    {
        std::string schedule;
        auto add = [&schedule](TDateTime when, int alarm, const char* text) {
            const date_parts d = decode_date(when);
            const time_parts t = decode_time(when);
            schedule += "S " + std::to_string(alarm) + "," + std::to_string(d.year) + "," + std::to_string(d.month)
                + "," + std::to_string(d.day) + "," + std::to_string(t.hour) + "," + std::to_string(t.minute) + ","
                + text + "\r\n";
        };
        if (fill == filling::full) {
            // The entries outside the shown month, spread over the years around it.
            for (int i = 0; i < MAX_SCHEDULE - 300; ++i)
                add(encode_date(2001, 1, 1) + i / 4.0, i % 2, "会議 第二会議室で打ち合わせ");
        }
        if (fill != filling::empty) {
            // 300 entries in June 2010, ten a day.
            for (int i = 0; i < 300; ++i)
                add(SHOWN_MONTH + i / 10 + encode_time(8 + i % 10, 0, 0, 0), i % 2, "歯医者 13時から");
        }
        QFile file(dir.filePath(QStringLiteral("schedule.txt")));
        file.open(QIODevice::WriteOnly);
        file.write(schedule.data(), static_cast<qint64>(schedule.size()));
        file.close();
        set_clock([] { return SHOWN_MONTH + 0.5; });
        form = std::make_unique<main_window>(dir.path());
        form->show();
    }
    ~window() { reset_clock(); }
};

// Each round refills the grid (the hide-times box is clicked) and paints it whole.
void refresh_and_paint(benchmark::State& state, filling fill)
{
    window w(fill);
    auto* grid = w.form->findChild<string_grid*>(QStringLiteral("month_grid"));
    auto* hide_times = w.form->findChild<QCheckBox*>(QStringLiteral("hide_times_box"));
    QImage image(grid->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        hide_times->click();
        grid->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void refresh_and_paint_30000_entries(benchmark::State& state)
{
    refresh_and_paint(state, filling::full);
}
void refresh_and_paint_300_in_month_only(benchmark::State& state)
{
    refresh_and_paint(state, filling::month_only);
}
void refresh_and_paint_empty_store(benchmark::State& state)
{
    refresh_and_paint(state, filling::empty);
}

} // namespace

BENCHMARK(refresh_and_paint_30000_entries)->Unit(benchmark::kMillisecond);
BENCHMARK(refresh_and_paint_300_in_month_only)->Unit(benchmark::kMillisecond);
BENCHMARK(refresh_and_paint_empty_store)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return run_benchmarks_with_ratios(argc, argv,
                                      {{"refresh_and_paint_30000_entries", "refresh_and_paint_empty_store"},
                                       {"refresh_and_paint_30000_entries", "refresh_and_paint_300_in_month_only"}});
}
