/*
 * Walks through the records of one transfer function, in either direction, one frame at a time.
 * Begin takes a preloaded result or opens the function's record object; a write then calls
 * NextWriteFrame until it returns nothing, while a read alternates NextRequest and StoreAnswer
 * until ReadDone. The object held and next_ tell where the function stands, and Close frees the
 * objects but keeps the report and the progress. Notes are copied from the record objects into
 * report_ before those objects are freed. Exceptions met in Begin and in the frame, request and
 * store calls pass through Rethrow, which adds the function's text index.
 */
#include "workstation/link/TransferRecordSteps.h"

#include "common/records/TApbZoneRecord.h"
#include "common/records/TControllerCentralisationRecord.h"
#include "common/records/TControllerClockRecord.h"
#include "common/records/TControllerConfigRecord.h"
#include "common/records/TControllerDynDnsRecord.h"
#include "common/records/TControllerNetworkRecord.h"
#include "common/records/TControllerOutputsRecord.h"
#include "common/records/TControllerSecurityRecord.h"
#include "common/records/TControllerSettingsRecord.h"
#include "common/records/TFamilyRecord.h"
#include "common/records/THolidayGroupRecord.h"
#include "common/records/TLiftGroupRecord.h"
#include "common/records/TModuleOutputRecord.h"
#include "common/records/TOperatorRecord.h"
#include "common/records/TOutputGroupRecord.h"
#include "common/records/TReaderGroupRecord.h"
#include "common/records/TReaderRecord.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"
#include "common/records/TScheduleRecord.h"
#include "common/records/TSectorRecord.h"
#include "common/records/TUserRecord.h"
#include "common/texts/MessageTable.h"

#include <QDateTime>
#include <utility>

namespace tess {
namespace {

constexpr int kControllerSteps = 8;
// One below the first index, because steps count from 1: step 1 gives 188 and step 8 gives 195.
constexpr int kControllerStepTextBase = 187; // lstTextes 188 to 195

// The position fixes the function number, so the order must match the cases of the switches below.
// A name too few would still compile and leave a null pointer at the end.
const char* const kFunctionNames[TransferRecordSteps::FunctionCount] = {
    "Centrales",
    "Modules",
    "Sorties VXM",
    "Lecteurs C.A",
    "Groupes de lecteurs",
    "Sorties ascenseurs",
    "Groupes ascenseurs",
    "Secteurs / Sociétés",
    "Zones Anti-passback",
    "Horaires utilisateurs",
    "Horaires automatismes",
    "Jours fériés",
    "Utilisateurs",
    "Familles",
    "Opérateurs",
};

// The step numbers are also sent as table codes by NextRequest, so changing a case here without
// the other would store an answer in the wrong record. Step 8 is the default case; callers keep
// the step within 1 to 8.
std::unique_ptr<TControllerRecord> ControllerRecord(int step,
                                                    const std::function<QDateTime()>& clock) {
    switch (step) {
    case 1:
        return std::make_unique<TControllerConfigRecord>();
    case 2:
        return std::make_unique<TControllerOutputsRecord>();
    case 3:
        return std::make_unique<TControllerNetworkRecord>();
    case 4:
        return std::make_unique<TControllerSecurityRecord>();
    case 5:
        return std::make_unique<TControllerSettingsRecord>();
    case 6:
        return clock ? std::make_unique<TControllerClockRecord>(clock)
                     : std::make_unique<TControllerClockRecord>();
    case 7:
        return std::make_unique<TControllerCentralisationRecord>();
    default:
        return std::make_unique<TControllerDynDnsRecord>();
    }
}

} // namespace

QString TransferRecordSteps::FunctionName(int function) {
    if (function < 1 || function > FunctionCount)
        return {};
    return QString::fromUtf8(kFunctionNames[function - 1]);
}

int TransferRecordSteps::FunctionNumber(const QString& name) {
    for (int f = 1; f <= FunctionCount; ++f) {
        if (FunctionName(f) == name)
            return f;
    }
    return 0;
}

// The step counts for function 1 alone: step 3 gives 22. The clamp is needed because next_ can
// stand at 9 after the last step, which still gives 27. Numbers outside the list get the
// operators' index.
int TransferRecordSteps::FunctionInfoIndex(int function, int step) {
    switch (function) {
    case 1:
        return 19 + std::clamp(step, 1, kControllerSteps);
    case 2:
        return TModuleRecord::ReaderInfoIndex;
    case 3:
        return TModuleOutputRecord::InfoIndex;
    case 4:
        return TReaderRecord::InfoIndex;
    case 5:
        return TReaderGroupRecord::Description().queryInfoIndex;
    case 6:
        return TOutputGroupRecord::Description().queryInfoIndex;
    case 7:
        return TLiftGroupRecord::Description().queryInfoIndex;
    case 8:
        return TSectorRecord::InfoIndex;
    case 9:
        return TApbZoneRecord::InfoIndex;
    case 10:
        return TScheduleRecord::UserSchedules().table.infoIndex;
    case 11:
        return TScheduleRecord::AutomationSchedules().table.infoIndex;
    case 12:
        return THolidayGroupRecord::InfoIndex;
    case 13:
        return TUserRecord::InfoIndex;
    case 14:
        return TFamilyRecord::InfoIndex;
    default:
        return TOperatorRecord::InfoIndex;
    }
}

TransferRecordSteps::TransferRecordSteps(TransferDatabases databases) : db_(std::move(databases)) {}

// Defined here because the header only declares several record types, and unique_ptr needs them
// complete to delete them.
TransferRecordSteps::~TransferRecordSteps() {
    Close();
}

// Can be called at any time and more than once, as freed pointers are skipped. Notes of the
// module, group and numbered records not yet collected are lost with their objects, so a function
// that ends normally calls CollectReport first. Position, maximum, label and report_ stay readable
// afterwards.
void TransferRecordSteps::Close() {
    collected_ = 0;
    replay_.reset();
    controllerRecord_.reset();
    module_.reset();
    if (outputs_)
        outputs_->Close();
    outputs_.reset();
    if (readers_)
        readers_->Close();
    readers_.reset();
    if (groups_)
        groups_->Close();
    groups_.reset();
    if (numbered_)
        numbered_->Close();
    numbered_.reset();
    // A stop or an error keeps the users read before it: they are stored and committed first,
    // and what their stores noted joins the function's report.
    if (userStore_) {
        // The order matters: closing the store can still produce notes, and CollectReport needs
        // the store to exist to fetch them.
        userStore_->Close();
        CollectReport();
        userStore_.reset();
    }
    if (users_)
        users_->Close();
    users_.reset();
    if (operators_)
        operators_->Close();
    operators_.reset();
}

// To be called from a catch block only, since it works on the exception in flight. next_ still
// names the failed step then, as it moves on only after a success.
void TransferRecordSteps::Rethrow() const {
    TRecordError::Rethrow(FunctionInfoIndex(function_, next_));
}

// Close runs before the report is cleared because it may add notes of users still being stored. A
// caller that wants those of the previous function has to call TakeReport before this.
void TransferRecordSteps::Begin(int function, int controller) {
    Close();
    function_ = function;
    controller_ = controller;
    position_ = 0;
    next_ = 1;
    pendingIndex_ = 0;
    readDone_ = false;
    label_.clear();
    report_.Clear();
    // Take may wait for the worker. With a result in hand no query is opened and the frames come
    // from replay_; without one the function is built here as usual.
    if ((replay_ = preload_.Take(function))) {
        replayed_ = 0;
        return;
    }
    try {
        OpenFunction();
    } catch (...) {
        Rethrow();
    }
}

void TransferRecordSteps::OpenFunction() {
    const int k = controller_;
    switch (function_) {
    case 1:
        maximum_ = kControllerSteps;
        break;
    case 2:
        module_ = std::make_unique<TModuleRecord>(db_.site, k, db_.createOutputs);
        maximum_ = TModuleRecord::Count;
        break;
    case 3:
        outputs_ = std::make_unique<TModuleOutputRecord>(db_.site, k);
        outputs_->Open();
        maximum_ = TModuleOutputRecord::Count;
        break;
    case 4:
        readers_ = std::make_unique<TReaderRecord>(db_.site, k);
        readers_->Open();
        maximum_ = TReaderRecord::Count;
        break;
    case 5:
        groups_ = std::make_unique<TReaderGroupRecord>(db_.site, k, db_.member);
        break;
    case 6:
        groups_ = std::make_unique<TOutputGroupRecord>(db_.site, k, db_.member);
        break;
    case 7:
        groups_ = std::make_unique<TLiftGroupRecord>(db_.site, k, db_.member);
        break;
    case 8:
        numbered_ = std::make_unique<TSectorRecord>(db_.site);
        break;
    case 9:
        numbered_ = std::make_unique<TApbZoneRecord>(db_.site);
        break;
    case 10:
        numbered_ = std::make_unique<TScheduleRecord>(TScheduleRecord::UserSchedules(), db_.site,
                                                      db_.member);
        break;
    case 11:
        numbered_ = std::make_unique<TScheduleRecord>(TScheduleRecord::AutomationSchedules(),
                                                      db_.site, db_.member);
        break;
    case 12:
        numbered_ = std::make_unique<THolidayGroupRecord>(db_.site, db_.member);
        break;
    case 13:
        users_ = std::make_unique<TUserRecord>(db_.site, db_.member);
        maximum_ = TUserRecord::Capacity;
        break;
    case 14:
        numbered_ = std::make_unique<TFamilyRecord>(db_.site);
        break;
    case 15:
        operators_ = std::make_unique<TOperatorRecord>(db_.application);
        operators_->Open();
        maximum_ = TOperatorRecord::Count;
        break;
    default:
        throw TRecordError(52, QStringLiteral("no such transfer function"));
    }
    // Functions 5 to 7 share one base class and the numbered tables another, so opening and
    // counting are done once for each family.
    if (groups_) {
        groups_->Open();
        maximum_ = groups_->Count();
    }
    if (numbered_) {
        numbered_->Open();
        maximum_ = numbered_->RecordCount();
        // A numbered table says itself where its numbers start, so the end test of a write uses
        // LastNumber and not maximum_, which is a count for the progress bar.
        next_ = numbered_->FirstNumber();
    }
    // For a read this is the first user index, counted from 0. For a write it marks that the rows
    // have not been counted yet.
    if (users_)
        next_ = 0;
}

void TransferRecordSteps::CollectReport() {
    // Tested first because users_ also exists during a read back, while the notes come from the
    // store. TakeNotes hands them over, so collected_ plays no part here.
    if (userStore_) {
        for (const TRecordReport::Note& note : userStore_->TakeNotes())
            report_.Add(note.infoIndex, note.detail, note.subject);
        return;
    }
    const TRecordReport* report = nullptr;
    if (module_)
        report = &module_->Report();
    else if (groups_)
        report = &groups_->Report();
    else if (numbered_)
        report = &numbered_->Report();
    else if (users_)
        report = &users_->Report();
    if (!report)
        return;
    const QList<TRecordReport::Note>& notes = report->Notes();
    // Only the notes added since the last call are copied: with 2 already collected and 5 in the
    // report, those at positions 2 to 4 are added and collected_ becomes 5.
    for (int i = collected_; i < notes.size(); ++i)
        report_.Add(notes[i].infoIndex, notes[i].detail, notes[i].subject);
    collected_ = static_cast<int>(notes.size());
}

TRecordReport TransferRecordSteps::TakeReport() {
    return std::exchange(report_, {});
}

// Label, position and maximum were recorded just after each frame was built, so the progress shown
// is the same as for a function built on this thread.
std::optional<QByteArray> TransferRecordSteps::NextReplayedFrame() {
    if (replayed_ < replay_->steps.size()) {
        const TWritePreload::Step& step = replay_->steps.at(replayed_++);
        label_ = step.label;
        position_ = step.position;
        maximum_ = step.maximum;
        return step.frame;
    }
    // The error and the report are copied out first because Close frees replay_. The error comes
    // after all the frames built before it, and NextWriteFrame catches it like one raised here.
    const std::exception_ptr error = replay_->error;
    report_ = replay_->report;
    Close();
    if (error)
        std::rethrow_exception(error);
    return std::nullopt;
}

// Leaving the switch with an empty frame is the sign of the end, whether the numbers ran out or
// the record gave no bytes. Once nothing has been returned, Begin must come before the next call,
// as the record objects are gone.
std::optional<QByteArray> TransferRecordSteps::NextWriteFrame() {
    try {
        if (replay_)
            return NextReplayedFrame();
        QByteArray frame;
        switch (function_) {
        case 1:
            if (next_ > kControllerSteps)
                break;
            controllerRecord_ = ControllerRecord(next_, db_.clock);
            label_ = MessageTable::Textes(kControllerStepTextBase + next_);
            frame = controllerRecord_->Frame(db_.site, controller_);
            break;
        case 2:
            if (next_ > TModuleRecord::Count)
                break;
            label_ = FunctionName(function_);
            frame = module_->Frame();
            break;
        case 3:
            if (next_ > TModuleOutputRecord::Count)
                break;
            frame = outputs_->Frame(next_);
            break;
        case 4:
            if (next_ > TReaderRecord::Count)
                break;
            frame = readers_->Frame(next_);
            break;
        case 5:
        case 6:
        case 7:
            if (next_ > groups_->Count())
                break;
            label_ = QString::fromUtf8(groups_->GroupKind().writeLabel) + QString::number(next_);
            frame = groups_->Frame(next_);
            break;
        case 13:
            // First call of a write: the row count replaces the full capacity set when the
            // function was opened, and numbering starts at 1. A read never gets here and so does
            // not count the rows.
            if (next_ == 0) {
                maximum_ = users_->RowCount();
                next_ = 1;
            }
            if (next_ > maximum_)
                break;
            frame = users_->Frame(next_);
            break;
        case 15:
            if (next_ > TOperatorRecord::Count)
                break;
            frame = operators_->Frame(next_);
            break;
        default:
            if (!numbered_ || next_ > numbered_->LastNumber())
                break;
            frame = numbered_->Frame(next_);
            break;
        }
        if (frame.isEmpty()) {
            // Must precede Close, which frees the object that holds the notes.
            CollectReport();
            Close();
            return std::nullopt;
        }
        // Controller steps and groups have set their own label in the switch. For reader 3 this
        // gives "Lecteurs C.A : 3", so it has to run before next_ moves on.
        if (function_ != 1 && (function_ < 5 || function_ > 7))
            label_ = FunctionName(function_) + QStringLiteral(" : ") + QString::number(next_);
        ++next_;
        ++position_;
        return frame;
    } catch (...) {
        Rethrow();
    }
}

// Does not advance: next_ changes in StoreAnswer, so a second call without an answer repeats the
// same request. Most tables are asked for by an index counted from 0, kept in pendingIndex_ for
// the answer.
QByteArray TransferRecordSteps::NextRequest() {
    try {
        switch (function_) {
        case 1:
            label_ = MessageTable::Textes(kControllerStepTextBase + next_);
            pendingIndex_ = 0;
            return TRecordFrame::Request(static_cast<TTableCode>(next_), 0);
        case 2:
            label_ = FunctionName(function_);
            pendingIndex_ = 0;
            return TRecordFrame::Request(TModuleRecord::Code, 0);
        case 3:
            pendingIndex_ = next_ - 1;
            label_ = FunctionName(function_) + QStringLiteral(" : ") + QString::number(next_);
            return TRecordFrame::Request(TModuleOutputRecord::Code, pendingIndex_);
        case 4:
            pendingIndex_ = next_ - 1;
            label_ = FunctionName(function_) + QStringLiteral(" : ") + QString::number(next_);
            return TRecordFrame::Request(TReaderRecord::Code, pendingIndex_);
        case 5:
        case 6:
        case 7:
            pendingIndex_ = next_ - 1;
            label_ =
                MessageTable::Textes(groups_->GroupKind().readLabelIndex) + QString::number(next_);
            return TRecordFrame::Request(groups_->Code(), pendingIndex_);
        case 13:
            // The store is created at the first request, so a write never starts one. It uses the
            // member connection when there is one, else the site's.
            if (!userStore_)
                userStore_ =
                    std::make_unique<UserReadStore>(db_.member.isValid() ? db_.member : db_.site);
            pendingIndex_ = next_;
            // Users are held as an index from 0 but shown from 1: index 0 reads "Utilisateurs :
            // 1".
            label_ = FunctionName(function_) + QStringLiteral(" : ") + QString::number(next_ + 1);
            return TRecordFrame::Request(TUserRecord::Code, pendingIndex_);
        default:
            // Catches the operators, which have no numbered table and are not read back, and a
            // numbered function already closed.
            if (!numbered_)
                throw TRecordError(FunctionInfoIndex(function_), QStringLiteral("not read back"));
            pendingIndex_ = numbered_->Index(next_);
            label_ = FunctionName(function_) + QStringLiteral(" : ") + QString::number(next_);
            return TRecordFrame::Request(numbered_->TableCode(), pendingIndex_);
        }
    } catch (...) {
        Rethrow();
    }
}

void TransferRecordSteps::Preload(const QList<int>& functions) {
    preload_.Start(db_.site, functions);
}

void TransferRecordSteps::StoreAnswer(const QByteArray& answer) {
    try {
        bool last = false;
        // Each Store replaces its record's report: what it notes is collected right after it.
        collected_ = 0;
        switch (function_) {
        case 1:
            // A fresh record object serves each step, since nothing is carried from one controller
            // step to the next.
            ControllerRecord(next_, db_.clock)->Store(db_.site, controller_, answer);
            last = next_ >= kControllerSteps;
            break;
        case 2:
            module_->Store(answer);
            // The module table is read with a single request, so its first answer is also its
            // last.
            last = true;
            break;
        case 3:
            outputs_->Store(next_, answer);
            last = next_ >= TModuleOutputRecord::Count;
            break;
        case 4:
            // Readers are stored by index, outputs and groups by number: for the third record that
            // is 2 here and 3 in the other cases.
            readers_->Store(pendingIndex_, answer);
            last = next_ >= TReaderRecord::Count;
            break;
        case 5:
        case 6:
        case 7:
            groups_->Store(next_, answer);
            last = next_ >= groups_->Count();
            break;
        case 13: {
            // An answer that would keep the read from ending stops it here, before it is
            // handed over.
            const int following = TUserRecord::Following(pendingIndex_, answer);
            userStore_->Hand(pendingIndex_, answer);
            CollectReport();
            ++position_;
            // The answer itself tells which user comes next, so next_ jumps to that index instead
            // of going up by one. At the end Finish comes before the last collection so that late
            // notes are included, and Close comes last because it frees the store.
            if (TUserRecord::ReadEnds(following)) {
                userStore_->Finish();
                CollectReport();
                Close();
                readDone_ = true;
            } else {
                next_ = following;
            }
            return;
        }
        default:
            numbered_->Store(next_, answer);
            last = next_ >= numbered_->LastNumber();
            // Writes the rows held back until the whole table is known, and must run before the
            // collection below so that its notes are included.
            if (last)
                numbered_->Finish();
            break;
        }
        CollectReport();
        // Reached only when the answer was stored; after an exception both counters still stand at
        // the record that failed.
        ++position_;
        ++next_;
        if (last) {
            CollectReport();
            Close();
            readDone_ = true;
        }
    } catch (...) {
        Rethrow();
    }
}

} // namespace tess
