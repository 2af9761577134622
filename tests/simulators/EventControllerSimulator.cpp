/*
 * Plays the client end of an event connection: it builds binary event frames, sends them over TCP
 * and cuts the text answers out of the incoming stream. Parsing and resending run from the Qt
 * event loop, so a test has to use the Wait functions or Settle() for answers to be seen.
 * SendEvent() keeps one frame pending; a BUSY schedules it again through a timer and an ACK EVEN
 * releases it. The static WaitUntil() also serves the other simulators.
 */
#include "tests/simulators/EventControllerSimulator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <functional>

namespace tess::test {

namespace {

// The frame must already have its final size, because byte 13 takes the length from it (22 or 34).
// Bytes 11 and 12 are not written and stay zero.
void PutCommon(QByteArray& frame, const EventControllerSimulator::EventFields& fields) {
    const QDate date = fields.when.date();
    const QTime time = fields.when.time();
    frame[0] = static_cast<char>(date.day());
    frame[1] = static_cast<char>(date.month());
    // One byte holds the year counted from 2000: 2026 is sent as 26.
    frame[2] = static_cast<char>(date.year() - 2000);
    frame[3] = static_cast<char>(time.hour());
    frame[4] = static_cast<char>(time.minute());
    frame[5] = static_cast<char>(time.second());
    // Goes through unsigned so that a negative code is split by its bit pattern: -2 becomes FF FF
    // FF FE.
    const auto code = static_cast<quint32>(fields.siteCode);
    frame[6] = static_cast<char>(code >> 24);
    frame[7] = static_cast<char>(code >> 16);
    frame[8] = static_cast<char>(code >> 8);
    frame[9] = static_cast<char>(code);
    frame[10] = static_cast<char>(fields.controller);
    frame[13] = static_cast<char>(frame.size());
    frame[14] = static_cast<char>(fields.eventClass);
    frame[15] = static_cast<char>(fields.action);
    frame[16] = static_cast<char>(fields.object1 >> 8);
    frame[17] = static_cast<char>(fields.object1);
    frame[18] = static_cast<char>(fields.object2);
    frame[19] = static_cast<char>(fields.object3);
}

// Low byte first, unlike object1 and user: 0x1234 is stored as 34 12.
void PutCounter(QByteArray& frame, int at, quint16 counter) {
    frame[at] = static_cast<char>(counter & 0xFF);
    frame[at + 1] = static_cast<char>(counter >> 8);
}

} // namespace

QByteArray EventControllerSimulator::ShortFrame(const EventFields& fields) {
    QByteArray frame(ShortFrameSize, '\0');
    PutCommon(frame, fields);
    PutCounter(frame, 20, fields.counter);
    return frame;
}

QByteArray EventControllerSimulator::LongFrame(const EventFields& fields) {
    QByteArray frame(LongFrameSize, '\0');
    PutCommon(frame, fields);
    // A shorter identifier leaves the remaining bytes zero; a longer one is cut at eight.
    for (int i = 0; i < 8 && i < fields.identifier.size(); ++i)
        frame[20 + i] = fields.identifier[i];
    frame[28] = static_cast<char>(fields.user >> 8);
    frame[29] = static_cast<char>(fields.user);
    frame[30] = static_cast<char>(fields.digitCount);
    // The type fills the high half and leaves the low half zero: type 3 gives 0x30.
    frame[31] = static_cast<char>(fields.identifierType << 4);
    PutCounter(frame, 32, fields.counter);
    return frame;
}

EventControllerSimulator::EventControllerSimulator(QObject* parent) : QObject(parent) {
    connect(&socket_, &QTcpSocket::readyRead, this, &EventControllerSimulator::OnReadyRead);
    connect(&socket_, &QTcpSocket::disconnected, this, &EventControllerSimulator::Disconnected);
}

EventControllerSimulator::~EventControllerSimulator() {
    // Closing here, while all members still exist, keeps the socket's signals from reaching a
    // half-destroyed object. Unsent bytes are dropped.
    socket_.abort();
}

bool EventControllerSimulator::ConnectTo(quint16 port, const QHostAddress& host, int timeoutMs) {
    // Loopback only: the simulator plays a controller on this machine and nowhere else.
    if (!host.isLoopback())
        return false;
    // Binding has to precede connectToHost() to set the source address; with no address set, the
    // system chooses it.
    if (!localAddress_.isNull()) {
        if (!localAddress_.isLoopback() || !socket_.bind(localAddress_))
            return false;
    }
    socket_.connectToHost(host, port);
    return socket_.waitForConnected(timeoutMs);
}

bool EventControllerSimulator::IsConnected() const {
    return socket_.state() == QAbstractSocket::ConnectedState;
}

bool EventControllerSimulator::WaitForDisconnected(int timeoutMs) {
    return WaitUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; },
                     timeoutMs);
}

void EventControllerSimulator::Disconnect() {
    socket_.disconnectFromHost();
    // The socket may already be unconnected at this point, and then there is nothing to wait for.
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        socket_.waitForDisconnected(2000);
}

void EventControllerSimulator::SendPoll() {
    SendRaw(QByteArrayLiteral("POLLING"));
}

void EventControllerSimulator::SendRaw(const QByteArray& bytes) {
    // Sets the mark for WaitForAcknowledgement(): with two ACK EVEN answers so far, the wait needs
    // a third. A late answer to an earlier frame would count too, so wait for each acknowledgement
    // before sending the next frame.
    acknowledgementsAtSend_ = Count(Answer::Kind::AckEven);
    socket_.write(bytes);
    socket_.flush();
}

// Replaces any frame still pending and restarts its retry allowance. With maxRetries 2, a frame
// goes out at most three times.
void EventControllerSimulator::SendEvent(const QByteArray& frame) {
    pendingEvent_ = frame;
    retriesLeft_ = maxRetries_;
    SendRaw(frame);
}

void EventControllerSimulator::SetBusyRetry(int delayMs, int maxRetries) {
    retryDelayMs_ = delayMs;
    maxRetries_ = maxRetries;
}

int EventControllerSimulator::Count(Answer::Kind kind) const {
    int count = 0;
    for (const Answer& answer : answers_)
        count += answer.kind == kind ? 1 : 0;
    return count;
}

void EventControllerSimulator::ClearAnswers() {
    answers_.clear();
    received_.clear();
    // The mark must drop along with the list; left at 3, it would make the next wait need four new
    // acknowledgements.
    acknowledgementsAtSend_ = 0;
}

bool EventControllerSimulator::WaitForAnswers(int count, int timeoutMs) {
    return WaitUntil([this, count] { return answers_.size() >= count; }, timeoutMs);
}

bool EventControllerSimulator::WaitForAcknowledgement(int timeoutMs) {
    return WaitUntil([this] { return Count(Answer::Kind::AckEven) > acknowledgementsAtSend_; },
                     timeoutMs);
}

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0. Slots run inside this call, and may change the simulator's state.
bool EventControllerSimulator::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Each round handles what is waiting, for up to 20 ms, and can return sooner; this gives no
// assurance that a given answer has arrived.
void EventControllerSimulator::Settle(int rounds) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void EventControllerSimulator::OnReadyRead() {
    const QByteArray bytes = socket_.readAll();
    received_.append(bytes);
    unparsed_.append(bytes);
    // Answers may arrive together: cut them by their words.
    for (;;) {
        Answer answer;
        if (unparsed_.startsWith("BUSY")) {
            answer = {Answer::Kind::Busy, unparsed_.left(4)};
        } else if (unparsed_.size() >= 8 && unparsed_.startsWith("ACK POLL")) {
            answer = {Answer::Kind::AckPoll, unparsed_.left(8)};
        } else if (unparsed_.startsWith("ACK EVEN")) {
            if (unparsed_.size() < 11)
                return;
            // Bytes that can't begin a known answer become Other, which takes the whole buffer.
            // "BU" is kept, as it may still become "BUSY".
            answer = {Answer::Kind::AckEven, unparsed_.left(11)};
        } else if (unparsed_.size() >= 8 || (!unparsed_.isEmpty() && !unparsed_.startsWith("ACK") &&
                                             !QByteArray("BUSY").startsWith(unparsed_))) {
            answer = {Answer::Kind::Other, unparsed_};
        } else {
            return;
        }
        unparsed_.remove(0, answer.bytes.size());
        answers_.append(answer);
        if (answer.kind == Answer::Kind::AckEven)
            pendingEvent_.clear();
        // Any BUSY counts while an event is pending, including one that answers a poll.
        if (answer.kind == Answer::Kind::Busy && !pendingEvent_.isEmpty() && retriesLeft_ > 0) {
            --retriesLeft_;
            QTimer::singleShot(retryDelayMs_, this, &EventControllerSimulator::ResendPending);
        }
        // Emitted last, so that a slot finds the answer listed and the pending state up to date.
        emit AnswerReceived(answer);
    }
}

void EventControllerSimulator::ResendPending() {
    // The timer may fire after an acknowledgement or a disconnection, when nothing must be sent.
    // It sends whatever frame is pending by then.
    if (!pendingEvent_.isEmpty() && IsConnected()) {
        socket_.write(pendingEvent_);
        socket_.flush();
    }
}

} // namespace tess::test
