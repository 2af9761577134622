/*
 * Drives one-byte commands over a local TCP socket as a small state machine run by a timer.
 * Opening connects, the listener check then makes the client ready and starts the timer, and from
 * there only ticks send commands. Arriving bytes merely mark the command as answered; the next
 * tick turns that mark into a signal and frees the client for another command. A socket error or a
 * refused listener stops it all until it is opened again.
 */
#include "common/CentralisationCommandClient.h"

#include <QHostAddress>

namespace tess {

CentralisationCommandClient::CentralisationCommandClient(char firstCommand, quint16 port,
                                                         QObject* parent)
    : QObject(parent), port_(port), current_(firstCommand) {
    timer_.setInterval(TickIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &CentralisationCommandClient::Tick);
    connect(&socket_, &QTcpSocket::connected, this, &CentralisationCommandClient::Connected);
    connect(&socket_, &QTcpSocket::readyRead, this, &CentralisationCommandClient::ReadAnswer);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &CentralisationCommandClient::SocketError);
    connect(&listener_, &ListenerAccountCheck::Accepted, this,
            &CentralisationCommandClient::ListenerAccepted);
    connect(&listener_, &ListenerAccountCheck::Refused, this, [this](const QString& line) {
        socket_.abort();
        emit ListenerRefused(line);
        // An abort raises no socket error of its own, so the failure is passed on by hand.
        SocketError();
    });
}

// Leaves `current_` alone, so the constructor's first command, or one set before opening, goes out
// at the first ready tick; a queued one is lost.
void CentralisationCommandClient::Open() {
    timer_.stop();
    listener_.Stop();
    countdown_ = 0;
    pending_ = 0;
    answer_.Restart();
    failed_ = false;
    state_ = State::NotConnected;
    socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port_);
}

void CentralisationCommandClient::Close() {
    timer_.stop();
    listener_.Stop();
    socket_.abort();
    state_ = State::NotConnected;
}

void CentralisationCommandClient::Connected() {
    // Not ready before the listener's account has passed: what it sends meanwhile is dropped.
    listener_.Start(socket_);
}

void CentralisationCommandClient::ListenerAccepted() {
    state_ = State::Ready;
    timer_.start();
}

void CentralisationCommandClient::Tick() {
    // Rearmed only at the end, so a slot that closes the client during one of the signals below
    // leaves the timer stopped.
    timer_.stop();
    switch (state_) {
    case State::Ready:
        if (pending_ != 0) {
            current_ = pending_;
            pending_ = 0;
        } else if (countdown_ != 0) {
            emit CountdownShown(countdown_);
            // The tick that shows 1 also sends the next "C". A queued command goes first and
            // leaves the count where it stood.
            if (--countdown_ == 0)
                current_ = 'C';
        }
        if (current_ != 0) {
            answer_.Restart();
            socket_.write(&current_, 1);
            state_ = State::Waiting;
        }
        break;
    case State::Waiting: {
        const char command = current_;
        current_ = 0;
        // With the count at 0 no further "C" is planned, even when the client stays ready.
        countdown_ = 0;
        state_ = endOnNoAnswer_ ? State::NotConnected : State::Ready;
        emit NoAnswer(command);
        break;
    }
    case State::Answered: {
        const char command = current_;
        // Cleared before the signals, so that a command set by a slot is kept for the next tick.
        current_ = 0;
        state_ = State::Ready;
        if (command == 'C') {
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
    if (!failed_ && state_ != State::NotConnected)
        timer_.start();
}

void CentralisationCommandClient::ReadAnswer() {
    if (socket_.bytesAvailable() <= 0)
        return;
    const QByteArray data = socket_.readAll();
    // Polling ended: what comes late is not looked at.
    if (state_ == State::NotConnected)
        return;
    // The status block is taken once all of it has come; another command counts as answered
    // with whatever comes.
    const bool statusExpected = state_ == State::Waiting && current_ == 'C';
    if (!answer_.Take(data, statusExpected))
        return;
    state_ = State::Answered;
}

void CentralisationCommandClient::SocketError() {
    // Reported once: a refused or broken connection leaves the client inert.
    if (failed_)
        return;
    failed_ = true;
    timer_.stop();
    listener_.Stop();
    state_ = State::NotConnected;
    emit ConnectionFailed();
}

} // namespace tess
