#pragma once

#include "common/link/TControllerIdentity.h"
#include "common/platform/WindowMessages.h"
#include "tests/dispatch/TwoControllers.h"
#include "tests/simulators/ControllerSimulator.h"
#include "tests/simulators/SimulatedCommandAnswers.h"

#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <array>

namespace tess::test {

// Up to three simulated controllers on loopback, each with its own key and its command answers,
// and the order in which they accepted connections ("A", "B", "C").
class CommandControllers {
public:
    static constexpr int Count = 3;

    CommandControllers() {
        ok = true;
        for (int i = 0; i < Count; ++i) {
            const QString name(QChar('A' + i));
            simulators[i].SetKeyText(KeyText(i));
            answers[i].Install(simulators[i].Controller());
            ok = simulators[i].Listen() && ok;
            QObject::connect(&simulators[i], &ControllerSimulator::ConnectionAccepted,
                             [this, name] { order << name; });
        }
    }

    // A complete identity reaching simulator i (0 to 2), or a port nobody listens on for -1.
    TControllerIdentity Identity(int i, const QString& label) const {
        if (i >= 0)
            return LoopbackIdentity(simulators[i].Port(), KeyText(i), label);
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        return LoopbackIdentity(closed.serverPort(), KeyText(0), label);
    }

    static QString KeyText(int i) { return QStringLiteral("key of ") + QChar('A' + i); }

    std::array<ControllerSimulator, Count> simulators;
    std::array<SimulatedCommandAnswers, Count> answers;
    QStringList order;
    bool ok = false;
};

// A window that embeds a command frame: counts the end messages it receives.
class EmbeddingWindow : public QObject {
public:
    int doneCount = 0;

protected:
    bool event(QEvent* event) override {
        if (WindowMessageEvent::MessageOf(event) == WM_COMMAND_DISPATCH_DONE) {
            ++doneCount;
            return true;
        }
        return QObject::event(event);
    }
};

// Counts every end message posted in the program, whoever receives it.
class EndMessageCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (WindowMessageEvent::MessageOf(event) == WM_COMMAND_DISPATCH_DONE)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace tess::test
