/*
 * Runs a one-byte command dialogue with a server on the local host, driven by a timer and a small
 * state machine. Connecting makes the client ready. A tick then sends the current command, and a
 * later tick handles its answer or reports that none came. Socket slots only record what happened,
 * while the tick advances the dialogue, so one command at most is outstanding.
 */
#include "workstation/events/CentralisationCommandClient.h"

#include <QHostAddress>

namespace tess {

CentralisationCommandClient::CentralisationCommandClient(char firstCommand, quint16 port,
                                                         QObject* parent)
    : QObject(parent), port_(port), current_(firstCommand), answer_(AnswerSize, '\0') {
    timer_.setInterval(TickIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &CentralisationCommandClient::Tick);
    connect(&socket_, &QTcpSocket::connected, this, &CentralisationCommandClient::Connected);
    connect(&socket_, &QTcpSocket::readyRead, this, &CentralisationCommandClient::ReadAnswer);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &CentralisationCommandClient::SocketError);
}

// Drops a command still pending and any countdown, but keeps `current_`, so the first command
// given at construction goes out on the first tick after the connection. The timer stays stopped
// until `Connected`.
void CentralisationCommandClient::Open() {
    timer_.stop();
    countdown_ = 0;
    pending_ = 0;
    state_ = State::NotConnected;
    socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port_);
}

void CentralisationCommandClient::Close() {
    timer_.stop();
    socket_.abort();
}

void CentralisationCommandClient::Connected() {
    state_ = State::Ready;
    timer_.start();
}

void CentralisationCommandClient::Tick() {
    timer_.stop();
    switch (state_) {
    case State::Ready:
        // A pending command goes ahead of the countdown, which keeps its value meanwhile. With a
        // countdown of 3, successive ticks show 3, 2 and 1, and the tick that shows 1 also sends
        // 'C'.
        if (pending_ != 0) {
            current_ = pending_;
            pending_ = 0;
        } else if (countdown_ != 0) {
            emit CountdownShown(countdown_);
            if (--countdown_ == 0)
                current_ = 'C';
        }
        if (current_ != 0) {
            socket_.write(&current_, 1);
            state_ = State::Waiting;
        }
        break;
    case State::Waiting: {
        const char command = current_;
        // One whole interval passed without an answer. Clearing the countdown as well stops the
        // automatic 'C', so the client stays idle until another command is pending.
        current_ = 0;
        countdown_ = 0;
        state_ = State::Ready;
        emit NoAnswer(command);
        break;
    }
    case State::Answered: {
        const char command = current_;
        current_ = 0;
        state_ = State::Ready;
        if (command == 'C') {
            // Only an answered 'C' restarts the countdown, which is what makes the status request
            // repeat itself.
            countdown_ = StatusTicks;
            emit StatusAnswered();
        } else if (command == 'R') {
            emit ReloadAnswered();
        }
        break;
    }
    case State::NotConnected:
        break;
    }
    // Rearmed only once the tick's work is done, so a full interval separates the end of one tick
    // from the next. After a failure the timer stays off.
    if (!failed_)
        timer_.start();
}

void CentralisationCommandClient::ReadAnswer() {
    if (socket_.bytesAvailable() <= 0)
        return;
    const QByteArray data = socket_.readAll();
    // A short answer overwrites the start of the block (a one-byte echo only byte 0); a longer
    // one is not the status block and is dropped. Either way the command was answered.
    if (data.size() <= AnswerSize)
        answer_.replace(0, data.size(), data);
    state_ = State::Answered;
}

void CentralisationCommandClient::SocketError() {
    // Reported once: a refused or broken connection leaves the client inert.
    if (failed_)
        return;
    failed_ = true;
    timer_.stop();
    state_ = State::NotConnected;
    emit ConnectionFailed();
}

} // namespace tess
