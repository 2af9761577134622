/*
 * Looks up the answer to each command frame in tables kept per object class, after logging the
 * frame's head and its whole bytes. Install makes Answer the controller's command handler, so
 * table changes take effect from the next frame on.
 */
#include "tests/simulators/SimulatedCommandAnswers.h"

#include "common/link/TControllerRecordHeader.h"
#include "tests/simulators/SimulatedController.h"

namespace tess::test {

namespace {

constexpr int kHeadSize = 6;

} // namespace

void SimulatedCommandAnswers::Clear() {
    states_.clear();
    parameterStates_.clear();
    answers_.clear();
    heads_.clear();
    frames_.clear();
}

void SimulatedCommandAnswers::Install(SimulatedController& controller) {
    controller.SetCommandHandler([this](const QByteArray& frame) { return Answer(frame); });
}

QByteArray SimulatedCommandAnswers::Answer(const QByteArray& frame) {
    // Shorter frames are filled with zeros, so that the bytes read below exist: 07 15 alone gives
    // the head 07 15 00 00 00 00.
    QByteArray head = frame.left(kHeadSize).leftJustified(kHeadSize, '\0');
    if (static_cast<unsigned char>(head[0]) == opLogin) {
        // The login's variant byte says a status check travels with it.
        head = QByteArray(kHeadSize, '\0');
        // Rewritten as a query, the status check takes the query path below and gets its class's
        // states.
        head[0] = static_cast<char>(opQuery);
        head[1] = static_cast<char>(StatusCheckClass);
    }
    heads_ << head;
    frames_ << frame;
    const int objectClass = static_cast<unsigned char>(head[1]);
    // A whole answer goes out as it is, without the head in front, for queries too.
    if (const auto answer = answers_.find(objectClass); answer != answers_.end())
        return answer->second;
    if (static_cast<unsigned char>(head[0]) != opQuery)
        return "ACK";
    const auto byParameter =
        parameterStates_.find({objectClass, static_cast<unsigned char>(head[2])});
    if (byParameter != parameterStates_.end())
        return head + byParameter->second;
    const auto states = states_.find(objectClass);
    return head + (states == states_.end() ? QByteArray() : states->second);
}

} // namespace tess::test
