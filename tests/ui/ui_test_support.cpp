#include "ui_test_support.h"

#include "ui/main/main_form.h"
#include "ui/main/month_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

void when_modal(std::function<void(QWidget*)> act)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    auto deadline = std::make_shared<int>(2000); // polls, about 10 seconds
    QObject::connect(poll, &QTimer::timeout, [poll, act, deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (--*deadline == 0) {
                poll->deleteLater();
                ADD_FAILURE() << "no modal window opened";
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

void answer_box(seen_box& seen, const QString& button_text, std::function<void()> then)
{
    when_modal_as<QMessageBox>([&seen, button_text, then](QMessageBox* box) {
        seen.object_name = box->objectName();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        QAbstractButton* target = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            seen.buttons << b->text();
            if (!target && (button_text.isEmpty() || b->text() == button_text))
                target = b;
        }
        if (then)
            then();
        if (target)
            target->click();
        else
            box->close();
    });
}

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

window_fixture::window_fixture(const std::string& schedule, davudor::TDateTime now)
    : clock(now)
{
    davudor::set_clock([this] { return clock; });
    if (!schedule.empty())
        dir.write("schedule.txt", schedule);
    form = std::make_unique<davudor::Tmain_form>(dir.path());
    form->show();
}

window_fixture::~window_fixture()
{
    form.reset();
    davudor::reset_clock();
}

QString window_fixture::cell_of(int day) const
{
    const int k = davudor::cell_of_day(form->start_offset, day);
    return form->calen->cell(davudor::cell_column(k), davudor::cell_row(k));
}
