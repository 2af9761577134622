#pragma once

#include <QPoint>
#include <QString>

class QMdiArea;
class QObject;
class QWidget;

namespace tess {

// How the list windows find, place, front and close the MDI edition windows of the main
// window. An edition window is known by its class name (without namespace, as
// "TfrmSocieteEdition") and by the id of its row, the int property "RecordId".
class EditionWindowLookup {
public:
    static constexpr const char* RecordIdProperty = "RecordId";

    static QString ClassNameOf(const QObject* window);
    // The first open edition window of that class and row among the area's children.
    static QWidget* Find(QMdiArea* area, const QString& className, int recordId);
    // Puts a new edition window into the area at `position` (area coordinates) and shows it;
    // without an area it is shown as a window of its own. Once shown (its pages built), its
    // client area is at least its layout's minimum and the size it gave itself (WindowFit).
    // A window that would reach past the area's right or bottom edge there is moved back
    // inside it.
    static void Place(QMdiArea* area, QWidget* editor, const QPoint& position);
    // Moves an MDI frame back inside the area's visible part (its top left corner first).
    static void KeepInside(const QMdiArea& area, QWidget& frame);
    static void BringToFront(QWidget* editor);
    // Asks the window to close through its own close protocol; false when it stays open.
    static bool Close(QWidget* editor);
};

} // namespace tess
