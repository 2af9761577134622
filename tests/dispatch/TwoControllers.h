#pragma once

#include "common/link/TControllerIdentity.h"
#include "common/link/TControllerRecordHeader.h"
#include "common/link/TLoginFrame.h"
#include "tests/simulators/ControllerSimulator.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QStringList>

namespace tess::test {

// A complete identity (the codes the simulators accept by default) reaching a loopback port.
inline TControllerIdentity LoopbackIdentity(int port, const QString& keyText,
                                            const QString& label) {
    TControllerIdentity identity;
    identity.present = true;
    identity.REGL_LIBELLE = label;
    identity.COD_DISTANT = "596302";
    identity.COD_UTIL = "803417";
    identity.REFERENCE = "6150";
    identity.VERSION_ = "100.000";
    identity.ADRESSE_IP = QHostAddress(QHostAddress::LocalHost).toString();
    identity.PORT = port;
    identity.ENCRYPT = keyText;
    return identity;
}

// Two simulated controllers on loopback, each with its own key, and the order in which the
// controllers' connections were accepted ("A" or "B"). Several controller numbers may point at
// the same simulator, so that a dispatch can have more targets than there are simulators.
class TwoControllers {
public:
    static constexpr const char* KeyA = "key of A";
    static constexpr const char* KeyB = "key of B";

    TwoControllers() {
        a.SetKeyText(KeyA);
        b.SetKeyText(KeyB);
        ok = a.Listen() && b.Listen();
        QObject::connect(&a, &ControllerSimulator::ConnectionAccepted, [this] { order << "A"; });
        QObject::connect(&b, &ControllerSimulator::ConnectionAccepted, [this] { order << "B"; });
    }

    // A complete identity reaching one simulator, with its key.
    TControllerIdentity Identity(const ControllerSimulator& simulator, const QString& label) const {
        return LoopbackIdentity(simulator.Port(), &simulator == &a ? KeyA : KeyB, label);
    }

    // The controller numbers carried by the logins a simulator received, in order.
    static QList<int> LoginNumbers(const ControllerSimulator& simulator) {
        QList<int> numbers;
        for (const QByteArray& frame : simulator.ReceivedPlain()) {
            if (frame.size() == TLoginFrame::Size && frame[0] == char(opLogin))
                numbers << static_cast<unsigned char>(frame[TLoginFrame::ControllerNumberOffset]);
        }
        return numbers;
    }

    // The frames after the logins, in order.
    static QList<QByteArray> Payloads(const ControllerSimulator& simulator) {
        QList<QByteArray> frames;
        for (const QByteArray& frame : simulator.ReceivedPlain()) {
            if (frame.isEmpty() || frame[0] != char(opLogin))
                frames << frame;
        }
        return frames;
    }

    ControllerSimulator a;
    ControllerSimulator b;
    bool ok = false;
    QStringList order;
};

// A sector record frame whose index tells the controllers' copies apart.
inline QByteArray SectorRecord(int index, char fill = 'S') {
    TControllerRecordHeader head =
        TControllerRecordHeader::Template(TTableCode::tcSectors, opWriteRecord);
    head.index = static_cast<std::uint16_t>(index);
    return head.ToBytes() + QByteArray(head.bodyLength, fill);
}

} // namespace tess::test
