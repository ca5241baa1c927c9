#include "ui/toolkit/outer_size.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace davudor {

namespace {

// Watches the window until its frame is known, then fits it and goes away. A window system that
// draws no frame never reports one: the size as set is then the outer size.
class outer_size_fitter : public QObject {
public:
    outer_size_fitter(QWidget* window, QSize outer)
        : QObject(window)
        , window_(window)
        , outer_(outer)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            QTimer::singleShot(3000, this, [this] { deleteLater(); });
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
            fit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void fit()
    {
        if (!window_->isVisible() || done_)
            return;
        const QSize frame = window_->frameGeometry().size() - window_->geometry().size();
        if (frame.width() <= 0 && frame.height() <= 0)
            return;
        done_ = true;
        window_->resize(outer_ - frame);
        deleteLater();
    }

    QWidget* window_;
    QSize outer_;
    bool done_ = false;
};

} // namespace

void give_outer_size(QWidget* window, QSize outer)
{
    for (QObject* child : window->children()) {
        if (auto* old = dynamic_cast<outer_size_fitter*>(child)) {
            window->removeEventFilter(old);
            old->deleteLater();
        }
    }
    window->resize(outer);
    new outer_size_fitter(window, outer);
}

} // namespace davudor
