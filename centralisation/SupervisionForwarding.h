#pragma once

#include "centralisation/DecodedEvent.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <functional>

namespace tess {

class FirebirdStatementSet;
class ServiceLog;

// What follows the store of each event (`UpdateSupervisionAndForward`): by its event code, the
// supervision tables of the site database (`T_LECTEURS_SUP`, `T_MODULES_SUP`) take the code of
// the last event of its kind, and a 10-byte event record goes to the logged-in gateway.
//
// Event record, every number big-endian: byte 0 object type (0 controller, 1 keypad, 2 VXM
// module, 3 reader), bytes 1-2 object number, bytes 3-4 user, bytes 5-6 event code, byte 7
// detail (frame byte 19 for code 105), bytes 8-9 sequence number. The 16-bit sequence counter
// moves only for a record handed to the send, and wraps from 65535 to 0; nothing is kept or
// queued while no gateway is logged in.
//
// Runs on the database thread, one event at a time, inside the step's transaction on the site
// connection: the updates commit with the event's row. An update that the database refuses is
// logged (text 260) and undoes that statement alone (Firebird undoes a failed statement, not its
// transaction), so the row stays and the record is still sent. An update that the database
// cannot take now (lost, shut down, a lock not released in time) throws
// `FirebirdUnavailableError`: the event is given up whole and comes again. Without the
// supervision tables (the supervision flag off) no statement runs and the records are still
// prepared and sent.
//
// The record is prepared with the updates and sent only once the event's transaction has
// committed (`ForwardPrepared`, by whoever commits it); an event given up sends nothing
// (`DropPrepared`), so the gateway never hears of an event that is not stored.
class SupervisionForwarding {
public:
    static constexpr int RecordSize = 10;

    // The connection number of the logged-in gateway, 0 when none.
    using Gateway = std::function<int()>;
    // Hands the record to the connection (written later, on the command port's thread).
    using Send = std::function<void(const QByteArray& record, int connectionId)>;

    SupervisionForwarding(const ServiceLog& log, Gateway gateway, Send send);

    // The supervision flag: the site database has `T_LECTEURS_SUP`. Set by the start sequence.
    void SetSupervision(bool on) { supervision_.store(on); }
    bool Supervision() const { return supervision_.load(); }

    // The number the next record sent carries; 0 at every start of the service.
    quint16 Sequence() const { return sequence_.load(); }
    void SetSequence(quint16 sequence) { sequence_.store(sequence); }

    // After `StoreEvent`, with the decoded event and its frame: the updates, through the site
    // connection's statements kept prepared, and the event's record prepared.
    void UpdateSupervisionAndForward(FirebirdStatementSet& site, const DecodedEvent& event,
                                     const QByteArray& frame);
    // Once the event's transaction has committed: the prepared record goes to the logged-in
    // gateway with the next sequence number. Nothing when no record is prepared.
    void ForwardPrepared();
    // The event was given up: its prepared record is dropped.
    void DropPrepared() { prepared_ = false; }

    // The steps, over the event under way. Each fills bytes 0 to 7 of the record and marks it
    // prepared (`UpdateModuleState` not for codes 319 to 324).
    void PrepareReaderRecord(int code);
    void UpdateReaderState(int code);
    void UpdateReaderUser(int code);
    void UpdateModuleState(int code);
    // Runs one update with its bound values when the supervision flag is set.
    void RunSupervisionUpdate(const QString& statement, const QVariantList& values);

    // The record of the last event and whether it was prepared.
    const QByteArray& Record() const { return record_; }
    bool IsPrepared() const { return prepared_; }

private:
    quint8 FrameByte(int index) const;
    void FillRecord(int type, int object, int user, int code, int detail);

    const ServiceLog& log_;
    Gateway gateway_;
    Send send_;
    std::atomic<bool> supervision_{false};
    std::atomic<quint16> sequence_{0};

    QByteArray record_;
    bool prepared_ = false;

    // The event under way.
    FirebirdStatementSet* site_ = nullptr;
    const DecodedEvent* event_ = nullptr;
    QByteArray frame_;
};

} // namespace tess
