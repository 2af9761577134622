#pragma once

#include "workstation/sitedb/SiteOperator.h"
#include "workstation/users/EnrollerVariant.h"
#include "workstation/users/EnrollerView.h"
#include "workstation/users/SiteEnrollerQueries.h"
#include "workstation/users/TEnrollerReport.h"

#include <QObject>
#include <QSqlDatabase>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>

namespace tess {

class CommandFrameEngine;
class MessageSink;
class usb_hid;

// The enroller of both enrolment dialogs, without widgets: reads identifier numbers from the
// desk enroller (USB HID) or from a site reader put in enrol mode, and hands each one on
// through NumberRead. The dialog's panel (`EnrollerPanel`) forwards the operator's clicks and
// the end message of its command frame, and copies View() onto its controls.
//
// Desk: the device is opened on the dialog's channel; the first tick writes "RAZ", every later
// tick the poll, and the report answering one write is read at the next tick.
// Site: the 6-byte enrol command goes to the reader's controller through the command frame;
// once acknowledged, each tick reads the next enrol event of that reader above the last one.
class EnrollerLogic : public QObject {
    Q_OBJECT
public:
    static constexpr int PollIntervalMs = 1000;
    // The pause between closing the desk enroller and freeing it.
    static constexpr int CloseSettleMs = 100;
    static constexpr int NoReader = -1;

    struct Services {
        MessageSink* messages = nullptr;
        // The site connection (`ConnexionSite`): the reader list and the events.
        std::function<QSqlDatabase()> site;
        SiteOperatorProvider sessionOperator;
        // Makes the desk enroller's transport (the real device; tests give a fake one).
        std::function<std::unique_ptr<usb_hid>()> makeDevice;
        // The dialog's desk length field (4 to 16); 13 when not given.
        std::function<int()> deskLength;
    };

    EnrollerLogic(const EnrollerVariant& variant, Services services, QObject* parent = nullptr);
    ~EnrollerLogic() override;

    // The engine of the dialog's command frame; the site enroller needs one.
    void SetCommandEngine(CommandFrameEngine* engine) { engine_ = engine; }
    // Tests shorten the timers.
    void SetTimings(int pollMs, int closeSettleMs);

    // --- the operator's actions and the events the dialog forwards
    void ChooseDesk();                     // RadioButton_Enrol_BureauClick
    void ChooseSite();                     // RadioButton_Enrol_LectClick
    void SetInternalEnroller(bool ticked); // CheckBoxEnroleurInterneClick
    void SetInternalFormat(int index);     // ComboBoxEnroleurInterne (-1: nothing chosen)
    void PickReader(int row);              // AdvDBLookupComboBox_Lect_SiteGridSelectCell
    void SetMemorise(bool ticked);         // CheckBox_Mem_tsEnroleur
    void StartOrStop();                    // Button_Cmde_EnroleurClick
    void Tick();                           // timerEvenementsTimer
    void CommandAnswered();                // WM_COMMAND_DISPATCH_DONE of the dialog's frame
    void ReceiveEnrollerReport(const QByteArray& report, int count);

    // When the dialog is shown, after its settings: brings back the remembered reader, or the
    // desk when it is gone; starts at once when "Mémoriser" is ticked.
    void RestoreSiteReader();
    // The first part of the dialog's close, once the timer is off: the desk enroller closed and
    // freed, or the site enroller stopped ('F' sent). True when the site enroller was stopped:
    // the dialog then shows its waiting message while the frame delivers the end command.
    bool CloseEnroller();
    // The last part of the close: the reader to remember (-1 for none); the list is closed.
    void RememberSiteReader();

    // --- state
    const EnrollerView& View() const { return view_; }
    bool EnrollerStarted() const { return started_; }
    qint32 SiteReaderNumber() const { return siteReaderNumber_; }
    void SetSiteReaderNumber(qint32 numLect) { siteReaderNumber_ = numLect; }
    qint64 LastEnrolEventId() const { return lastEnrolEventId_; }
    usb_hid* Enroller() const { return enroller_.get(); }
    // A report of the desk enroller waits for the next tick.
    bool ReportReady() const { return reportReady_; }
    bool IsPolling() const { return timerEvenements.isActive(); }
    bool IsReaderListOpen() const { return readerListOpen_; }
    const QVector<EnrollerReader>& Readers() const { return readers_; }
    int CurrentReader() const { return currentReader_; }
    bool InternalEnroller() const { return internal_; }
    int InternalFormat() const { return internalFormat_; }

    QTimer timerEvenements;

signals:
    void ViewChanged();
    // A number read, handed to the dialog (no tick runs while it is handled).
    void NumberRead(const QString& number);

private:
    void ShowReaderCommand(bool visible);
    void OpenReaderList();
    void CloseReaderList();
    void OpenDeskEnroller();
    void StopDeskEnroller();
    QString ReadDeskEnroller();
    void ShowEnrollerFormat();
    void StartSiteEnroller();
    void StopSiteEnroller();
    bool SendReaderEnrolCommand(char letter);
    // The number of the next enrol event, empty when none; false when the read failed.
    bool PollSiteEnroller(QString& number);
    // Back to "reader chosen, stopped" after a start that did not go through.
    void UndoSiteStart();
    void SetPolling(bool on);
    void SetLabel(const QString& text, const QColor& colour);
    int DeskLength() const;
    void Changed() { emit ViewChanged(); }

    EnrollerVariant variant_;
    Services services_;
    CommandFrameEngine* engine_ = nullptr;
    int closeSettleMs_ = CloseSettleMs;

    EnrollerView view_;
    bool started_ = false;
    std::unique_ptr<usb_hid> enroller_;
    TEnrollerReport enrollerReport_;
    bool reportReady_ = false;
    bool resetPending_ = false;
    qint32 siteReaderNumber_ = NoReader;
    qint64 lastEnrolEventId_ = 0;
    bool internal_ = false;
    int internalFormat_ = 0;
    bool readerListOpen_ = false;
    QVector<EnrollerReader> readers_;
    int currentReader_ = -1;
};

} // namespace tess
