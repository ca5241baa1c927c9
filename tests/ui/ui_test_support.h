// What the window tests share: an application object for the offscreen platform, and a way to act
// on a modal window once it is open.
#pragma once

#include "datetime/datetime.h"
#include "temp_folder.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace davudor {
class Tmain_form;
}

// A shown main window on a temporary folder holding a crafted "schedule.txt", with now() at
// `clock`, which the test may move.
struct window_fixture {
    temp_folder dir;
    davudor::TDateTime clock;
    std::unique_ptr<davudor::Tmain_form> form;

    window_fixture(const std::string& schedule, davudor::TDateTime now);
    ~window_fixture();
    // The text of a day's cell in the displayed month.
    QString cell_of(int day) const;
};

// Runs act on the next modal window as soon as it is the active modal widget.
void when_modal(std::function<void(QWidget*)> act);

// Runs act on the next modal window when it is a T; anything else is a test failure and is closed.
template <typename T>
void when_modal_as(std::function<void(T*)> act)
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
