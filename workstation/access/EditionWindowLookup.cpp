#include "workstation/access/EditionWindowLookup.h"

#include <QMdiArea>
#include <QMdiSubWindow>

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
    if (!frame && area) {
        frame = area->addSubWindow(editor);
        frame->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (frame) {
        // At least what the window's layout needs, whatever size the frame was given.
        frame->resize(frame->size().expandedTo(frame->minimumSizeHint()));
        frame->move(position);
        frame->show();
        if (area)
            KeepInside(*area, *frame);
        if (area)
            area->setActiveSubWindow(frame);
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
