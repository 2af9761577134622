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
    if (!IsAvailable())
        return false;
    icon_.show();
    return true;
}

bool SystemTrayIcon::Modify(const QIcon& icon, const QString& tip, int balloonKind,
                            const QString& title, const QString& text) {
    icon_.setIcon(icon);
    icon_.setToolTip(tip);
    if (balloonKind != BalloonNone && icon_.isVisible())
        icon_.showMessage(title, text, QSystemTrayIcon::Critical);
    return IsAvailable();
}

bool SystemTrayIcon::Delete() {
    icon_.hide();
    return IsAvailable();
}

} // namespace tess
