#include "notification/SystemTrayIcon.h"

namespace tess {

SystemTrayIcon::SystemTrayIcon(QObject* parent) : NotificationTray(parent) {
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A left click arrives as Trigger, a right one as Context (no menu is set).
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
                    emit Clicked();
            });
    connect(&icon_, &QSystemTrayIcon::messageClicked, this, &NotificationTray::BalloonClicked);
}

bool SystemTrayIcon::IsAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool SystemTrayIcon::Add() {
    // Shown with its first icon: an icon without a picture is not shown by the desktop.
    added_ = true;
    return IsAvailable();
}

bool SystemTrayIcon::Modify(const QIcon& icon, const QString& tip, int balloonKind,
                            const QString& title, const QString& text) {
    icon_.setIcon(icon);
    icon_.setToolTip(tip);
    if (added_ && !icon_.isVisible() && IsAvailable())
        icon_.show();
    if (balloonKind != BalloonNone && icon_.isVisible())
        icon_.showMessage(title, text, QSystemTrayIcon::Critical);
    return IsAvailable();
}

bool SystemTrayIcon::Delete() {
    added_ = false;
    icon_.hide();
    return IsAvailable();
}

} // namespace tess
