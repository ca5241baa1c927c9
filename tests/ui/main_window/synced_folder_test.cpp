// The main window on a folder that another program writes at the same time, as a sync tool does:
// a separate process (sync_tool) races the saves the window makes while the user adds and deletes
// entries in the day editor. Every line either side added ends up in the file exactly once; what
// the other program removed in bulk is kept in a copy the user is told of and put back with the
// message's button; no temporary file stays; the day editor shows what the file holds.
#include "main_window.h"

#include "day_editor.h"
#include "text.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>
#include <sstream>

using namespace davudor;

namespace {

// Answers the message boxes that saves show while the other program writes: a question whose
// name is in put_back with 元に戻す, anything else with its first button. Each is recorded.
class box_answerer {
public:
    box_answerer()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            seen_box record{box->objectName(), box->windowTitle(), box->text(), {}, box->icon()};
            QAbstractButton* target = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                record.buttons << b->text();
                if (b->text() == u("元に戻す"))
                    target = b;
            }
            if (!target && !box->buttons().isEmpty())
                target = box->buttons().constFirst();
            seen.push_back(record);
            press(target);
        });
        timer_.start();
    }
    std::vector<seen_box> seen;
    int count(const char* name) const
    {
        return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const seen_box& b) {
            return b.object_name == QLatin1String(name);
        }));
    }

private:
    QTimer timer_;
};

// A schedule line as the program writes it.
std::string line(int year, int month, int day, int hour, int minute, const std::string& text)
{
    std::ostringstream out;
    out << "S 0," << year << ',' << month << ',' << day << ',' << hour << ',' << minute << ',' << text << "\r\n";
    return out.str();
}

std::multiset<std::string> lines_of(const std::string& bytes)
{
    std::multiset<std::string> lines;
    std::istringstream in(bytes);
    for (std::string l; std::getline(in, l);)
        lines.insert(l + '\n');
    return lines;
}

// What one multiset has more of than the other.
int excess(const std::multiset<std::string>& a, const std::multiset<std::string>& b)
{
    int n = 0;
    for (auto it = a.begin(); it != a.end(); it = a.upper_bound(*it))
        n += std::max<int>(0, static_cast<int>(a.count(*it)) - static_cast<int>(b.count(*it)));
    return n;
}

// The day editor's lines for a day of December 2026 from the file: "h:mm text" in time order.
QStringList day_from_file(const std::string& bytes, int day)
{
    std::vector<std::pair<int, QString>> entries;
    std::istringstream in(bytes);
    for (std::string l; std::getline(in, l);) {
        int alarm, year, month, d, hour, minute;
        char text[200] = {};
        if (std::sscanf(l.c_str(), "S %d,%d,%d,%d,%d,%d,%199[^\r\n]", &alarm, &year, &month, &d, &hour, &minute, text)
                == 7
            && year == 2026 && month == 12 && d == day)
            entries.emplace_back(hour * 60 + minute,
                                 QString::number(hour) + u(":") + QString::number(minute).rightJustified(2, u'0')
                                     + u(" ") + QString::fromUtf8(text));
    }
    std::stable_sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.first < b.first; });
    QStringList lines;
    for (auto& e : entries)
        lines << e.second;
    return lines;
}

// The lines the day editor lists for a day, read by opening it and closing it again.
QStringList day_in_editor(const main_window& window, int day)
{
    QStringList lines;
    when_modal_as<day_editor>([&lines](day_editor* e) {
        auto* list = child<QListWidget>(e, "entry_list");
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        press(child<QPushButton>(e, "cancel_button"));
    });
    double_click_day(window, day);
    return lines;
}

QStringList strays(const temp_folder& dir)
{
    QStringList found;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
        if (name != u("schedule.txt") && name != u("memo.txt") && name != u("vazizov.ini")
            && !name.startsWith(u("schedule.txt.bak")) && !name.startsWith(u("memo.txt.bak")))
            found << name;
    }
    return found;
}

void click_tab(const main_controls& ui, int index)
{
    QTabBar* bar = ui.pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Lets the window run until no save waits for the other program any more.
void wait_for_saves(const main_window& window)
{
    auto* retry = child<QTimer>(&window, "save_retry_timer");
    for (int i = 0; i < 600 && retry && retry->isActive(); ++i)
        QTest::qWait(50);
}

const TDateTime NOW = encode_date(2026, 12, 15) + encode_time(10, 0, 0, 0);

} // namespace

TEST(MainWindowSyncedFolder, AnotherProgramWritesWhileTheUserEdits)
{
    std::string base;
    for (int day = 1; day <= 28; ++day)
        base += line(2026, 12, day, 9, 0, "base " + std::to_string(day));
    for (int day = 1; day <= 22; ++day)
        base += line(2026, 11, day, 9, 0, "november " + std::to_string(day));
    struct tool_case {
        const char* mode;
        int count, period_ms;
        bool removes; // the other program removes entries: the user is asked and puts them back
    };
    const tool_case cases[] = {
        {"rename", 40, 70, false}, {"append", 40, 70, false}, {"slow", 3, 300, false},
        {"empty", 1, 0, true},     {"cut-line", 1, 0, true},  {"cut-end", 1, 0, true},
    };
    for (const tool_case& c : cases) {
        SCOPED_TRACE(c.mode);
        window_fixture f(base, NOW);
        box_answerer answers;
        QProcess tool;
        tool.start(u(SYNC_TOOL), {u(c.mode), f.dir.file("schedule.txt"), u("theirs"), QString::number(c.count),
                                  QString::number(c.period_ms), u("300")});
        ASSERT_TRUE(tool.waitForStarted());

        // The user, meanwhile: entries added on the 1st to the 20th, base entries deleted on the
        // 21st to the 28th.
        std::multiset<std::string> expected = lines_of(base);
        for (int k = 0; k < 24; ++k) {
            if (k % 3 == 2) {
                const int day = 21 + k / 3;
                delete_through_editor(*f.form, day, 0);
                expected.erase(expected.find(line(2026, 12, day, 9, 0, "base " + std::to_string(day))));
            } else {
                const int day = 1 + k;
                const std::string text = "user " + std::to_string(k);
                add_through_editor(*f.form, day, "20", std::to_string(10 + k).c_str(), QString::fromStdString(text));
                expected.insert(line(2026, 12, day, 20, 10 + k, text));
            }
            QTest::qWait(60);
        }
        while (tool.state() != QProcess::NotRunning)
            QTest::qWait(50);
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        for (const std::string& theirs : lines_of(tool.readAllStandardOutput().toStdString()))
            expected.insert(theirs);

        // The last save, from the tool page, once nothing waits.
        wait_for_saves(*f.form);
        click_tab(*f.ui, 2);
        press(f.ui->save_button);
        wait_for_saves(*f.form);
        click_tab(*f.ui, 0);

        const std::string file = f.dir.read("schedule.txt").value_or("");
        const std::multiset<std::string> found = lines_of(file);
        const int lost = excess(expected, found), doubled = excess(found, expected);
        std::printf("[ sync tool ] %-8s lost %d, doubled %d of %zu lines\n", c.mode, lost, doubled, expected.size());
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(doubled, 0);
        for (auto it = expected.begin(); it != expected.end(); it = expected.upper_bound(*it))
            if (expected.count(*it) != found.count(*it))
                ADD_FAILURE() << "in the file " << found.count(*it) << " times: " << *it;
        if (c.removes) {
            // The user was told, with the copy's name, and put them back with the button.
            ASSERT_GE(answers.count("removed_elsewhere"), 1);
            const auto question = std::find_if(answers.seen.begin(), answers.seen.end(), [](const seen_box& b) {
                return b.object_name == u("removed_elsewhere");
            });
            EXPECT_TRUE(question->buttons.contains(u("元に戻す")));
            EXPECT_TRUE(question->text.contains(u("schedule.txt.bak"))) << question->text.toStdString();
        } else {
            EXPECT_EQ(answers.count("removed_elsewhere"), 0);
        }
        for (const seen_box& b : answers.seen)
            EXPECT_NE(b.object_name, u("error_display")) << b.text.toStdString();
        EXPECT_EQ(strays(f.dir), QStringList{});
        for (const int day : {1, 12, 21, 28})
            EXPECT_EQ(day_in_editor(*f.form, day), day_from_file(file, day)) << "day " << day;
    }
}

// The memo emptied by another program while it was not edited here: once the file has stayed
// empty, the user is told where the memo went and puts it back with the message's button; the
// memo page and the file hold it again.
TEST(MainWindowSyncedFolder, MemoEmptiedElsewhereIsPutBack)
{
    window_fixture f(line(2026, 12, 1, 9, 0, "base"), NOW);
    click_tab(*f.ui, 1);
    type_into(f.ui->memo(), u("買い物: 牛乳"));
    click_tab(*f.ui, 2);
    press(f.ui->save_button);
    ASSERT_EQ(f.dir.read("memo.txt"), "買い物: 牛乳");

    box_answerer answers;
    QProcess tool;
    tool.start(u(SYNC_TOOL), {u("empty"), f.dir.file("memo.txt"), u("theirs"), u("1"), u("0")});
    ASSERT_TRUE(tool.waitForFinished());
    press(f.ui->save_button);
    EXPECT_EQ(f.dir.read("memo.txt"), ""); // not written over while it may still be written
    wait_for_saves(*f.form);

    ASSERT_EQ(answers.count("memo_removed_elsewhere"), 1);
    EXPECT_TRUE(answers.seen.back().text.contains(u("memo.txt.bak"))) << answers.seen.back().text.toStdString();
    EXPECT_EQ(f.dir.read("memo.txt.bak"), "買い物: 牛乳");
    EXPECT_EQ(f.dir.read("memo.txt"), "買い物: 牛乳");
    click_tab(*f.ui, 1);
    EXPECT_EQ(f.ui->memo()->toPlainText(), u("買い物: 牛乳"));
    EXPECT_EQ(strays(f.dir), QStringList{});
}
