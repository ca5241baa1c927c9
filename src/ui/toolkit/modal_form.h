// What the program's dialogs share: modal, owned by the main window, no default or cancel button
// (Enter and Escape do not end them), and closing by the frame never gives a button's result.
#pragma once

#include <QDialog>

#include <initializer_list>
#include <utility>

class QLabel;
class QPushButton;

namespace davudor {

class modal_form : public QDialog {
    Q_OBJECT
public:
    explicit modal_form(QWidget* owner);

protected:
    // A named control of the dialog at its design place; the arguments before the parent are T's.
    template <typename T, typename... Args> T* control(const char* name, QRect at, Args&&... args)
    {
        auto* c = new T(std::forward<Args>(args)..., this);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(at);
        return c;
    }
    // A label that sizes itself to its text, from its design place.
    QLabel* label(const char* name, const QString& text, QPoint at);
    // A named push button at its design place that ends the dialog with result when clicked.
    QPushButton* result_button(const char* name, const QString& text, int result, QRect at);
    // Ties a label to the control it stands for, so that a screen reader reads them together, and
    // gives the control the name a screen reader says for it; an editable drop-down's edit field
    // gets the name too.
    void tie_label(QLabel* label, QWidget* control, const QString& name);
    // The order the Tab key visits the controls in.
    void set_tab_order(std::initializer_list<QWidget*> controls);
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace davudor
