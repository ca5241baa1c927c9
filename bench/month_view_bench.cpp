// Refilling the month grid and painting it whole, with 30000 entries in the store of which 300
// fall in the displayed month, against the same with an empty store and with only the month's 300
// entries, in one run.
#include "bench_support.h"

#include "main_window.h"
#include "string_grid.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

using namespace davudor;

namespace {

const TDateTime SHOWN_MONTH = encode_date(2010, 6, 1);

// No alarm window may open in the middle of a measurement and wait for a click.
void stop_alarms(main_window& form)
{
    form.findChild<QTimer*>(QStringLiteral("alarm_timer"))->stop();
}

// The folder's schedule file, holding bytes.
void write_schedule(const QTemporaryDir& dir, const std::string& bytes)
{
    QFile file(dir.filePath(QStringLiteral("schedule.txt")));
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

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
            // The entries outside the shown month, spread over the years around it and never in it,
            // so that the month shows the same 300 entries in both fillings.
            int added = 0;
            for (int i = 0; added < MAX_SCHEDULE - 300; ++i) {
                const TDateTime when = encode_date(2001, 1, 1) + i / 4.0;
                if (when >= SHOWN_MONTH && when < SHOWN_MONTH + 30)
                    continue;
                add(when, i % 2, "会議 第二会議室で打ち合わせ");
                ++added;
            }
        }
        if (fill != filling::empty) {
            // 300 entries in June 2010, ten a day.
            for (int i = 0; i < 300; ++i)
                add(SHOWN_MONTH + i / 10 + encode_time(8 + i % 10, 0, 0, 0), i % 2, "歯医者 13時から");
        }
        write_schedule(dir, schedule);
        set_clock([] { return SHOWN_MONTH + 0.5; });
        form = std::make_unique<main_window>(dir.path());
        form->show();
        stop_alarms(*form);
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

// The first visit to a month whose 300 texts were never drawn: each round moves on to a month of
// its own, ten entries a day with texts seen nowhere else, and paints it whole.
constexpr int NEW_MONTHS = 60;
const TDateTime FIRST_NEW_MONTH = encode_date(2012, 1, 1);

// The schedule lines of months from FIRST_NEW_MONTH on, 300 a month, each text seen nowhere else.
std::string months_of_new_texts(int months)
{
    std::string schedule;
    for (int m = 0; m < months; ++m) {
        const date_parts d = decode_date(add_months(FIRST_NEW_MONTH, m));
        for (int i = 0; i < 300; ++i)
            schedule += "S " + std::to_string(i % 2) + "," + std::to_string(d.year) + "," + std::to_string(d.month) + ","
                + std::to_string(1 + i % 28) + "," + std::to_string(8 + i / 28) + ",0,予定" + std::to_string(m) + "-"
                + std::to_string(i) + " 打ち合わせ\r\n";
    }
    return schedule;
}

void first_visit_to_a_month_of_300_new_texts(benchmark::State& state)
{
    QTemporaryDir dir;
    const TDateTime first = FIRST_NEW_MONTH;
    write_schedule(dir, months_of_new_texts(NEW_MONTHS + 1));
    set_clock([first] { return first + 0.5; });
    main_window form(dir.path());
    form.show();
    stop_alarms(form);
    auto* grid = form.findChild<string_grid*>(QStringLiteral("month_grid"));
    auto* next = form.findChild<QAbstractButton*>(QStringLiteral("next_month_button"));
    QImage image(grid->size(), QImage::Format_RGB32);
    grid->render(&image); // the first month, drawn once before timing
    for (auto _ : state) {
        next->click();
        grid->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    reset_clock();
}

// The same month painted again: every text is in the cache.
void warm_repaint_of_a_month_of_300(benchmark::State& state)
{
    window w(filling::month_only);
    auto* grid = w.form->findChild<string_grid*>(QStringLiteral("month_grid"));
    QImage image(grid->size(), QImage::Format_RGB32);
    grid->render(&image);
    for (auto _ : state) {
        grid->update();
        grid->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(first_visit_to_a_month_of_300_new_texts)->Unit(benchmark::kMillisecond)->Iterations(NEW_MONTHS);
BENCHMARK(warm_repaint_of_a_month_of_300)->Unit(benchmark::kMillisecond);
BENCHMARK(refresh_and_paint_30000_entries)->Unit(benchmark::kMillisecond);
BENCHMARK(refresh_and_paint_300_in_month_only)->Unit(benchmark::kMillisecond);
BENCHMARK(refresh_and_paint_empty_store)->Unit(benchmark::kMillisecond);

// The same figures, each interleaved with its floor repetition by repetition, on windows built
// once, before any timing.
void print_interleaved()
{
    window full(filling::full), month(filling::month_only), empty(filling::empty);
    auto refresh = [](window& w) {
        auto* grid = w.form->findChild<string_grid*>(QStringLiteral("month_grid"));
        auto* hide_times = w.form->findChild<QCheckBox*>(QStringLiteral("hide_times_box"));
        auto image = std::make_shared<QImage>(grid->size(), QImage::Format_RGB32);
        return [grid, hide_times, image] {
            return mean_ms(20, [&] {
                hide_times->click();
                grid->render(image.get());
                benchmark::DoNotOptimize(image->constBits());
            });
        };
    };
    // Months of 300 texts seen nowhere else, as many as the store holds: each repetition visits
    // the next few for the first time.
    constexpr int months = MAX_SCHEDULE / 300, visits = 6, repetitions = 15;
    static_assert(visits * repetitions < months);
    QTemporaryDir dir;
    const TDateTime first = FIRST_NEW_MONTH;
    write_schedule(dir, months_of_new_texts(months));
    set_clock([first] { return first + 0.5; });
    main_window visiting(dir.path());
    visiting.show();
    stop_alarms(visiting);
    auto* visit_grid = visiting.findChild<string_grid*>(QStringLiteral("month_grid"));
    auto* next = visiting.findChild<QAbstractButton*>(QStringLiteral("next_month_button"));
    QImage visit_image(visit_grid->size(), QImage::Format_RGB32);
    visit_grid->render(&visit_image);
    auto* warm_grid = month.form->findChild<string_grid*>(QStringLiteral("month_grid"));
    QImage warm_image(warm_grid->size(), QImage::Format_RGB32);
    warm_grid->render(&warm_image);

    print_interleaved_ratios(
        {{"refresh and paint, 30000 in store", "300 in month only", refresh(full), refresh(month)},
         {"refresh and paint, 30000 in store", "empty store", refresh(full), refresh(empty)},
         {"first visit to a month of 300 new texts", "warm repaint",
          [&] {
              return mean_ms(visits, [&] {
                  next->click();
                  visit_grid->render(&visit_image);
                  benchmark::DoNotOptimize(visit_image.constBits());
              });
          },
          [&] {
              return mean_ms(visits, [&] {
                  warm_grid->update();
                  warm_grid->render(&warm_image);
                  benchmark::DoNotOptimize(warm_image.constBits());
              });
          }}},
        repetitions);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    print_interleaved();
    return run_benchmarks_with_ratios(argc, argv,
                                      {{"refresh_and_paint_30000_entries", "refresh_and_paint_empty_store"},
                                       {"refresh_and_paint_30000_entries", "refresh_and_paint_300_in_month_only"},
                                       {"first_visit_to_a_month_of_300_new_texts", "warm_repaint_of_a_month_of_300"}});
}
