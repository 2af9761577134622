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
    // A window of fixed size was fixed at the size its layout gave before the show (before
    // its style, pages and texts were in place; the MDI frame it joined kept only its
    // maximum): it stays fixed, at that size or at what it needs now when that is more.
    const QSize maximum = client.maximumSize();
    const bool fixed = maximum.width() < QWIDGETSIZE_MAX && maximum.height() < QWIDGETSIZE_MAX;
    const QSize minimum = LeastClient(client, least);
    const QSize wanted = fixed ? minimum.expandedTo(maximum) : client.size().expandedTo(minimum);
    if (fixed)
        client.setFixedSize(wanted);
    else
        client.setMinimumSize(minimum);
    if (!frame) {
        client.resize(wanted);
        return;
    }
    // The frame's title bar and borders are its contents margins.
    const QMargins margins = frame->contentsMargins();
    const QSize border(margins.left() + margins.right(), margins.top() + margins.bottom());
    if (fixed) {
        frame->setFixedSize(wanted + border);
        return;
    }
    frame->setMinimumSize(minimum + border);
    frame->resize((wanted + border).expandedTo(QSize(0, frame->height())));
}

} // namespace tess
