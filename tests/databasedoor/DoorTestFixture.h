#pragma once

// The door on a loopback port of its own for its tests, engines played by small shell programs
// that answer on their standard input (`Engine`), the peer's account the test's own (`peer_`).
#include "install/database-door/DatabaseDoor.h"
#include "tests/databasedoor/LoopbackLine.h"
#include "tests/databasedoor/StandInEngines.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace tess::test {

class DatabaseDoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(state_.isValid());
        ASSERT_TRUE(QDir().mkpath(state_.filePath("data")));
        ASSERT_EQ(mkdir(state_.filePath("lock").toLocal8Bit().constData(), 0700), 0);
        // The stand-in engine: reads the client's first line from its standard input (the
        // connection) and answers on it, with what the door gave it in its environment.
        Engine("read line; echo \"engine:$line:$FIREBIRD_LOCK\" >&0; sleep 0.2");
    }

    // The stand-in engines still running (a held connection's, those of an earlier door) end
    // with the test and are reaped: none is left to the next test's door.
    void TearDown() override {
        door_.reset();
        EndStandIns(state_.filePath("lock"));
    }

    void Engine(const QByteArray& body) {
        QFile engine(state_.filePath("engine"));
        ASSERT_TRUE(engine.open(QIODevice::WriteOnly | QIODevice::Truncate));
        engine.write("#!/bin/sh\n" + body + "\n");
        engine.close();
        chmod(engine.fileName().toLocal8Bit().constData(), 0755);
    }

    // The peer's account is `peer_` unless `kernel` (the kernel's answer then).
    DatabaseDoor& Open(int silentMs = 5000, bool kernel = false,
                       const std::function<void(DatabaseDoor&)>& before = {}) {
        DoorSettings settings;
        settings.port = 0;
        settings.instanceRoot = state_.filePath("root");
        settings.lockFolder = state_.filePath("lock");
        settings.dataFolder = state_.filePath("data");
        settings.engine = state_.filePath("engine");
        settings.silentMs = silentMs;
        door_ = std::make_unique<DatabaseDoor>(settings,
                                               [this](const QString& line) { lines_ << line; });
        door_->SetRule([](uint uid) {
            if (uid == 0 || uid == geteuid())
                return DoorAdmission::Account::Suite;
            return uid == 1001 ? DoorAdmission::Account::Member : DoorAdmission::Account::Stranger;
        });
        if (!kernel)
            door_->SetPeerLookup([this](int) { return peer_; });
        if (before)
            before(*door_);
        QString error;
        EXPECT_TRUE(door_->Start(error)) << error.toStdString();
        return *door_;
    }

    quint16 Port() const { return door_->Server().serverPort(); }

    // A plain socket connected to the door (the connection is made by the system, before the
    // door takes it): no socket object of this process's event loop beside the door's.
    int Connect() const { return ConnectLoopback(Port()); }

    // Connects, sends `line` (nothing when empty) and reads, the door serving meanwhile, until
    // the door or the engine closes, a line came back or `ms` pass.
    QByteArray Exchange(const QByteArray& line, int ms = 5000) {
        const int fd = Connect();
        if (fd < 0)
            return "not connected";
        return ExchangeLine(fd, line, ms);
    }

    QString Log() const { return lines_.join('\n'); }

    QTemporaryDir state_;
    // Before the door, which writes its last lines when it goes.
    QStringList lines_;
    // Root's by default: a member's connection goes on only with a database's attach, which the
    // stand-in engines' plain lines are not.
    std::optional<uint> peer_ = 0;
    std::unique_ptr<DatabaseDoor> door_;
};

// The first 32 bytes of two Firebird 3 clients' first packets (op_connect): a service attach
// (fbsvcmgr, no name) and a database attach (isql-fb, naming a database's path).
inline const QByteArray ServiceAttach =
    QByteArray::fromHex("0000000100000013000000030000002400000000000000060000014009074d45");
inline const QByteArray DatabaseAttach =
    QByteArray::fromHex("00000001000000130000000300000024000000192f746d702f7a316578702f64");

inline uint Mode(const QString& path) {
    struct stat seen {};
    return lstat(path.toLocal8Bit().constData(), &seen) == 0 ? seen.st_mode & 07777 : 07777;
}

inline ino_t Inode(const QString& path) {
    struct stat seen {};
    return lstat(path.toLocal8Bit().constData(), &seen) == 0 ? seen.st_ino : 0;
}

} // namespace tess::test
