#pragma once

#include "workstation/core/TEvenementsPerso.h"
#include "workstation/events/AlarmSound.h"
#include "workstation/events/LiveEventFeed.h"
#include "workstation/events/TracePause.h"
#include "workstation/sitedb/SiteOperator.h"

#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <functional>
#include <memory>

namespace tess {

class HomeWindowFactory;
class MessageSink;
class Session;
class TdmApplication;
class TdmSite;

// What the live event window works with. The windows it opens come by the home window's names
// ("TfrmUtilisateurEdition" with the user number, "TForm_Cde_Centralisation" with command 0):
// `Register` gives the home window's factory; tests give a recorder.
struct LiveEventWindowContext {
    using WindowMaker = std::function<QWidget*(const QString& name, QWidget* owner,
                                               Session* session, int argument)>;
    using PlayerMaker = std::function<std::unique_ptr<SoundPlayer>()>;

    // The operator's event settings (`TJ_OPR_LIB`) and the grid's column states (`OPR_EVENTS`).
    TdmApplication* application = nullptr;
    // `ConnexionSite`: the polls, the photo, the sound file, the user's sectors.
    TdmSite* site = nullptr;
    MessageSink* messages = nullptr;
    WindowMaker makeWindow;
    // The alarm's player, made at the first alarm (none: Qt Multimedia's `SoundEffectPlayer`),
    // and the alarm's 2000 ms pause (none: a timer).
    PlayerMaker makePlayer;
    AlarmSound::Pause alarmPause;
};

// "Evènements": the events of the open site as they arrive. The window polls `T_EVENEMENTS_EVEN`
// every second for the rows above the last one read, shows those whose code the operator chose
// in the operator's colour, newest on top (999 at most), shows the photo and name of the user
// of the newest user event, and sounds the alarm for the codes marked with a sound until
// "Arrêt alarme". One instance exists while a site is open; the home window creates it after
// the site opened and deletes it when the site closes, shown or not.
//
// A poll runs to its end without running the message loop: its rows go in with the grid's
// updates suspended, and a resume, a scroll or a selection coming from the poll itself starts
// no second poll. So the home window's direct delete never lands in the middle of a poll. A
// failing poll is reported once (until a poll succeeds again) and the poll timer is armed
// again, so that the trace resumes by itself when the database is back.
class TfrmEvenements : public QWidget {
    Q_OBJECT
public:
    static constexpr int HelpContext = 8000;
    static constexpr int PollIntervalMs = 1000;
    static constexpr int PauseTickMs = 1000;
    static constexpr int Columns = LiveEventPoll::GridColumns;
    // The object of a row's cell 0: the user number to open (0 for none).
    static constexpr int UserRole = Qt::UserRole;

    TfrmEvenements(QWidget* owner, Session* session, qint32 operatorId,
                   LiveEventWindowContext context);
    // `FormDestroy`: the alarm stops, the grid's column states go to the operator's row.
    ~TfrmEvenements() override;

    // Makes the home window create this window ("TfrmEvenements", the operator id as number);
    // without a window maker in `context`, the factory makes the windows this one opens.
    static void Register(HomeWindowFactory& factory, LiveEventWindowContext context);

    // `WM_EVENT_SETTINGS_CHANGED`: the operator's settings read again when the id is this
    // window's operator; any other id changes nothing.
    void ReloadEventSettings(qint32 operatorId);

    void timerEvenementsTimer();
    void ShowUserPhoto(qint32 user, const QString& name);
    void ActionAffichageExecute();
    void ActionConnexionExecute();
    void ActionArretTraceExecute();
    void ActionReprendTraceExecute();
    void timerDefilementTimer();
    void sgEventsSelectionChanged();
    void sgEventsTopLeftChanged();
    void sgEventsClickSort(int column);
    void sgEventsDblClickCell(int row);
    void acknowledgmentButtonClick();

    quint64 LastEventId() const { return feed_.LastEventId(); }
    const TracePause& Pause() const { return pause_; }
    bool IsAlarmSounding() const { return alarm_ && alarm_->IsSounding(); }
    AlarmSound* Alarm() const { return alarm_.get(); }
    bool HasEventSettings() const { return settings_ != nullptr; }
    // The column states as they are saved.
    QString ColumnStates() const;

    // Components.
    QToolBar* ActionToolBar1 = nullptr;
    QAction* ActionAffichage = nullptr;
    QAction* ActionConnexion = nullptr;
    QAction* ActionArretTrace = nullptr;
    QAction* ActionReprendTrace = nullptr;
    QTableWidget* sgEvents = nullptr;
    QTimer* timerEvenements = nullptr;
    QTimer* timerDefilement = nullptr;
    QLabel* imgUtilisateur = nullptr;
    QLabel* labLibelle = nullptr;
    // Hidden: holds the picture shown for a user without photo.
    QLabel* Image1 = nullptr;
    QPushButton* acknowledgmentButton = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    void BuildComponents();
    void RefillImageList();
    void BuildEventSettings();
    void ReadLastEventId();
    void ReadColumnStates();
    void AddEventRows(int added);
    void AddEventRow(int gridRow, const LiveEventFeed::Shown& shown);
    void StartAlarm();
    void ViewMoved(bool atNewestRow);
    void ShowResumeCaption();
    void SetColumnHidden(int column, bool hidden);
    // A failing read of the poll: reported once, after the poll, until a poll succeeds.
    void ReportPollFailure(const QString& method, const QString& error);
    SiteOperator SessionOperator() const;
    int LanguageOffset() const;

    Session* session_;
    qint32 operatorId_;
    LiveEventWindowContext context_;
    std::unique_ptr<TEvenementsPerso> settings_;
    LiveEventFeed feed_;
    TracePause pause_;
    QString resumeCaption_;
    std::unique_ptr<AlarmSound> alarm_;
    // Widths of the columns the operator hid, by column, to save them with the states.
    QList<int> hiddenWidths_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool polling_ = false;
    bool pollFailureReported_ = false;
};

} // namespace tess
