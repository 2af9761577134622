#include "workstation/access/EditionWindowLookup.h"

#include "workstation/core/WindowFit.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace tess {

namespace {
QMdiSubWindow* FrameOf(QWidget* editor) {
    return editor ? qobject_cast<QMdiSubWindow*>(editor->parentWidget()) : nullptr;
}
} // namespace

void EditionWindowLookup::KeepInside(const QMdiArea& area, QWidget& frame) {
    // The cascade right of the list would put the window partly past the right or bottom edge
    // of the area: it is moved back in, never past the left or top edge.
    const QSize room = area.viewport()->size();
    const int x = qMax(0, qMin(frame.x(), room.width() - frame.width()));
    const int y = qMax(0, qMin(frame.y(), room.height() - frame.height()));
    frame.move(x, y);
}

QString EditionWindowLookup::ClassNameOf(const QObject* window) {
    if (!window)
        return {};
    const QString name = QString::fromLatin1(window->metaObject()->className());
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

QWidget* EditionWindowLookup::Find(QMdiArea* area, const QString& className, int recordId) {
    if (!area)
        return nullptr;
    for (QMdiSubWindow* frame : area->subWindowList()) {
        QWidget* editor = frame->widget();
        // A closed frame waits for its deletion hidden: it no longer edits anything.
        if (!editor || frame->isHidden())
            continue;
        const QVariant id = editor->property(RecordIdProperty);
        if (ClassNameOf(editor) == className && id.isValid() && id.toInt() == recordId)
            return editor;
    }
    return nullptr;
}

void EditionWindowLookup::Place(QMdiArea* area, QWidget* editor, const QPoint& position) {
    QMdiSubWindow* frame = FrameOf(editor);
    // The size the window gave itself is its designed client area; the frame it joins lays it
    // out at the frame's own size.
    const QSize designed =
        !frame && editor->testAttribute(Qt::WA_Resized) ? editor->size() : QSize();
    if (!frame && area) {
        frame = area->addSubWindow(editor);
        frame->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (frame) {
        const QPointer<QWidget> shown(editor);
        frame->move(position);
        frame->show();
        // The window builds its pages at its first show, which the frame's show delivered:
        // only now is what its layout needs known.
        if (shown && frame->widget() == shown)
            WindowFit::Fit(*shown, frame, designed);
        if (area) {
            KeepInside(*area, *frame);
            area->setActiveSubWindow(frame);
        }
    } else {
        editor->move(position);
        editor->show();
    }
}

void EditionWindowLookup::BringToFront(QWidget* editor) {
    if (QMdiSubWindow* frame = FrameOf(editor)) {
        frame->showNormal();
        frame->raise();
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
    } else if (editor) {
        editor->raise();
        editor->activateWindow();
    }
}

bool EditionWindowLookup::Close(QWidget* editor) {
    if (QMdiSubWindow* frame = FrameOf(editor))
        return frame->close();
    return editor ? editor->close() : true;
}

} // namespace tess
