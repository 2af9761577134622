/*
 * Reads identifier numbers from a desk device or a site reader, with one timer serving both.
 * StartOrStop starts the chosen source; each Tick fetches at most one number and emits NumberRead.
 * The site path has an extra stage: polling begins in CommandAnswered, once the enrol command is
 * acknowledged, so SetCommandEngine must come before a site start. The state of the controls is
 * kept in view_ and announced through ViewChanged, while started_ and view_.deskChosen select the
 * branch taken.
 */
#include "workstation/users/EnrollerLogic.h"

#include "common/commands/CommandFrameEngine.h"
#include "common/commands/TCommandAnswer.h"
#include "common/commands/TCommandFrame.h"
#include "common/hid/usb_hid.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>

namespace tess {

namespace {

const char* const kDeskStart = "Activer enrôleur bureau";
const char* const kDeskStop = "Arrêter enrôleur bureau";
const char* const kSiteStart = "Commander enrôleur site";
const char* const kSiteStop = "Arrêter enrôleur site";
const char* const kReading = "Lecture d'identifiant avec enrôleur";
const char* const kWaitingCommand = "Attente commande enrôleur site";
const char* const kNoSiteReader = "Aucun enrôleur de site sélectionné";
const char* const kDeskLabel = "Enrôleur bureau";
const char* const kSiteLabel = "Enrôleur site";
const char* const kCommandDone = "commande exécutée";

constexpr int kDefaultDeskLength = 13;
constexpr int kTextReadError = 3;
constexpr int kTextBadLength = 89;

const QColor kBlue(Qt::blue);
const QColor kRed(Qt::red);

QString Text(const char* text) {
    return QString::fromUtf8(text);
}

// The SQL-wait cursor while the last event is read.
class WaitCursor {
public:
    WaitCursor() {
        // Only a GUI application has a cursor to override; under a plain QCoreApplication set_
        // stays false, so the destructor restores nothing.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            set_ = true;
        }
    }
    ~WaitCursor() {
        if (set_)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool set_ = false;
};

} // namespace

EnrollerLogic::EnrollerLogic(const EnrollerVariant& variant, Services services, QObject* parent)
    : QObject(parent), variant_(variant), services_(std::move(services)) {
    timerEvenements.setInterval(PollIntervalMs);
    connect(&timerEvenements, &QTimer::timeout, this, &EnrollerLogic::Tick);
    view_.buttonCaption = Text(kDeskStart);
    view_.label = variant_.colouredLabel ? Text(kReading) : Text(kDeskLabel);
    view_.labelColour = variant_.colouredLabel ? kBlue : QColor();
}

// Closes the device without the settling pause and sends no 'F' to a site reader; the orderly stop
// is CloseEnroller, to be called before destruction.
EnrollerLogic::~EnrollerLogic() {
    timerEvenements.stop();
    if (enroller_)
        enroller_->Close();
}

void EnrollerLogic::SetTimings(int pollMs, int closeSettleMs) {
    timerEvenements.setInterval(pollMs);
    closeSettleMs_ = closeSettleMs;
}

// --- views

void EnrollerLogic::ChooseDesk() {
    view_.deskChosen = true;
    view_.buttonCaption = Text(kDeskStart);
    view_.readerBoxVisible = false;
    CloseReaderList();
    // deskChosen must be set before this call, which picks the coloured label from it. The call
    // also hides the button, hence the line after it, and unticks the memorise box.
    ShowReaderCommand(false);
    view_.buttonVisible = true;
    view_.frameVisible = false;
    view_.deskLengthVisible = true;
    if (!variant_.colouredLabel)
        SetLabel(Text(kDeskLabel), view_.labelColour);
    view_.internalVisible = true;
    view_.formatListVisible = internal_;
    Changed();
}

void EnrollerLogic::ChooseSite() {
    view_.deskChosen = false;
    view_.buttonCaption = Text(kSiteStart);
    view_.buttonVisible = false;
    view_.frameVisible = false;
    view_.deskLengthVisible = false;
    if (!variant_.colouredLabel)
        SetLabel(Text(kSiteLabel), view_.labelColour);
    OpenReaderList();
    view_.readerBoxVisible = true;
    view_.internalVisible = false;
    view_.formatListVisible = false;
    Changed();
}

void EnrollerLogic::SetInternalEnroller(bool ticked) {
    internal_ = ticked;
    view_.formatListVisible = ticked && view_.internalVisible;
    Changed();
}

void EnrollerLogic::SetInternalFormat(int index) {
    internalFormat_ = index;
}

// A row outside the list becomes -1, which StartOrStop refuses for the site: with three readers,
// rows 0 to 2 are kept and 3 gives -1.
void EnrollerLogic::PickReader(int row) {
    currentReader_ = row >= 0 && row < readers_.size() ? row : -1;
    ShowReaderCommand(true);
    Changed();
}

void EnrollerLogic::SetMemorise(bool ticked) {
    view_.memoriseChecked = ticked;
}

// Button, frame and memorise box move together, and hiding them also unticks the box. The coloured
// variant chooses its label from started_, so callers set started_ first.
void EnrollerLogic::ShowReaderCommand(bool visible) {
    view_.buttonVisible = visible;
    view_.frameVisible = visible;
    view_.memoriseEnabled = visible;
    if (!visible)
        view_.memoriseChecked = false;
    if (!variant_.colouredLabel)
        return;
    if (visible)
        SetLabel(started_ ? Text(kReading) : Text(kWaitingCommand), started_ ? kBlue : kRed);
    else
        SetLabel(view_.deskChosen ? Text(kReading) : Text(kNoSiteReader),
                 view_.deskChosen ? kBlue : kRed);
}

void EnrollerLogic::SetLabel(const QString& text, const QColor& colour) {
    view_.label = text;
    view_.labelColour = colour;
}

// progressVisible doubles as the request to keep polling: Tick reads it before restarting the
// timer. No ViewChanged is emitted here; the callers do it.
void EnrollerLogic::SetPolling(bool on) {
    if (on)
        timerEvenements.start();
    else
        timerEvenements.stop();
    view_.progressVisible = on;
}

// --- reader list

void EnrollerLogic::OpenReaderList() {
    CloseReaderList();
    const SiteOperator op =
        services_.sessionOperator ? services_.sessionOperator() : SiteOperator{};
    const int code =
        SiteEnrollerQueries::ReadReaders(services_.site(), variant_.sectorFilter, op, readers_);
    if (!SiteOperationSupport::IsSuccess(code)) {
        readers_.clear();
        services_.messages->Error(MessageTable::Textes(kTextReadError));
        return;
    }
    // An empty list that was read successfully still counts as open; a failed read leaves the flag
    // false.
    readerListOpen_ = true;
}

void EnrollerLogic::CloseReaderList() {
    readerListOpen_ = false;
    readers_.clear();
    currentReader_ = -1;
}

// --- start and stop

void EnrollerLogic::StartOrStop() {
    if (!started_) {
        if (!view_.deskChosen && currentReader_ < 0)
            return; // no reader to command: the button is hidden then
        // Set before the start so that ShowReaderCommand gives the reading label; a start that
        // fails sets it back in OpenDeskEnroller or UndoSiteStart.
        started_ = true;
        view_.selectionEnabled = false;
        if (!view_.deskChosen) {
            view_.buttonCaption = Text(kSiteStop);
            ShowReaderCommand(true);
            Changed();
            StartSiteEnroller();
        } else {
            OpenDeskEnroller();
        }
        Changed();
        return;
    }
    // The stop does not wait for the reader's answer: started_ is false as soon as
    // StopSiteEnroller returns, so a later acknowledgement of 'F' does not start polling again.
    if (!view_.deskChosen) {
        StopSiteEnroller();
        view_.buttonCaption = Text(kSiteStart);
        started_ = false;
        ShowReaderCommand(true);
    } else {
        StopDeskEnroller();
        view_.buttonCaption = Text(kDeskStart);
        started_ = false;
    }
    view_.selectionEnabled = true;
    Changed();
}

// --- desk enroller

void EnrollerLogic::OpenDeskEnroller() {
    reportReady_ = false;
    enroller_ = services_.makeDevice ? services_.makeDevice() : std::make_unique<usb_hid>();
    // The transport hands each report over on this thread: no lock, no atomic flag.
    connect(enroller_.get(), &usb_hid::EnrollerReportReceived, this,
            [this](char, const QByteArray& report, int count) {
                ReceiveEnrollerReport(report, count);
            });
    if (enroller_->Open(usb_hid::EnrollerProductId, variant_.channel)) {
        view_.buttonCaption = Text(kDeskStop);
        SetPolling(true);
        resetPending_ = true;
        return;
    }
    // Puts back what StartOrStop had changed and frees the transport, since CloseEnroller takes a
    // non-null enroller_ for a device it has to stop.
    services_.messages->Error(variant_.usbFailureText);
    started_ = false;
    view_.buttonCaption = Text(kDeskStart);
    view_.selectionEnabled = true;
    enroller_.reset();
}

void EnrollerLogic::StopDeskEnroller() {
    if (enroller_) {
        enroller_->Close();
        QThread::msleep(closeSettleMs_);
        enroller_.reset();
    }
    SetPolling(false);
}

// Keeps one report only: a second one arriving before the next tick replaces the first.
void EnrollerLogic::ReceiveEnrollerReport(const QByteArray& report, int count) {
    enrollerReport_ = TEnrollerReport(report.left(count));
    reportReady_ = true;
}

// Works one tick behind the device: it decodes the answer to the previous write, then writes the
// next request. With 1000 ms ticks, the reset goes out at 1 s, the first poll at 2 s, and its
// answer is read at 3 s if it has arrived.
QString EnrollerLogic::ReadDeskEnroller() {
    QString number;
    if (reportReady_ && !enrollerReport_.IsAcknowledgement()) {
        ShowEnrollerFormat();
        if (enrollerReport_.CarriesNumber())
            number = enrollerReport_.NumberText(internal_, internalFormat_, DeskLength());
    }
    // Cleared before the write, so a report that comes in during or after it stays flagged for the
    // next tick.
    reportReady_ = false;
    if (enroller_) {
        if (resetPending_) {
            enroller_->Write(TEnrollerReport::ResetReport());
            resetPending_ = false;
        } else {
            enroller_->Write(TEnrollerReport::PollReport());
        }
    }
    return number;
}

void EnrollerLogic::ShowEnrollerFormat() {
    view_.label = enrollerReport_.LabelText();
    Changed();
}

int EnrollerLogic::DeskLength() const {
    return services_.deskLength ? services_.deskLength() : kDefaultDeskLength;
}

// --- poll

void EnrollerLogic::Tick() {
    // No further tick while a number is handled, message boxes included.
    timerEvenements.stop();
    QString number;
    if (!view_.deskChosen) {
        // A failed event query ends polling but leaves started_ true, so the next click on the
        // button takes the stop branch and sends 'F'.
        if (!PollSiteEnroller(number)) {
            view_.progressVisible = false;
            Changed();
            return; // polling stops
        }
    } else {
        number = ReadDeskEnroller();
    }
    // A slot of NumberRead may stop the enroller or delete this object. The QPointer is therefore
    // tested before any member is read, and a stop has cleared started_ and progressVisible, so
    // the timer stays off.
    QPointer<EnrollerLogic> alive(this);
    if (!number.isEmpty())
        emit NumberRead(number);
    if (alive && started_ && view_.progressVisible)
        timerEvenements.start();
}

// --- site enroller

void EnrollerLogic::StartSiteEnroller() {
    // The latest event id is taken before the command goes out, so that older events are not
    // reported: if it is 500, polling looks for events above 500.
    lastEnrolEventId_ = 0;
    siteReaderNumber_ = readers_[currentReader_].numLect;
    int code = SiteOperationSupport::Success;
    {
        WaitCursor cursor;
        code = SiteEnrollerQueries::LastEventId(services_.site(), lastEnrolEventId_);
    }
    if (!SiteOperationSupport::IsSuccess(code)) {
        services_.messages->Error(MessageTable::Textes(kTextReadError));
        UndoSiteStart();
        return;
    }
    // A site without any event yet starts from 0: its first enrol event is then read too.
    engine_->LoadTargets();
    if (!SendReaderEnrolCommand('E'))
        UndoSiteStart(); // a dispatch still runs: no answer would ever come for this start
}

void EnrollerLogic::StopSiteEnroller() {
    SendReaderEnrolCommand('F');
    SetPolling(false);
}

bool EnrollerLogic::SendReaderEnrolCommand(char letter) {
    const auto action = letter == 'E' ? TCommandFrame::TReaderAction::EnrolOn
                                      : TCommandFrame::TReaderAction::EnrolOff;
    return engine_->Send(TCommandFrame::ReaderCommand(action, siteReaderNumber_), lmStandard,
                         TCommandFrame::ReaderController(siteReaderNumber_));
}

// The same message ends a start and a stop, and started_ tells them apart: only a start goes on to
// polling, or is undone when it was not acknowledged.
void EnrollerLogic::CommandAnswered() {
    if (siteReaderNumber_ < 0 || !engine_)
        return;
    const int controller = TCommandFrame::ReaderController(siteReaderNumber_);
    if (TCommandAnswer(engine_->Slot(controller)).IsAcknowledged()) {
        engine_->ShowStatus(Text(kCommandDone), TStatusColour::WindowText);
        if (started_)
            SetPolling(true);
        Changed();
        return;
    }
    // The frame itself shows why the dispatch failed.
    if (started_)
        UndoSiteStart();
    Changed();
}

void EnrollerLogic::UndoSiteStart() {
    started_ = false;
    view_.selectionEnabled = true;
    view_.buttonCaption = variant_.refusedCaption;
    ShowReaderCommand(true);
    Changed();
}

bool EnrollerLogic::PollSiteEnroller(QString& number) {
    std::optional<EnrolEvent> event;
    const int code = SiteEnrollerQueries::NextEnrolEvent(services_.site(), siteReaderNumber_,
                                                         lastEnrolEventId_, event);
    if (!SiteOperationSupport::IsSuccess(code)) {
        services_.messages->Error(MessageTable::Infos(7) +
                                  QStringLiteral("EnrollerLogic::PollSiteEnroller\n") +
                                  MessageTable::Textes(kTextReadError));
        return false;
    }
    if (!event)
        return true;
    // Recorded before the number is checked, so an event with a bad number is reported once and
    // not read again at each tick.
    lastEnrolEventId_ = event->id;
    if (SiteEnrollerQueries::IsEnrolNumber(event->number))
        number = event->number;
    else
        services_.messages->Error(MessageTable::Textes(kTextBadLength));
    return true;
}

// --- opening and closing

void EnrollerLogic::RestoreSiteReader() {
    // Expects siteReaderNumber_ to be set and the list already opened by ChooseSite; a closed list
    // counts as reader not found and leads back to the desk.
    if (siteReaderNumber_ == NoReader)
        return;
    int found = -1;
    if (readerListOpen_)
        for (int i = 0; i < readers_.size() && found < 0; ++i)
            if (readers_[i].numLect == siteReaderNumber_)
                found = i;
    if (found < 0) {
        siteReaderNumber_ = NoReader;
        ChooseDesk();
        return;
    }
    currentReader_ = found;
    ShowReaderCommand(true);
    Changed();
    if (view_.memoriseChecked)
        StartOrStop();
}

bool EnrollerLogic::CloseEnroller() {
    timerEvenements.stop();
    if (enroller_) {
        StopDeskEnroller();
        started_ = false;
        view_.buttonCaption = Text(kDeskStart);
        view_.selectionEnabled = true;
        Changed();
        return false;
    }
    // A started desk enroller has a device and was handled above, so what is still started here is
    // a site reader.
    if (!started_)
        return false;
    StartOrStop(); // the stop, which sends 'F'
    return true;
}

void EnrollerLogic::RememberSiteReader() {
    // The number is read before CloseReaderList empties the list. With the desk chosen the list is
    // closed, so no reader is remembered.
    if (readerListOpen_)
        siteReaderNumber_ = currentReader_ >= 0 ? readers_[currentReader_].numLect : NoReader;
    else
        siteReaderNumber_ = NoReader;
    CloseReaderList();
}

} // namespace tess
