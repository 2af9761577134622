#pragma once

#include "common/records/TModuleRecord.h"
#include "common/records/TRecordReport.h"
#include "workstation/link/TWritePreload.h"
#include "workstation/link/UserReadStore.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QDateTime;

namespace tess {

class TControllerRecord;
class TModuleOutputRecord;
class TReaderRecord;
class TGroupRecord;
class TNumberedTableRecord;
class TUserRecord;
class TOperatorRecord;

// The connections the record steps work on.
struct TransferDatabases {
    QSqlDatabase site;        // `ConnexionSite`: the rows of every record
    QSqlDatabase member;      // `IBDatabase1`: member, step, period and identifier statements
    QSqlDatabase application; // the application database: the operators
    // `TdmSite::CreateVxmOutputs`, called by the module record's read-back.
    TModuleRecord::VxmOutputsCreator createOutputs;
    // The workstation's clock for the clock record; the current time when empty.
    std::function<QDateTime()> clock;
};

// The record steps of one transfer function for one controller: which records it writes or
// asks for, in which order and with which index, and where each answer is stored. The
// transfer driver asks for one frame at a time and hands each answer back, so only one record
// is ever in flight. Every builder, parser and database error comes out as TRecordError with
// the table's `lstInfos` index (errors the record classes do not word themselves get the
// function's table text), so that the driver always stops with a text and never waits.
class TransferRecordSteps {
public:
    static constexpr int FunctionCount = 15;
    static constexpr int ControllersFunction = 1;
    static constexpr int UsersFunction = 13;
    static constexpr int OperatorsFunction = 15;
    // Functions 8 to 14 are read from the main controller alone.
    static constexpr int LastPerControllerFunction = 7;

    // The 15 names of the function list, in function order (number = position + 1).
    static QString FunctionName(int function);
    // Function by its list name; 0 for none.
    static int FunctionNumber(const QString& name);
    // The `lstInfos` text of a function's tables, for errors the record classes leave unworded.
    static int FunctionInfoIndex(int function, int step = 1);
    static bool IsReadBack(int function) { return function >= 1 && function < OperatorsFunction; }

    explicit TransferRecordSteps(TransferDatabases databases);
    ~TransferRecordSteps();

    // Starts function f (1 to 15) for controller k; drops whatever the previous one held.
    void Begin(int function, int controller);
    // Closes every query of the running function (the stop of a transfer).
    void Close();
    int Function() const { return function_; }

    // At the start of a write to a controller: the site-wide ones of `functions` are built on
    // worker threads while the controller's own functions go out; Begin then takes each one's
    // frames (or its error) as they were built there.
    void Preload(const QList<int>& functions);

    // PC to controller: the next record frame of the function, or nothing when its last record
    // has gone (the function's queries are then closed).
    std::optional<QByteArray> NextWriteFrame();
    // Controller to PC: the next request. Only valid while ReadDone() is false.
    QByteArray NextRequest();
    // Stores the answer to the last request; the function's rows kept for the end are written
    // after its last record. The users are handed to a thread of their own, which stores them
    // while the next requests go out; the end of the function waits for it.
    void StoreAnswer(const QByteArray& answer);
    bool ReadDone() const { return readDone_; }

    // Progress inside the function, for the function bar.
    int Position() const { return position_; }
    int Maximum() const { return maximum_; }
    QString Label() const { return label_; }

    // What the records left aside without stopping (rows outside the buses, failed member
    // statements), since Begin.
    const TRecordReport& Report() const { return report_; }
    // The report, emptied: each note is handed over once, at the function's end or at a stop.
    // After a stop or an error (Close), it holds the notes of the users stored up to it.
    TRecordReport TakeReport();

private:
    void OpenFunction();
    std::optional<QByteArray> NextReplayedFrame();
    void CollectReport();
    [[noreturn]] void Rethrow() const;

    TransferDatabases db_;
    int function_ = 0;
    int controller_ = 0;
    int position_ = 0; // records written or answered
    int maximum_ = 0;
    int next_ = 0;         // next record number (or user index) to write or ask for
    int pendingIndex_ = 0; // the index last asked for
    bool readDone_ = false;
    QString label_;
    TRecordReport report_;
    // Notes of the current record's report already copied into report_: a record's Store
    // starts a new report, so its notes are collected after every Store, never twice.
    int collected_ = 0;

    std::unique_ptr<TControllerRecord> controllerRecord_;
    std::unique_ptr<TModuleRecord> module_;
    std::unique_ptr<TModuleOutputRecord> outputs_;
    std::unique_ptr<TReaderRecord> readers_;
    std::unique_ptr<TGroupRecord> groups_;
    std::unique_ptr<TNumberedTableRecord> numbered_;
    std::unique_ptr<TUserRecord> users_;
    // The users read back, stored on their own thread.
    std::unique_ptr<UserReadStore> userStore_;
    std::unique_ptr<TOperatorRecord> operators_;
    TWritePreload preload_;
    // The preloaded frames of the running function, and how many of them have gone.
    std::optional<TWritePreload::Result> replay_;
    qsizetype replayed_ = 0;
};

} // namespace tess
