/*
 * Gives derived dialogs their common setup and the helpers that create their named children, and a
 * click on a result button ends the dialog with that button's number through done().
 */
#include "modal_form.h"

#include "toolkit.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace davudor {

modal_form::modal_form(QWidget* owner)
    : QDialog(owner)
{
    use_program_icon();
    // Set before any child exists, so that label() measures its text in this font when it calls
    // adjustSize().
    setFont(ui_font());
    setModal(true);
}

QLabel* modal_form::label(const char* name, const QString& text, QPoint at)
{
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->move(at);
    l->adjustSize();
    return l;
}

QPushButton* modal_form::result_button(const char* name, const QString& text, int result, QRect at)
{
    auto* button = control<QPushButton>(name, at, text);
    // A push button in a QDialog is auto-default and would click itself on Enter while focused;
    // with that off, the key goes on to keyPressEvent().
    button->setAutoDefault(false);
    button->setDefault(false);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
}

void modal_form::tie_label(QLabel* label, QWidget* control, const QString& name)
{
    label->setBuddy(control);
    control->setAccessibleName(name);
    if (auto* box = qobject_cast<QComboBox*>(control); box && box->lineEdit())
        box->lineEdit()->setAccessibleName(name);
}

void modal_form::set_tab_order(std::initializer_list<QWidget*> controls)
{
    // For controls a, b, c the calls are (a, b) and (b, c).
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }
}

void modal_form::keyPressEvent(QKeyEvent* event)
{
    // Escape would reject the dialog and Enter would press a default button: neither ends it.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace davudor
