#pragma once

#include "notification/NotificationTray.h"

#include <QSystemTrayIcon>

namespace tess {

// The notification-area icon of the desktop, where it offers one.
class SystemTrayIcon : public NotificationTray {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject* parent = nullptr);

    bool IsAvailable() const override;
    bool Add() override;
    bool Modify(const QIcon& icon, const QString& tip, int balloonKind, const QString& title,
                const QString& text) override;
    bool Delete() override;

private:
    QSystemTrayIcon icon_;
    bool added_ = false;
};

} // namespace tess
