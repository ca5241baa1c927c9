// Undo and redo in the main window: Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y typed on any page, the tool
// page's two buttons with captions that say what they would do, and the memo keeping the keys for
// its own typing.
#include "main_window.h"

#include "text.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace davudor;

namespace {

const TDateTime NOW = encode_date(2001, 1, 24) + encode_time(8, 0, 0, 0);
const std::string TWO = "S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,25,13,30,dentist\r\n";

void click_tab(const main_controls& ui, int index)
{
    QTabBar* bar = ui.pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

void type_keys(QWidget* window, QKeyCombination keys)
{
    if (!window->isActiveWindow()) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(focus, keys.key(), keys.keyboardModifiers());
}

} // namespace

// Deleted in the day editor, taken back with Ctrl+Z and deleted again with Ctrl+Y or
// Ctrl+Shift+Z: the grid and the file follow each step, from the calendar and the memo page alike.
TEST(MainWindowUndo, KeysOnEveryPage)
{
    window_fixture f(TWO, NOW);
    delete_through_editor(*f.form, 24, 0);
    EXPECT_EQ(f.cell_of(24), u("24"));
    EXPECT_EQ(f.dir.read("schedule.txt"), "S 0,2001,1,25,13,30,dentist\r\n");

    type_keys(f.form.get(), Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(f.cell_of(24), u("24\n+9:05 meeting"));
    EXPECT_EQ(f.dir.read("schedule.txt"), TWO);

    type_keys(f.form.get(), Qt::CTRL | Qt::Key_Y);
    EXPECT_EQ(f.dir.read("schedule.txt"), "S 0,2001,1,25,13,30,dentist\r\n");
    type_keys(f.form.get(), Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(f.dir.read("schedule.txt"), TWO);
    type_keys(f.form.get(), Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    EXPECT_EQ(f.dir.read("schedule.txt"), "S 0,2001,1,25,13,30,dentist\r\n");

    // On the tool page the keys work the same.
    click_tab(*f.ui, 2);
    type_keys(f.form.get(), Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(f.dir.read("schedule.txt"), TWO);
}

// While the memo has the focus, Ctrl+Z undoes its typing, not an entry.
TEST(MainWindowUndo, MemoKeepsItsOwnKeys)
{
    window_fixture f(TWO, NOW);
    add_through_editor(*f.form, 26, "10", "0", u("lunch"));
    click_tab(*f.ui, 1);
    type_into(f.ui->memo(), u("note"));
    ASSERT_TRUE(f.ui->memo()->hasFocus());
    type_keys(f.form.get(), Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(f.ui->memo()->toPlainText(), u(""));
    EXPECT_EQ(f.form->book().entries().schedule_count(), 3); // the entry stays
    type_keys(f.form.get(), Qt::CTRL | Qt::Key_Y);
    EXPECT_EQ(f.ui->memo()->toPlainText(), u("note"));
    EXPECT_EQ(f.form->book().entries().schedule_count(), 3);
}

// The tool page's buttons: below the existing ones and the same size, captions that say what
// they would take back or make again, disabled when there is nothing to do.
TEST(MainWindowUndo, ToolPageButtons)
{
    window_fixture f(TWO, NOW);
    auto* undo = child<QPushButton>(f.form.get(), "undo_button");
    auto* redo = child<QPushButton>(f.form.get(), "redo_button");
    EXPECT_EQ(undo->geometry(), QRect(8, 168, 173, 25));
    EXPECT_EQ(redo->geometry(), QRect(8, 204, 173, 25));
    EXPECT_EQ(undo->text(), u("元に戻す"));
    EXPECT_EQ(redo->text(), u("やり直す"));
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    add_through_editor(*f.form, 26, "10", "0", u("lunch"));
    EXPECT_EQ(undo->text(), u("元に戻す: 予定の追加"));
    EXPECT_TRUE(undo->isEnabled());

    click_tab(*f.ui, 2);
    press(undo);
    EXPECT_EQ(f.dir.read("schedule.txt"), TWO);
    EXPECT_EQ(undo->text(), u("元に戻す"));
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(redo->text(), u("やり直す: 予定の追加"));
    press(redo);
    EXPECT_EQ(f.dir.read("schedule.txt"), TWO + "S 0,2001,1,26,10,0,lunch\r\n");
    EXPECT_FALSE(redo->isEnabled());
}
