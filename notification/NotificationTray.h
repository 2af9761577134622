#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

namespace tess {

// The program's icon in the desktop's notification area, as the window drives it: added once,
// modified with the state icon, the tip and possibly a balloon, deleted at the end. The program
// shows `SystemTrayIcon`; tests give a recording fake.
class NotificationTray : public QObject {
    Q_OBJECT
public:
    // Balloon kinds: none, or an error balloon (the critical icon).
    static constexpr int BalloonNone = 0;
    static constexpr int BalloonError = 3;

    using QObject::QObject;

    // False when the desktop offers no notification area: the window must then stay
    // reachable by itself.
    virtual bool IsAvailable() const = 0;
    virtual bool Add() = 0;
    // Sets the icon and the tip; when `balloonKind` is not BalloonNone, also shows a balloon
    // with `title` and `text`.
    virtual bool Modify(const QIcon& icon, const QString& tip, int balloonKind,
                        const QString& title, const QString& text) = 0;
    virtual bool Delete() = 0;

signals:
    // A mouse button (left or right) was released on the icon.
    void Clicked();
    void BalloonClicked();
};

} // namespace tess
