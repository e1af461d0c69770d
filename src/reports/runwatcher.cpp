#include "runwatcher.h"

#include <QEvent>

bool RunWatcher::event(QEvent *event)
{
    // The end is reported after the future has ended, so a report that comes while the
    // future is paused and ended is its end or one before it: all are held until a resume.
    // The resume is queued, so that this report is held with the others first and they all
    // come in their order. It is sent also when the run was resumed or stopped meanwhile:
    // only a resume lets held reports go.
    if (event->type() == QEvent::FutureCallOut && !m_releaseQueued && isPaused() && future().isFinished()) {
        m_releaseQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_releaseQueued = false;
                resume();
            },
            Qt::QueuedConnection);
    }
    return QFutureWatcher<bool>::event(event);
}
