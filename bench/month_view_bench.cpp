// Refilling the month grid and painting it whole, with 30000 entries in the store of which 300
// fall in the displayed month, against the same with an empty store and with only the month's 300
// entries, in one run.
#include "bench_support.h"

#include "ui/main/main_form.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

using namespace davudor;

namespace {

const TDateTime SHOWN_MONTH = encode_date(2010, 6, 1);

enum class filling { empty, month_only, full };

struct window {
    QTemporaryDir dir;
    std::unique_ptr<Tmain_form> form;
    explicit window(filling fill)
    {
        form = std::make_unique<Tmain_form>(dir.path());
        form->show();
        schedule_store& store = form->store;
        if (fill == filling::full) {
            // The entries outside the shown month, spread over the years around it.
            for (int i = 0; i < MAX_SCHEDULE - 300; ++i)
                store.append(encode_date(2001, 1, 1) + i / 4.0, static_cast<std::int8_t>(i % 2),
                             "会議 第二会議室で打ち合わせ");
        }
        if (fill != filling::empty) {
            // 300 entries in June 2010, ten a day.
            for (int i = 0; i < 300; ++i)
                store.append(SHOWN_MONTH + i / 10 + encode_time(8 + i % 10, 0, 0, 0), static_cast<std::int8_t>(i % 2),
                             "歯医者 13時から");
            store.sort_by_time();
        }
        form->disp_month = SHOWN_MONTH;
        form->refresh_calendar();
    }
};

void refresh_and_paint(benchmark::State& state, filling fill)
{
    window w(fill);
    QImage image(w.form->calen->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        w.form->refresh_calendar();
        w.form->calen->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void refresh_and_paint_30000_entries(benchmark::State& state) { refresh_and_paint(state, filling::full); }
void refresh_and_paint_300_in_month_only(benchmark::State& state) { refresh_and_paint(state, filling::month_only); }
void refresh_and_paint_empty_store(benchmark::State& state) { refresh_and_paint(state, filling::empty); }

} // namespace

BENCHMARK(refresh_and_paint_30000_entries)->Unit(benchmark::kMillisecond);
BENCHMARK(refresh_and_paint_300_in_month_only)->Unit(benchmark::kMillisecond);
BENCHMARK(refresh_and_paint_empty_store)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return run_benchmarks_with_ratios(argc, argv, {{"refresh_and_paint_30000_entries", "refresh_and_paint_empty_store"},
                                       {"refresh_and_paint_30000_entries", "refresh_and_paint_300_in_month_only"}});
}
