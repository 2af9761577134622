#include "workstation/core/WindowFit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>

namespace tess {

QSize WindowFit::LeastClient(const QWidget& client, const QSize& least) {
    return client.minimumSizeHint().expandedTo(client.minimumSize()).expandedTo(least);
}

void WindowFit::Fit(QWidget& client, QMdiSubWindow* frame, const QSize& least) {
    // Texts just set (a row loaded at the show) have only asked their layouts for a new
    // geometry; until those requests run, the sizes the window's layout reads are stale.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QSize minimum = LeastClient(client, least);
    client.setMinimumSize(minimum);
    const QSize wanted = client.size().expandedTo(minimum);
    if (!frame) {
        client.resize(wanted);
        return;
    }
    // The frame's title bar and borders are its contents margins.
    const QMargins margins = frame->contentsMargins();
    const QSize border(margins.left() + margins.right(), margins.top() + margins.bottom());
    frame->setMinimumSize(minimum + border);
    frame->resize((wanted + border).expandedTo(QSize(0, frame->height())));
}

} // namespace tess
