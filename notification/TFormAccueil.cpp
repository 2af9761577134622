#include "notification/TFormAccueil.h"

#include "common/ControllerNumberPrefix.h"
#include "common/ProcessHelpers.h"
#include "common/TextColour.h"
#include "common/VersionInfo.h"
#include "common/WindowTextTranslator.h"
#include "common/platform/LogFile.h"
#include "notification/DesktopWindows.h"
#include "notification/NotificationTexts.h"
#include "notification/ServiceLogWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tess {

namespace {

using namespace NotificationTexts;

// ImageList1: neutral (grey), service running (green), alarm (red) discs.
QIcon StateIcon(const QColor& colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(3, 3, 26, 26));
    return QIcon(pixmap);
}

} // namespace

TFormAccueil::TFormAccueil(NotificationTray& tray, Options options, QWidget* parent)
    : QWidget(parent), tray_(tray), options_(std::move(options)),
      startup_(options_.dataFolder, options_.decipher), client_('C', options_.port) {
    setObjectName(QStringLiteral("FormAccueil"));
    setWindowTitle(CentralisationServerWindowTitle);
    trayAvailable_ = tray_.IsAvailable();
    // Only the system menu. Beside a notification area: always on top, shown on a click of the
    // icon, no task-bar entry. Without one the window is shown at the start and stays up the
    // whole run: it keeps below the windows opened after it, never takes the focus from the
    // workstation that started it, and is placed clear of the windows shown (ShowPlaced).
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (trayAvailable_)
        flags |= Qt::Tool | Qt::WindowStaysOnTopHint;
    else
        setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlags(flags);
    setFixedSize(ClientWidth, ClientHeight);

    ImageList1 = {StateIcon(Qt::gray), StateIcon(Qt::darkGreen), StateIcon(Qt::red)};

    ListBoxCentralisationNotification = new QListWidget(this);
    ListBoxCentralisationNotification->setObjectName(
        QStringLiteral("ListBoxCentralisationNotification"));
    for (int index = 0; index < NotificationTexts::All().size(); ++index)
        ListBoxCentralisationNotification->addItem(NotificationTexts::Text(index));
    ListBoxCentralisationNotification->hide();

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(32, 32);
    Label_Notice = new QLabel(this);
    Label_Notice->setObjectName(QStringLiteral("Label_Notice"));
    Label_Version = new QLabel(this);
    Label_Version->setObjectName(QStringLiteral("Label_Version"));
    Label2 = new QLabel(QStringLiteral("Centrale(s) surveillance des connexions. "), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label_Etat_Centralisation =
        new QLabel(QStringLiteral("Tessaline, serveur centralisation arrêté."), this);
    Label_Etat_Centralisation->setObjectName(QStringLiteral("Label_Etat_Centralisation"));
    Label_Etat_Centralisation->setAlignment(Qt::AlignCenter);
    Label_Balloon = new QLabel(this);
    Label_Balloon->setObjectName(QStringLiteral("Label_Balloon"));
    Label_Balloon->setAlignment(Qt::AlignCenter);
    Label_Balloon->setWordWrap(true);
    Label_Balloon->hide();
    Button1 = new QPushButton(QStringLiteral("Consulter l'historique"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button_Quitter = new QPushButton(QStringLiteral("Quitter"), this);
    Button_Quitter->setObjectName(QStringLiteral("Button_Quitter"));
    Button_Quitter->hide(); // never offered
    AdvSmoothProgressBar = new QProgressBar(this);
    AdvSmoothProgressBar->setObjectName(QStringLiteral("AdvSmoothProgressBar"));
    AdvSmoothProgressBar->setRange(0, CentralisationCommandClient::StatusTicks);
    AdvSmoothProgressBar->setValue(0);
    AdvSmoothProgressBar->setFormat(QStringLiteral("%p%"));

    auto* selection = new QWidget;
    auto* selectionLayout = new QGridLayout(selection);
    selectionLayout->setContentsMargins(4, 2, 4, 2);
    selectionLayout->setVerticalSpacing(1);
    for (int i = 0; i < ControllerCount; ++i) {
        const int n = i + 1;
        auto* check = new QCheckBox(selection);
        check->setObjectName(QStringLiteral("CheckBox_Selection_Centrale_%1").arg(n));
        check->setEnabled(false);
        check->hide();
        auto* label = new QLabel(QStringLiteral("Centrale %1").arg(n), selection);
        label->setObjectName(QStringLiteral("Label_Selection_Centrale_%1").arg(n));
        label->setToolTip(QStringLiteral("Centrale déconnectée."));
        label->hide();
        selectionLayout->addWidget(check, i, 0);
        selectionLayout->addWidget(label, i, 1);
        CheckBox_Selection_Centrale[i] = check;
        Label_Selection_Centrale[i] = label;
    }
    selectionLayout->setColumnStretch(1, 1);
    selectionLayout->setRowStretch(ControllerCount, 1);
    ScrollBox_Selection_Centrales = new QScrollArea(this);
    ScrollBox_Selection_Centrales->setObjectName(QStringLiteral("ScrollBox_Selection_Centrales"));
    ScrollBox_Selection_Centrales->setWidget(selection);
    ScrollBox_Selection_Centrales->setWidgetResizable(true);

    auto* header = new QHBoxLayout;
    header->addWidget(Image1);
    auto* versions = new QVBoxLayout;
    versions->addWidget(Label_Notice);
    versions->addWidget(Label_Version);
    header->addLayout(versions, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(3);
    layout->addLayout(header);
    layout->addWidget(Label2);
    layout->addWidget(ScrollBox_Selection_Centrales, 1);
    layout->addWidget(Label_Etat_Centralisation);
    layout->addWidget(Label_Balloon);
    layout->addWidget(AdvSmoothProgressBar);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    buttons->addWidget(Button_Quitter);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TFormAccueil::Button1Click);
    connect(Button_Quitter, &QPushButton::clicked, this, &TFormAccueil::Button_QuitterClick);
    connect(&tray_, &NotificationTray::Clicked, this, &TFormAccueil::TrayClicked);
    connect(&tray_, &NotificationTray::BalloonClicked, this, &TFormAccueil::TrayBalloonClicked);

    placeTimer_.setInterval(50);
    connect(&placeTimer_, &QTimer::timeout, this, &TFormAccueil::PlaceWithFrame);

    client_.SetEndOnNoAnswer(true);
    connect(&client_, &CentralisationCommandClient::CountdownShown, this,
            [this](int position) { AdvSmoothProgressBar->setValue(position); });
    connect(&client_, &CentralisationCommandClient::StatusAnswered, this,
            &TFormAccueil::ShowServiceStatus);
    connect(&client_, &CentralisationCommandClient::NoAnswer, this,
            [this](char) { ShowServiceStopped(true); });
    connect(&client_, &CentralisationCommandClient::ConnectionFailed, this, [this] {
        client_.Close();
        ShowServiceStopped(true);
    });
    // Another account listening on the service's port: one line in the log this program shows.
    client_.SetDataFolder(options_.dataFolder);
    connect(&client_, &CentralisationCommandClient::ListenerRefused, this,
            [this](const QString& line) {
                LogFile(QDir(options_.dataFolder).filePath(QStringLiteral("Tessaline.log")))
                    .Append(line);
            });
    // The window lives hidden behind its icon, whose tip and balloons read its texts: they are
    // put in the program's language now rather than at the first show.
    WindowTextTranslator::Translate(this);
}

TFormAccueil::~TFormAccueil() {
    FormDestroy();
}

QString TFormAccueil::Text(int index) const {
    const QListWidgetItem* item = ListBoxCentralisationNotification->item(index);
    return item ? item->text() : QString();
}

// ------------------------------------------------------------------------ creation and end

void TFormAccueil::FormCreate() {
    quit_ = false;
    SetPendingError(NotificationTray::BalloonNone, QString());
    iconState_ = IconNeutral;
    SetImage(IconNeutral);
    // The tray icon first: a start-up error is shown in its balloon.
    UpdateTrayIcon(TrayAction::Add, NotificationTray::BalloonNone, QString());
    UpdateTrayIcon(TrayAction::Modify, NotificationTray::BalloonNone, QString());

    Label_Notice->setText(Text(Notice) + GetVersionInfoValue(QStringLiteral("LegalCopyright")));
    Label_Version->setText(Text(Version) + GetVersionInfoValue(QStringLiteral("ProductVersion")));

    startup_.ReadDatabaseRegistry();
    startup_.DecryptDatabasePassword();
    StartMonitoring();

    // Without a notification area nothing would lead back to a hidden window.
    if (!trayAvailable_)
        ShowPlaced();
}

void TFormAccueil::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    client_.Close();
    startup_.CloseDatabase();
    UpdateTrayIcon(TrayAction::Delete, NotificationTray::BalloonNone, QString());
}

void TFormAccueil::EndSession() {
    quit_ = true;
    close();
}

void TFormAccueil::closeEvent(QCloseEvent* event) {
    // FormCloseQuery: only the end of the program closes the window; the close box hides it.
    if (!quit_) {
        event->ignore();
        if (trayAvailable_)
            hide();
        else
            showMinimized();
        return;
    }
    event->accept();
    FormDestroy();
    emit Closed();
}

void TFormAccueil::Button_QuitterClick() {
    EndSession();
}

void TFormAccueil::Button1Click() {
    // The log of the service, or of the workstation's in-process server, in the data folder.
    const QString path = QDir(options_.dataFolder).filePath(QStringLiteral("Tessaline.log"));
    if (!logWindow_) {
        // A window of its own, on top when this one is, and freed with it.
        logWindow_ = new ServiceLogWindow(this);
        logWindow_->setWindowFlag(Qt::WindowStaysOnTopHint, trayAvailable_);
    }
    QString reason;
    if (!logWindow_->Load(path, reason)) {
        logWindow_->hide();
        UpdateTrayIcon(TrayAction::Modify, NotificationTray::BalloonError, reason);
        return;
    }
    logWindow_->show();
    logWindow_->raise();
    logWindow_->activateWindow();
}

// ------------------------------------------------------------------------ tray icon

bool TFormAccueil::UpdateTrayIcon(TrayAction action, int balloonKind, const QString& text) {
    switch (action) {
    case TrayAction::Add:
        return tray_.Add();
    case TrayAction::Delete:
        return tray_.Delete();
    case TrayAction::Modify:
        if (balloonKind != NotificationTray::BalloonNone && !trayAvailable_) {
            Label_Balloon->setText(text);
            Label_Balloon->show();
        }
        return tray_.Modify(ImageList1[imageIndex_], Label_Etat_Centralisation->text(), balloonKind,
                            Text(BalloonTitle), text);
    }
    return false;
}

void TFormAccueil::TrayClicked() {
    if (isVisible())
        hide();
    else
        ShowPlaced();
}

void TFormAccueil::TrayBalloonClicked() {
    if (!isVisible())
        ShowPlaced();
}

void TFormAccueil::ShowPlaced() {
    if (!trayAvailable_) {
        ShowClear();
        return;
    }
    const auto place = [this] {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            const QSize size = frameGeometry().size();
            move(area.x() + area.width() - size.width() - RightMargin,
                 area.y() + area.height() - size.height() - BottomMargin);
        }
    };
    place();
    show();
    // The frame's size is known once the window is shown the first time.
    place();
}

std::optional<WindowPlacement::Place> TFormAccueil::ClearPlace() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const QList<QRect> others = options_.otherWindows ? options_.otherWindows(winId())
                                                      : DesktopWindows::OtherFrames(winId());
    return WindowPlacement::Find(screen->availableGeometry(), frameGeometry().size(), others,
                                 RightMargin, RightMargin);
}

void TFormAccueil::ShowClear() {
    const std::optional<WindowPlacement::Place> place = ClearPlace();
    if (!place) {
        show();
        return;
    }
    // Not moved while it goes minimised (a window manager shows a window moved then): it takes
    // its place when restored (changeEvent).
    if (place->minimised) {
        showMinimized();
        return;
    }
    move(place->topLeft);
    show();
    // The window manager frames the window a moment after it is shown: once the frame is known
    // (or after a while without one, where no manager frames windows) the place is found again
    // for the window with its frame.
    framedWait_.start();
    placeTimer_.start();
}

void TFormAccueil::PlaceWithFrame() {
    const bool framed = frameGeometry().size() != size();
    if (!framed && framedWait_.elapsed() < FrameWaitMs)
        return;
    placeTimer_.stop();
    if (!framed || !isVisible() || isMinimized())
        return;
    const std::optional<WindowPlacement::Place> place = ClearPlace();
    if (!place)
        return;
    if (place->minimised)
        showMinimized();
    else if (place->topLeft != frameGeometry().topLeft())
        move(place->topLeft);
}

void TFormAccueil::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || trayAvailable_ || isMinimized())
        return;
    // Restored by the operator (from the task bar): at the free place found now, else at the
    // bottom right, over the others, since it was asked for; never where a window minimised
    // before it had a place was put (the top left, over the workstation's menus).
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if (!(change->oldState() & Qt::WindowMinimized))
        return;
    if (const std::optional<WindowPlacement::Place> place = ClearPlace())
        move(place->topLeft);
}

// ------------------------------------------------------------------------ start-up

void TFormAccueil::SetPendingError(int kind, const QString& text) {
    startup_.SetPendingError(kind, text);
}

void TFormAccueil::StartMonitoring() {
    client_.Close();
    startup_.CloseDatabase();
    if (startup_.ReadIniSettings() && startup_.OpenDatabase())
        LoadControllers();
    // The settings are read once: the program holds nothing of the engine for the rest of its
    // run, which goes on after the workstation that started it quit.
    if (options_.endEngineAfterStart)
        startup_.EndEngine();
    if (startup_.HasPendingError()) {
        // Shown once; the service is then never contacted.
        const NotificationStartup::PendingError pending = startup_.Pending();
        startup_.ClearPendingError();
        UpdateTrayIcon(TrayAction::Modify, pending.kind, pending.text);
        return;
    }
    // No countdown, "C" due at the first tick once connected.
    client_.SetCurrentCommand('C');
    client_.Open();
}

void TFormAccueil::LoadControllers() {
    startup_.ReadControllerLabels();
    ShowControllerLabels();
    startup_.ReadMonitoredControllers();
    for (int n = 1; n <= ControllerCount; ++n)
        CheckBox_Selection_Centrale[n - 1]->setChecked(startup_.IsMonitored(n));
    startup_.CloseDatabase();
}

void TFormAccueil::ShowControllerLabels() {
    const auto& controllers = startup_.Controllers();
    for (int i = 0; i < ControllerCount; ++i) {
        Label_Selection_Centrale[i]->setText(ControllerNumberPrefix(i + 1) + controllers[i].label);
        Label_Selection_Centrale[i]->setVisible(controllers[i].present);
        CheckBox_Selection_Centrale[i]->setVisible(controllers[i].present);
    }
}

// ------------------------------------------------------------------------ state display

void TFormAccueil::SetImage(int index) {
    imageIndex_ = index;
    Image1->setPixmap(ImageList1[index].pixmap(32, 32));
}

void TFormAccueil::SetStateLabel(const QColor& colour, const QString& text) {
    SetTextColour(Label_Etat_Centralisation, colour);
    Label_Etat_Centralisation->setText(text);
}

void TFormAccueil::ShowServiceStatus() {
    const QByteArray& block = client_.Answer();
    bool alarm = false;
    for (int n = 1; n <= ControllerCount; ++n) {
        const char state = block.at(n);
        if (state == 'A') {
            SetControllerState(n, Qt::red, Text(ControllerLost));
            alarm = true;
        } else if (state == 'C') {
            SetControllerState(n, Qt::darkGreen, Text(ControllerConnected));
        } else {
            SetControllerState(n, WindowTextColour(), Text(ControllerDisconnected));
        }
    }
    if (block.at(0) == 'C') {
        // A lasting alarm gives one balloon only: nothing changes while the state holds.
        if (alarm && iconState_ != IconAlarm) {
            iconState_ = IconAlarm;
            SetImage(IconAlarm);
            SetStateLabel(Qt::red, Text(AlarmState));
            UpdateTrayIcon(TrayAction::Modify, NotificationTray::BalloonError, Text(AlarmBalloon));
        } else if (!alarm && iconState_ != IconRunning) {
            iconState_ = IconRunning;
            SetImage(IconRunning);
            SetStateLabel(Qt::darkGreen, Text(ServerRunningState));
            AdvSmoothProgressBar->show();
            UpdateTrayIcon(TrayAction::Modify, NotificationTray::BalloonNone, QString());
        }
    } else if (iconState_ != IconNeutral || !stateShown_) {
        // The first answer is shown whatever it says, as the control window shows it: a server
        // that answers with its controller server off (the workstation's in-process server on
        // a site whose centralisation is not switched on, a service stopped by "A") reads
        // "serveur état arrêt", not the caption of a program that never reached one.
        ShowServiceStopped(false);
    }
    stateShown_ = true;
}

void TFormAccueil::ShowServiceStopped(bool error) {
    AdvSmoothProgressBar->hide();
    iconState_ = IconNeutral;
    if (error) {
        SetImage(IconAlarm);
        SetStateLabel(Qt::red, Text(ServiceErrorState));
        UpdateTrayIcon(TrayAction::Modify, NotificationTray::BalloonError,
                       Text(ServiceErrorBalloon));
    } else {
        SetImage(IconNeutral);
        // The frame colour of the design is the plain text colour of the style.
        SetStateLabel(WindowTextColour(), Text(ServerStoppedState));
        UpdateTrayIcon(TrayAction::Modify, NotificationTray::BalloonNone, QString());
    }
}

void TFormAccueil::SetControllerState(int controller, const QColor& colour, const QString& text) {
    QLabel* label = Label_Selection_Centrale[controller - 1];
    SetTextColour(label, colour);
    // "Centrale n" and the state, a blank between them as in the control window.
    label->setToolTip(Text(ControllerName + controller - 1) + QLatin1Char(' ') + text);
}

} // namespace tess
