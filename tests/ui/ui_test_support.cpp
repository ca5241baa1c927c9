/*
 * Drives the windows through synthetic mouse and key events and reads back what they show, as
 * text, focus, accessibility relations or counts of dark pixels. Work on a modal dialog is armed
 * first through when_modal and the click that opens the dialog comes after it, so the action runs
 * from a timer even while the opener waits in the dialog's own event loop. The helpers that add
 * and delete entries keep that order themselves; a caller of answer_box has to keep it too.
 * window_fixture supplies a shown main window whose clock and folder belong to the test.
 */
#include "ui_test_support.h"

#include "day_editor.h"
#include "main_window.h"
#include "month_cells.h"
#include "row_delegate.h"
#include "string_grid.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

// Returns at once, before act has run. Whatever act captures by reference must therefore live
// until the dialog has been handled.
void when_modal(std::function<void(QWidget*)> act)
{
    // The timer has no parent, so both ways out of the handler have to delete it.
    auto* poll = new QTimer;
    poll->setInterval(5);
    auto deadline = std::make_shared<int>(2000); // polls, about 10 seconds
    QObject::connect(poll, &QTimer::timeout, [poll, act, deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            // Testing for exactly zero reports the failure once: a further tick before the
            // deferred deletion only takes the count to -1.
            if (--*deadline == 0) {
                poll->deleteLater();
                ADD_FAILURE() << "no modal window opened";
            }
            return;
        }
        // Stopped before act runs, because act may itself process events, as type_into does while
        // it waits for activation. A timer still running would then call act a second time.
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

void answer_box(seen_box& seen, const QString& button_text, std::function<void()> then)
{
    // seen is held by reference and filled only when the box appears, so it must outlive the box.
    when_modal_as<QMessageBox>([&seen, button_text, then](QMessageBox* box) {
        seen.object_name = box->objectName();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        QAbstractButton* target = nullptr;
        // The loop goes on after a match so that every button's text is recorded. Texts are
        // compared whole, including any & that marks a mnemonic.
        for (QAbstractButton* b : box->buttons()) {
            seen.buttons << b->text();
            if (!target && (button_text.isEmpty() || b->text() == button_text))
                target = b;
        }
        if (then)
            then();
        // With no matching button the box is closed without a failure here; the recorded button
        // texts show what was on offer.
        if (target)
            target->click();
        else
            box->close();
    });
}

// Presses Tab once per entry of controls, so a completed walk has as many entries as controls,
// with repeats if the focus comes back early. An empty result means the window did not become
// active.
std::vector<QWidget*> tab_order(QWidget* window, QWidget* first, const std::vector<QWidget*>& controls)
{
    std::vector<QWidget*> visited;
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return visited;
    first->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        // A focus widget that is neither a listed control nor inside one is recorded as itself, so
        // a stray tab stop shows up in the result.
        QWidget* control = focus;
        for (QWidget* c : controls)
            if (c == focus || c->isAncestorOf(focus))
                control = c;
        visited.push_back(control);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    window->hide();
    return visited;
}

std::vector<QWidget*> tab_round(QWidget* dialog)
{
    std::vector<QWidget*> visited;
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog))
        return visited;
    QWidget* const first = QApplication::focusWidget();
    // The limit of 50 ends a walk that never comes back to its start, for instance when the focus
    // enters a smaller loop. A round A, B, C, A yields A, B, C.
    for (QWidget* focus = first; focus && visited.size() < 50;) {
        visited.push_back(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        if (focus == first)
            break;
    }
    return visited;
}

QString accessible_name(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

namespace {

// A widget without an accessible interface yields an empty list, the same as one without such
// relations.
std::vector<QObject*> related(QWidget* widget, QAccessible::Relation relation)
{
    std::vector<QObject*> found;
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget))
        for (const auto& [other, how] : accessible->relations(relation))
            if (how & relation)
                found.push_back(other->object());
    return found;
}

} // namespace

std::vector<QObject*> labels_of(QWidget* control)
{
    return related(control, QAccessible::Label);
}

std::vector<QObject*> labelled_by(QWidget* label)
{
    return related(label, QAccessible::Labelled);
}

int dark_pixels(const QImage& picture, const QRect& part)
{
    int dark = 0;
    // Clipping keeps pixel() within the picture; a part wholly outside leaves an empty rectangle
    // and counts 0.
    const QRect inside = part & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            dark += qGray(picture.pixel(x, y)) < 128;
    return dark;
}

int dark_pixels_of(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    // Wide margins keep strokes that reach beyond the advance width from being cut. With a font
    // height of 15 the margin is 60, the picture 180 high and the baseline at 120.
    const int margin = 4 * metrics.height();
    QImage picture(metrics.horizontalAdvance(text) + 2 * margin, 3 * margin, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(margin, 2 * margin), text);
    painter.end();
    return dark_pixels(picture, picture.rect());
}

row_pixels pixels_of_row(QListWidget* list, int row)
{
    QWidget* window = list->window();
    const QImage shot = window->grab().toImage();
    // visualItemRect is in viewport coordinates, the picture in those of the window. The mapped
    // rectangle serves directly as picture pixels, which holds at a device pixel ratio of 1.
    const QRect line = list->visualItemRect(list->item(row)).translated(list->viewport()->mapTo(window, QPoint()));
    // bottom() is the last row inside the line, so the strip starts one below it: a line at 20
    // with height 16 ends at 35, and the strip covers 36 to 43.
    return {dark_pixels(shot, line), dark_pixels(shot, QRect(line.left(), line.bottom() + 1, line.width(), 8)),
            dark_pixels_of(list->item(row)->text(), davudor::fit_row_text(list->font(), line.height()).font)};
}

void type_into(QWidget* control, const QString& keys)
{
    QWidget* dialog = control->window();
    if (!dialog->isActiveWindow()) {
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    }
    auto* box = qobject_cast<QComboBox*>(control);
    // A drop-down has to be editable, as lineEdit() is null otherwise.
    QWidget* edit = box ? box->lineEdit() : control;
    QTest::mouseClick(edit, Qt::LeftButton);
    // Selecting everything lets the first key replace the old text; with no keys to follow, Delete
    // has to clear it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (keys.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    // Keys of the ASCII range as key presses; any other character (full-width digits, Japanese,
    // an emoji as its surrogate pair) as the text of one key press, as an input method sends it.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar c = keys[i];
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            QTest::keyClick(edit, c.toLatin1());
            continue;
        }
        // A surrogate pair goes out as one event, and i then skips its second half. For "1"
        // followed by an emoji, the pair at i = 1 has length 2, i becomes 2, and the loop ends at
        // 3.
        const qsizetype length = c.isHighSurrogate() && i + 1 < keys.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, keys.mid(i, length), Qt::NoModifier);
        i += length - 1;
    }
}

void set_check(QCheckBox* box, bool checked)
{
    // A click toggles, so it is sent only when the state differs. It lands near the left edge, on
    // the indicator, since the middle of a wide box can lie beyond the part that reacts.
    if (box->isChecked() != checked)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

void press(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// The row must already be scrolled into view: its rectangle is taken as it stands, and the click
// goes to the viewport, whose coordinates it uses.
void pick_row(QListWidget* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// The pointers are not owned and are valid only while the window lives. A missing control is
// reported by child and stays null.
main_controls::main_controls(const QWidget* w)
    : pages(child<QTabWidget>(w, "pages"))
    , calendar_page(child<QWidget>(w, "calendar_page"))
    , memo_page(child<QWidget>(w, "memo_page"))
    , tool_page(child<QWidget>(w, "tool_page"))
    , memo_note(child<QLabel>(w, "memo_note"))
    , about(child<QLabel>(w, "about_label"))
    , caption(child<QLabel>(w, "month_caption"))
    , save_button(child<QPushButton>(w, "save_button"))
    , bulk_delete_button(child<QPushButton>(w, "bulk_delete_button"))
    , this_month(child<QPushButton>(w, "this_month_button"))
    , hide_times(child<QCheckBox>(w, "hide_times_box"))
    , timer(child<QTimer>(w, "alarm_timer"))
    , grid(child<davudor::string_grid>(w, "month_grid"))
    , previous_year(child<QToolButton>(w, "previous_year_button"))
    , previous_month(child<QToolButton>(w, "previous_month_button"))
    , next_month(child<QToolButton>(w, "next_month_button"))
    , next_year(child<QToolButton>(w, "next_year_button"))
{
}

QPlainTextEdit* main_controls::memo() const
{
    // Searched with findChild directly, because child would report a failure for an editor that is
    // merely not built yet.
    if (auto* built = memo_page->findChild<QPlainTextEdit*>(QStringLiteral("memo_edit")))
        return built;
    QTabBar* tabs = pages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(pages->indexOf(memo_page)).center());
    return child<QPlainTextEdit>(memo_page, "memo_edit");
}

QString cell_of(const davudor::main_window& window, int day)
{
    const int k = davudor::cell_of_day(window.book().cells().start_offset, day);
    const davudor::grid_cell cell = davudor::grid_cell_of(k);
    return child<davudor::string_grid>(&window, "month_grid")->cell(cell.col, cell.row);
}

void double_click_cell(const davudor::main_window& window, int col, int row)
{
    auto* grid = child<davudor::string_grid>(&window, "month_grid");
    QTest::mouseDClick(grid, Qt::LeftButton, {}, grid->cell_rect(col, row).center());
}

void double_click_day(const davudor::main_window& window, int day)
{
    const davudor::grid_cell cell
        = davudor::grid_cell_of(davudor::cell_of_day(window.book().cells().start_offset, day));
    double_click_cell(window, cell.col, cell.row);
}

void add_through_editor(const davudor::main_window& window, int day, const char* hour, const char* minute,
                        const QString& text, bool alarm, std::function<void()> before_add)
{
    // Captures by value, but hour and minute are copied only as pointers, so their characters must
    // still exist when the editor opens; string literals do.
    when_modal_as<davudor::day_editor>([=](davudor::day_editor* e) {
        type_into(child<QComboBox>(e, "hour_box"), QString::fromUtf8(hour));
        type_into(child<QComboBox>(e, "minute_box"), QString::fromUtf8(minute));
        type_into(child<QLineEdit>(e, "text_edit"), text);
        set_check(child<QCheckBox>(e, "alarm_box"), alarm);
        if (before_add)
            before_add();
        press(child<QPushButton>(e, "add_button"));
    });
    double_click_day(window, day);
}

void delete_through_editor(const davudor::main_window& window, int day, int row)
{
    when_modal_as<davudor::day_editor>([=](davudor::day_editor* e) {
        pick_row(child<QListWidget>(e, "entry_list"), row);
        press(child<QPushButton>(e, "delete_button"));
    });
    double_click_day(window, day);
}

window_fixture::window_fixture(const std::string& schedule, davudor::TDateTime now, const std::string& settings)
    : clock(now)
{
    // Installed before the window is built, so that its construction already sees the test's time.
    // The lambda reads the member on each call, so a later change to clock takes effect at once.
    davudor::set_clock([this] { return clock; });
    // An empty schedule writes no file at all, rather than an empty one. Both files have to be in
    // place before the window is constructed on the folder.
    if (!schedule.empty())
        dir.write("schedule.txt", schedule);
    if (!settings.empty())
        dir.write("vazizov.ini", settings);
    form = std::make_unique<davudor::main_window>(dir.path());
    ui = std::make_unique<main_controls>(form.get());
    form->show();
}

window_fixture::~window_fixture()
{
    // ui points into the window, so it goes first. The clock is reset last because the installed
    // lambda refers to this fixture and the window may still ask for the time while closing; dir,
    // a member, outlasts them all.
    ui.reset();
    form.reset();
    davudor::reset_clock();
}

QString window_fixture::cell_of(int day) const
{
    // The leading :: is needed, since the member of the same name would otherwise hide the free
    // function.
    return ::cell_of(*form, day);
}
