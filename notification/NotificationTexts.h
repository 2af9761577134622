#pragma once

#include <QString>
#include <QStringList>

namespace tess {

// The program's own 29 texts (`ListBoxCentralisationNotification`), read by index: written in
// French, shown in the program's language (TextTranslation).
namespace NotificationTexts {

enum Index {
    DatabaseRegistryError = 0,
    PasswordError = 1,
    Notice = 2,
    Version = 3,
    BalloonTitle = 4,
    ControllersError = 5,
    ConnexionError = 6,
    DatabaseOpenError = 7,
    IniSettingsError = 8,
    IniFileError = 9,
    // "Centrale 1" .. "Centrale 10": ControllerName + n - 1.
    ControllerName = 10,
    ServiceErrorState = 20,
    ServiceErrorBalloon = 21,
    ServerStoppedState = 22,
    ControllerLost = 23,
    ControllerConnected = 24,
    ControllerDisconnected = 25,
    AlarmState = 26,
    AlarmBalloon = 27,
    ServerRunningState = 28,
};

// All of them in index order, in French.
const QStringList& All();
// The text at `index` in the program's language, empty outside the list.
QString Text(int index);

} // namespace NotificationTexts

} // namespace tess
