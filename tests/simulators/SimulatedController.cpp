/*
 * Answers a controller's frames in memory. HandleFrame looks for a scripted action first and
 * otherwise asks NormalAnswer, which passes logins to LoginAnswer and serves the other frames from
 * the record store, the poll answer and the command handler. Script, records and expected login
 * are shared by all connections, while the login state is in the Session the caller passes in. The
 * action's kind and delay are only handed back in the Reply: nothing here waits, closes or
 * scrambles.
 */
#include "tests/simulators/SimulatedController.h"

#include "common/link/TControllerRecordHeader.h"

namespace tess::test {

FrameAction FrameAction::Reply(const QByteArray& text) {
    FrameAction action;
    action.answer = text;
    return action;
}

FrameAction FrameAction::Silent() {
    FrameAction action;
    action.kind = Kind::Silence;
    return action;
}

FrameAction FrameAction::CloseConnection() {
    FrameAction action;
    action.kind = Kind::Close;
    return action;
}

FrameAction FrameAction::Garbled() {
    FrameAction action;
    action.kind = Kind::Garble;
    return action;
}

FrameAction FrameAction::HeldForNext() {
    FrameAction action;
    action.kind = Kind::Hold;
    return action;
}

// The kind stays Answer and no text is set, so the frame takes its normal effect at once and only
// the delivery is meant to wait.
FrameAction FrameAction::Delayed(int milliseconds) {
    FrameAction action;
    action.delayMs = milliseconds;
    return action;
}

// A byte past the end of the frame reads as -1, so a short frame fails any criterion set on it.
// The index is read high byte first: bytes 2 and 3 of 01 2C match index 300.
bool FrameMatch::Matches(const QByteArray& frame) const {
    const auto byte = [&frame](int i) {
        return i < frame.size() ? static_cast<int>(static_cast<unsigned char>(frame[i])) : -1;
    };
    if (operation >= 0 && byte(0) != operation)
        return false;
    if (tableCode >= 0 && byte(1) != tableCode)
        return false;
    if (index >= 0 && (frame.size() < 4 || ((byte(2) << 8) | byte(3)) != index))
        return false;
    return true;
}

void SimulatedController::SetExpectedLogin(const TControllerIdentity& identity,
                                           int controllerNumber) {
    expected_ = identity;
    expectedNumber_ = controllerNumber;
}

void SimulatedController::SetCommandHandler(
    std::function<QByteArray(const QByteArray& frame)> handler) {
    commandHandler_ = std::move(handler);
}

// Rules are tried in the order they were added, so a rule kept for ever hides later ones that
// match the same frames.
void SimulatedController::Script(const FrameMatch& match, const FrameAction& action, int times) {
    rules_.append(Rule{match, action, times});
}

// The body is stored at whatever length it has; a read fits it to the table's length.
void SimulatedController::SetRecord(int tableCode, int index, const QByteArray& body) {
    records_[{tableCode, index}] = body;
}

std::optional<QByteArray> SimulatedController::Record(int tableCode, int index) const {
    const auto found = records_.find({tableCode, index});
    if (found == records_.end())
        return std::nullopt;
    return found->second;
}

int SimulatedController::RecordCount(int tableCode) const {
    int count = 0;
    for (const auto& entry : records_) {
        if (entry.first.first == tableCode)
            ++count;
    }
    return count;
}

// Used-up rules stay in the list with 0 remaining and are skipped. With one BUSY rule of 2 uses
// for logins, the first two logins get BUSY and the third its normal answer.
SimulatedController::Reply SimulatedController::HandleFrame(Session& session,
                                                            const QByteArray& frame) {
    Reply reply;
    for (auto rule = rules_.begin(); rule != rules_.end(); ++rule) {
        if (rule->remaining == 0 || !rule->match.Matches(frame))
            continue;
        reply.action = rule->action;
        // A negative count is left alone, which is what keeps a rule of -1 for ever.
        if (rule->remaining > 0)
            --rule->remaining;
        break;
    }
    // A scripted answer bypasses NormalAnswer, so the frame neither logs in nor changes a record.
    // Without one the normal effect still happens: a write under Silence is stored although its
    // answer is lost.
    reply.answer = reply.action.answer ? *reply.action.answer : NormalAnswer(session, frame);
    return reply;
}

QByteArray SimulatedController::NormalAnswer(Session& session, const QByteArray& frame) {
    if (frame.isEmpty())
        return "ERROR";
    const int operation = static_cast<unsigned char>(frame[0]);
    if (operation == opLogin)
        return LoginAnswer(session, frame);
    // Only a login gets past this point on a session that is not logged in.
    if (!session.loggedIn)
        return "ERROR";

    TControllerRecordHeader head;
    switch (operation) {
    case opPoll:
        return pollAnswer_;
    case opEndOfTransfer:
        ++endOfTransferCount_;
        return "ACK";
    case opQuery:
    case opCommand:
        return commandHandler_ ? commandHandler_(frame) : QByteArray("ACK");
    case opWriteRecord: {
        if (!TControllerRecordHeader::FromBytes(frame, head))
            return "ERROR";
        // A table length of 0 refuses the write. The frame may be longer than head and body
        // together, and the extra bytes are ignored.
        const int tableLength = TControllerRecordHeader::BodyLength(head.tableCode);
        if (tableLength == 0 || frame.size() < TControllerRecordHeader::Size + head.bodyLength)
            return "ERROR";
        // The user deletion: the head alone under the user-deletion login removes the user.
        if (head.bodyLength == 0 && session.loginMode == lmUserDelete) {
            records_.erase({head.tableCode, head.index});
            return "ACK";
        }
        const QByteArray body = frame.mid(TControllerRecordHeader::Size, head.bodyLength);
        // A one-byte zero body removes the entry (the deletion frame of the list windows).
        if (head.bodyLength == 1 && body.at(0) == '\0') {
            records_.erase({head.tableCode, head.index});
            return "ACK";
        }
        // Checked after the two deletions, whose bodies of 0 and 1 byte would otherwise be refused
        // for their length.
        if (head.bodyLength != tableLength)
            return "ERROR";
        records_[{head.tableCode, head.index}] = body;
        return "ACK";
    }
    case opReadRecord: {
        if (!TControllerRecordHeader::FromBytes(frame, head))
            return "ERROR";
        const int tableLength = TControllerRecordHeader::BodyLength(head.tableCode);
        if (tableLength == 0)
            return "ERROR";
        // A record the controller does not hold comes back empty: 0 in its first byte.
        QByteArray body(tableLength, '\0');
        // A shorter stored body is filled with zeros and a longer one cut, so that the bytes sent
        // match the length announced in the head.
        if (auto stored = Record(head.tableCode, head.index))
            body = stored->leftJustified(tableLength, '\0', true);
        TControllerRecordHeader answerHead = head;
        answerHead.bodyLength = static_cast<std::uint16_t>(tableLength);
        return answerHead.ToBytes() + body;
    }
    default:
        return "ERROR";
    }
}

// The codes are checked before the model, version and number, and BUSY comes last, so a wrong code
// gets PASSWORD even on a busy controller. The session is changed only once all checks have
// passed: a refused login leaves an earlier one in place.
QByteArray SimulatedController::LoginAnswer(Session& session, const QByteArray& frame) {
    if (frame.size() < TLoginFrame::Size)
        return "ERROR";
    // At most slot - 1 characters of the expected text count: for a slot of 5, "ABCDEF" is
    // compared as "ABCD".
    const auto differs = [&frame](const QString& expected, int offset, int slot) {
        return !expected.isEmpty() &&
               TLoginFrame::SlotText(frame, offset, slot) != expected.toLatin1().left(slot - 1);
    };
    if (differs(expected_.COD_DISTANT, TLoginFrame::CodDistantOffset,
                TLoginFrame::CodDistantSlot) ||
        differs(expected_.COD_UTIL, TLoginFrame::CodUtilOffset, TLoginFrame::CodUtilSlot))
        return "PASSWORD";
    const int number = static_cast<unsigned char>(frame[TLoginFrame::ControllerNumberOffset]);
    if (differs(expected_.REFERENCE, TLoginFrame::ReferenceOffset, TLoginFrame::ReferenceSlot) ||
        differs(expected_.VERSION_, TLoginFrame::VersionOffset, TLoginFrame::VersionSlot) ||
        (expectedNumber_ != 0 && number != expectedNumber_))
        return "HARDWARE";
    // A session that already holds the login may log in again. The count is the one last given to
    // SetLoggedInSessions; a login here does not raise it.
    if (busyWhileLoggedIn_ && !session.loggedIn && loggedInSessions_ > 0)
        return "BUSY";
    session.loggedIn = true;
    session.loginMode = static_cast<unsigned char>(frame[1]);
    session.loginVariant = static_cast<unsigned char>(frame[2]);
    // A login carrying a command is answered with the command's answer, not "LOGIN".
    if (session.loginVariant == lvWithCommand)
        return commandHandler_ ? commandHandler_(frame) : QByteArray("ACK");
    return "LOGIN";
}

} // namespace tess::test
