#pragma once

#include "common/CentralisationCommandClient.h"
#include "notification/NotificationStartup.h"
#include "notification/NotificationTray.h"
#include "notification/WindowPlacement.h"

#include <QColor>
#include <QElapsedTimer>
#include <QIcon>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace tess {

class ServiceLogWindow;

// "Tessaline serveur centralisation": the notification program's window. Created hidden; its
// icon in the notification area shows whether the centralisation service runs and whether the
// monitored controllers are connected to it, a click on the icon shows or hides the window.
// At its creation it reads the settings and the site's controllers once (NotificationStartup),
// then polls the service's status block over the local command port.
class TFormAccueil : public QWidget {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 452;
    static constexpr int ClientHeight = 292;
    // The window's place when shown: this far from the bottom and the right of the screen.
    static constexpr int BottomMargin = 45;
    static constexpr int RightMargin = 5;
    static constexpr int ControllerCount = NotificationStartup::ControllerCount;

    enum class TrayAction { Add, Modify, Delete };
    enum IconState { IconNeutral = 0, IconRunning = 1, IconAlarm = 2 };

    struct Options {
        QString dataFolder;
        quint16 port = CentralisationCommandClient::CommandPort;
        NotificationStartup::Decipher decipher;
        // The program's own run: once the start has read the site, the process's embedded
        // engine is ended (NotificationStartup::EndEngine). Off for a window made inside
        // another program (tests), whose engine serves that program.
        bool endEngineAfterStart = false;
        // The frames of the other windows shown, the window's own id given (without a
        // notification area); empty: DesktopWindows::OtherFrames.
        std::function<QList<QRect>(WId own)> otherWindows;
    };

    TFormAccueil(NotificationTray& tray, Options options, QWidget* parent = nullptr);
    ~TFormAccueil() override;

    // The start: tray icon, versions, settings and controllers, then the polling or the
    // pending start-up error.
    void FormCreate();
    // The end: polling off, database closed, tray icon deleted. Runs once.
    void FormDestroy();
    // The quit flag set, then the window closed: the end of the program (a termination signal,
    // the end of the desktop session).
    void EndSession();

    bool UpdateTrayIcon(TrayAction action, int balloonKind, const QString& text);
    void SetPendingError(int kind, const QString& text);
    void StartMonitoring();
    void LoadControllers();
    void ShowControllerLabels();
    void ShowServiceStatus();
    void ShowServiceStopped(bool error);
    void SetControllerState(int controller, const QColor& colour, const QString& text);
    // Tray messages: a click shows or hides the window, a balloon click shows it.
    void TrayClicked();
    void TrayBalloonClicked();
    // Shows the window at its place at the bottom right of the screen; without a notification
    // area, at the free place nearest to it (ShowClear).
    void ShowPlaced();
    // Shows the window where it covers none of the windows shown (WindowPlacement), or
    // minimised when no such place is free: restored, it takes the free place found then, else
    // the bottom right.
    void ShowClear();
    // How long ShowClear waits for the window manager's frame before it places the window
    // again with it.
    static constexpr int FrameWaitMs = 2000;
    // Shows the service's log (`Tessaline.log` of the data folder) in the program's own
    // window, or says in a balloon why it cannot.
    void Button1Click();
    // The log's window once opened, else null.
    ServiceLogWindow* LogWindow() const { return logWindow_; }
    void Button_QuitterClick();

    QString Text(int index) const;
    int GetIconState() const { return iconState_; }
    // Which of ImageList1's icons Image1 holds.
    int ImageIndex() const { return imageIndex_; }
    bool QuitFlag() const { return quit_; }
    bool IsDestroyed() const { return destroyed_; }
    CentralisationCommandClient& Client() { return client_; }
    const NotificationStartup& Startup() const { return startup_; }

    // Components.
    QLabel* Image1 = nullptr;
    QLabel* Label_Notice = nullptr;
    QLabel* Label_Version = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label_Etat_Centralisation = nullptr;
    // Shows the last balloon's text inside the window when the desktop has no notification area.
    QLabel* Label_Balloon = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button_Quitter = nullptr;
    QScrollArea* ScrollBox_Selection_Centrales = nullptr;
    std::array<QLabel*, ControllerCount> Label_Selection_Centrale{};
    std::array<QCheckBox*, ControllerCount> CheckBox_Selection_Centrale{};
    QProgressBar* AdvSmoothProgressBar = nullptr;
    std::array<QIcon, 3> ImageList1;
    QListWidget* ListBoxCentralisationNotification = nullptr;

signals:
    // The window really closed (the quit flag was set): the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetImage(int index);
    void PlaceWithFrame();
    // The free place for the window's frame on the primary screen's work area, else the bottom
    // right with `minimised` set; none without a screen.
    std::optional<WindowPlacement::Place> ClearPlace();
    void SetStateLabel(const QColor& colour, const QString& text);

    NotificationTray& tray_;
    Options options_;
    NotificationStartup startup_;
    CentralisationCommandClient client_;
    bool trayAvailable_ = false;
    bool quit_ = false;
    bool destroyed_ = false;
    int iconState_ = IconNeutral;
    int imageIndex_ = 0;
    ServiceLogWindow* logWindow_ = nullptr;
    // A status block was shown since the start.
    bool stateShown_ = false;
    // ShowClear's second placement, once the frame is known.
    QTimer placeTimer_;
    QElapsedTimer framedWait_;
};

} // namespace tess
