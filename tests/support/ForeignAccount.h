#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace tess::test {

// Peers of another account on this machine, for the tests of what a server tells apart by the
// peer's account: child processes forked from the test that drop to that account (root's test
// runs only) and talk to 127.0.0.1 with plain system calls. Every child is bounded in time and
// in count, and is killed and reaped with its object.
struct ForeignAccount {
    static constexpr uid_t NobodyUid = 65534;
    static constexpr gid_t NogroupGid = 65534;
    // True when this process may become another account (it runs as root).
    static bool CanSwitch();
};

// One child process; what it reports comes back through a pipe.
class ForeignChild {
public:
    ForeignChild() = default;
    ~ForeignChild();
    ForeignChild(const ForeignChild&) = delete;
    ForeignChild& operator=(const ForeignChild&) = delete;

    // Forks; the child drops to the account (unless `uid` is the current one), runs `work` with
    // the pipe's writing end and exits. False when the fork failed.
    template <typename Work> bool Start(uid_t uid, gid_t gid, Work work) {
        if (!OpenPipe())
            return false;
        const pid_t pid = Fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            const int report = KeepOnlyReport();
            ChildExit(Become(uid, gid) ? work(report) : 111);
        }
        pid_ = pid;
        CloseWriteEnd();
        return true;
    }
    // What the child wrote so far (never blocks).
    const QByteArray& Report();
    // True once the child has closed its end (it ended or is about to).
    bool Done();
    void Kill();
    // The child's pid (-1 before Start or after Kill).
    pid_t Pid() const { return pid_; }

private:
    bool OpenPipe();
    static pid_t Fork();
    static bool Become(uid_t uid, gid_t gid);
    // In the child: every descriptor of the test closed (its servers' sockets among them, which
    // would otherwise outlive their closing in the test), but the standard ones and the pipe's
    // writing end, which it returns.
    int KeepOnlyReport();
    [[noreturn]] static void ChildExit(int code);
    void CloseWriteEnd();

    pid_t pid_ = -1;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    bool done_ = false;
    QByteArray report_;
};

// A client of the account: connects to 127.0.0.1:port, sends `bytes`, reads until `expected`
// bytes came, the server closed or `ms` passed. The report: "connected", "closed" (the server
// ended the connection) and what came back.
class ForeignClient {
public:
    ForeignClient(quint16 port, const QByteArray& bytes, int expected, int ms,
                  uid_t uid = ForeignAccount::NobodyUid, gid_t gid = ForeignAccount::NogroupGid);
    // Runs the event loop (the server may be in this process) until the child is done.
    bool Wait(int ms = 10000);
    bool Connected();
    bool ClosedByServer();
    QByteArray Answer();

private:
    ForeignChild child_;
};

// A listener of the account on 127.0.0.1 (a port the system chooses, or `port`) for `ms`: it
// takes every connection, writes `greeting` on each and reads what each sends. The report: one
// "accepted" line per connection and one "got:" line (in hexadecimal) per read.
class ForeignListener {
public:
    ForeignListener(const QByteArray& greeting, int ms, quint16 port = 0,
                    uid_t uid = ForeignAccount::NobodyUid, gid_t gid = ForeignAccount::NogroupGid);
    // The port once it listens (runs the event loop meanwhile), 0 when it could not.
    quint16 WaitListening(int ms = 10000);
    int Accepted();
    // What its peers sent so far.
    QByteArray Received();
    void Stop() { child_.Kill(); }

private:
    ForeignChild child_;
};

// `loops` children of the account, each connecting to 127.0.0.1:port and closing at once, again
// and again, until `count` connections each or `ms` passed; from the loopback address `from`
// (127.0.0.1 when empty: a stranger's address for a port that checks its peers' addresses).
class ForeignFlood {
public:
    ForeignFlood(quint16 port, int loops, int count, int ms, uid_t uid = ForeignAccount::NobodyUid,
                 gid_t gid = ForeignAccount::NogroupGid, const char* from = nullptr);
    // Runs the event loop until every child is done; the connections they made in all.
    qint64 Wait(int ms);
    void Stop();

private:
    std::vector<std::unique_ptr<ForeignChild>> children_;
};

// A child of the account trying to take `address`:`port` (an IPv4 address, or an IPv6 one
// bound IPv6 only; bind, and listen unless `listen` is false) every `everyMs` until `ms` passed;
// once it has the port it keeps it to the end, answering nothing. For the tests of a port a program
// must never let go.
class PortSquatter {
public:
    PortSquatter(const char* address, quint16 port, int everyMs, int ms, bool listen = true,
                 uid_t uid = ForeignAccount::NobodyUid, gid_t gid = ForeignAccount::NogroupGid);
    // True once the child has made its first attempt.
    bool WaitStarted(int ms = 5000);
    // True once the child holds the port (it keeps it).
    bool WaitBound(int ms);
    // Runs the event loop until the child is done; its attempts in all (-1: it never said).
    int Wait(int ms);
    bool Bound();
    void Stop() { child_.Kill(); }

private:
    ForeignChild child_;
};

// Loopback socket entries held by children of the account: `pairs` connected pairs (two
// entries each: the client's end and the accepted one), at most `PairsPerChild` a child.
class SocketHoard {
public:
    static constexpr int PairsPerChild = 4000;
    SocketHoard(int pairs, uid_t uid = ForeignAccount::NobodyUid,
                gid_t gid = ForeignAccount::NogroupGid);
    // Waits until every child holds its pairs; the pairs held.
    int WaitHeld(int ms = 60000);

private:
    std::vector<std::unique_ptr<ForeignChild>> children_;
    std::vector<int> wanted_;
};

} // namespace tess::test
