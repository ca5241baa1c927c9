// What the window tests share: an application object for the offscreen platform, and a way to act
// on a modal window once it is open.
#pragma once

#include "datetime.h"
#include "temp_folder.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QFont;
class QImage;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace davudor {
class main_window;
class string_grid;
} // namespace davudor

// A named control of a window, as the user finds it there; a test failure when it is missing.
template <typename T> T* child(const QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        ADD_FAILURE() << "no control " << name;
    return found;
}

// Types keys into a control of a dialog as a user does: the dialog active, a click into the field
// (the edit of an editable drop-down), everything in it selected, then the keys. A check box is
// clicked when its state is to change.
void type_into(QWidget* control, const QString& keys);
void set_check(QCheckBox* box, bool checked);
// Presses a button with the mouse.
void press(QAbstractButton* button);
// Clicks a line of a list with the mouse, which selects it.
void pick_row(QListWidget* list, int row);

// The controls of a main window, found by their names.
struct main_controls {
    explicit main_controls(const QWidget* window);
    QTabWidget* pages;
    QWidget *calendar_page, *memo_page, *tool_page;
    // The memo's editor, which the window builds when its page is first shown: until then, the
    // memo page is shown first, with a click on its tab as the user would.
    QPlainTextEdit* memo() const;
    QLabel *memo_note, *about, *caption;
    QPushButton *save_button, *bulk_delete_button, *this_month;
    QCheckBox* hide_times;
    QTimer* timer;
    davudor::string_grid* grid;
    QToolButton *previous_year, *previous_month, *next_month, *next_year;
};

// The text of a day's cell in the month a main window shows.
QString cell_of(const davudor::main_window& window, int day);
// Double-clicks the cell of a day of the month a main window shows, or any cell.
void double_click_day(const davudor::main_window& window, int day);
void double_click_cell(const davudor::main_window& window, int col, int row);
// Adds an entry through the day editor as a user does: double-click the day, type the time and
// the text, tick the alarm when asked, press 追加するぜ. before_add runs just before the press.
void add_through_editor(const davudor::main_window& window, int day, const char* hour, const char* minute,
                        const QString& text, bool alarm = false, std::function<void()> before_add = {});
// Deletes the day's line at row through the day editor.
void delete_through_editor(const davudor::main_window& window, int day, int row);

// A shown main window on a temporary folder holding a crafted "schedule.txt", with now() at
// `clock`, which the test may move.
struct window_fixture {
    temp_folder dir;
    davudor::TDateTime clock;
    std::unique_ptr<davudor::main_window> form;
    std::unique_ptr<main_controls> ui;

    // The folder holds schedule and, when not empty, settings as "vazizov.ini".
    window_fixture(const std::string& schedule, davudor::TDateTime now, const std::string& settings = {});
    ~window_fixture();
    // The text of a day's cell in the displayed month.
    QString cell_of(int day) const;
};

// Runs act on the next modal window as soon as it is the active modal widget.
void when_modal(std::function<void(QWidget*)> act);

// Runs act on the next modal window when it is a T; anything else is a test failure and is closed.
template <typename T> void when_modal_as(std::function<void(T*)> act)
{
    when_modal([act](QWidget* modal) {
        if (T* typed = qobject_cast<T*>(modal)) {
            act(typed);
            return;
        }
        ADD_FAILURE() << "the modal window is a " << modal->metaObject()->className() << ", not a "
                      << T::staticMetaObject.className();
        modal->close();
    });
}

// What a message box said, for the assertions after it has closed.
struct seen_box {
    QString object_name;
    QString title;
    QString text;
    QStringList buttons;
    int icon = -1;
};
// Records the next modal message box and presses the button whose text is button_text (or the
// first button when it is empty).
void answer_box(seen_box& seen, const QString& button_text = QString(), std::function<void()> then = {});

// The widgets the Tab key visits in window from first on, n of them; a widget that holds the
// focus for a control (the edit inside an editable drop-down) counts as that control.
std::vector<QWidget*> tab_order(QWidget* window, QWidget* first, const std::vector<QWidget*>& controls);

// What a screen reader hears: the widgets that hold the focus as the Tab key goes once round an
// open dialog from where its focus is, a widget's accessible name, and the widgets that Qt's
// accessibility gives as the labels of a control.
std::vector<QWidget*> tab_round(QWidget* dialog);
QString accessible_name(QWidget* widget);
std::vector<QObject*> labels_of(QWidget* control);
// The controls that Qt's accessibility gives as labelled by a label.
std::vector<QObject*> labelled_by(QWidget* label);

// The pixels darker than mid-grey in a part of a picture, and those of a text drawn whole in a
// font, black on white, as the windows draw text.
int dark_pixels(const QImage& picture, const QRect& part);
int dark_pixels_of(const QString& text, const QFont& font);
// The dark pixels of a line of a list in its window as shown, of the strip of the same width just
// below the line, and of the line's text drawn whole in the font the list's rows are drawn in.
struct row_pixels {
    int in_row = -1, below = -1, whole = 0;
};
row_pixels pixels_of_row(QListWidget* list, int row);
