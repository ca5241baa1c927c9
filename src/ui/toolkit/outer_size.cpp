#include "outer_size.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace davudor {

namespace {

// The frame the window system gave the last window it framed. A new window is sized with it at
// once, so that it has its outer size even when its own frame is reported late.
QSize last_frame;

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
        connect(&poll_, &QTimer::timeout, this, [this] {
            fit();
            if (--polls_left_ <= 0 && !done_)
                deleteLater(); // no frame is coming: the size as set is the outer size
        });
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            // The window system may report the frame without any event reaching the window.
            if (!poll_.isActive()) {
                polls_left_ = 100;
                poll_.start(20);
            }
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize: fit(); break;
        default: break;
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
        poll_.stop();
        last_frame = frame;
        window_->resize(outer_ - frame);
        deleteLater();
    }

    QWidget* window_;
    QSize outer_;
    bool done_ = false;
    QTimer poll_;
    int polls_left_ = 0;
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
    window->resize(outer - last_frame);
    new outer_size_fitter(window, outer);
}

} // namespace davudor
