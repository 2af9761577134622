// The service's first promise, over many generated runs of the whole event server: the running
// service (its controller event server, its database thread and a real site database) against a
// seeded mix of controllers with the right site code (sending at once, polling first, slow), a
// controller whose code is stale, guessers and churners at controllers' addresses, strangers at
// and away from them, answers "BUSY", a database outage and a stop ("R"), in most runs both, and
// events whose processing fails for a reason that comes back with the frame: a row the database
// refuses (a CHECK), a decoding that throws, a commit the database refuses (a commit trigger).
// Checked:
// - at each acknowledgement, and again after the run: its (controller, counter) has its row, or
//   its frame kept whole in the file of refused frames (stored, or kept and told);
// - every right-code controller is bound within its bound: from its first connection, the
//   server's reopening, and the end of every stranger at its address (whose guesses may hold
//   its claim: the brake's clock runs `ThrottleSpeed` times faster, so a minute of it is half a
//   second); the bound is counted in the processor time of the thread that runs the server's
//   sockets and the run (`MainThreadCpuMs`), so that a machine too busy to run the test does not
//   break it;
// - nothing is stored or kept for a stranger, nor for the controller whose code is stale.
// TESSALINE_PROPERTY_SEEDS sets the number of runs (100), TESSALINE_PROPERTY_SEED replays one; a
// failing run names its seed and its scenario. The test's own reads (the rows, the file of kept
// frames) are asked again when they fail; one that still fails is told as "could not check", with
// its reason, never taken for a row or a frame missing.
#include "centralisation/EventProcessing.h"
#include "centralisation/RefusedFrames.h"
#include "common/firebird/FirebirdUnavailableError.h"
#include "common/firebird/QueryRows.h"
#include "common/platform/ExceptionChain.h"
#include "tests/centralisation/ServiceFixture.h"
#include "tests/simulators/EventControllerSimulator.h"
#include "tests/support/ThreadCpuTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <deque>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <time.h>

namespace tess::test {
namespace {

// Controllers 1 to 8 are monitored, each at its own address; 9 and 10 are not listed.
constexpr int Numbers = 8;
constexpr qint32 SiteCode = 7777;
// A right-code controller alone at its address is bound this long after it connects at most.
constexpr qint64 BoundMs = 2000;
// The same after the last stranger at its address has stopped: the brake's held claim gives
// it a judgement within a window of the brake (`ThrottleSpeed`), so two of them on top.
constexpr qint64 ThrottleSpeed = 120;
constexpr qint64 BoundAfterStrangerMs =
    BoundMs + 2 * AddressThrottle::DefaultWindowMs / ThrottleSpeed;
// What an actor may take to do its part; a run ends once every actor is done, or after this
// (later while a right-code controller is not bound yet and its bound has not passed, up to
// `LongestRunMs`).
constexpr qint64 RunMs = 6000;
constexpr qint64 LongestRunMs = 60000;

// The processor time of the main thread, in ms. The run's loop never waits, so on a quiet
// machine it goes as the clock goes; on a busy one it goes only as far as the machine lets the
// server and the run go.
qint64 MainThreadCpuMs() {
    return test::ThreadCpuMs();
}

// What becomes of an event, written in the last digit of its counter: stored (0, 1), a
// decoding that throws (2), its row refused by a CHECK (3), its commit refused by a trigger (4),
// the site database unable to take it the first time it comes (a lock held past the lock
// time-out: the site outage, "BUSY" until the next attempt), then stored (5).
enum Fate { Stored = 0, DecodingThrows = 2, RowRefused = 3, CommitRefused = 4, LockedOnce = 5 };
int FateOf(int counter) {
    return counter % 10;
}

QString AddressOf(int n) {
    return QStringLiteral("127.0.0.%1").arg(10 + n);
}

using Kind = EventControllerSimulator::Answer::Kind;

enum class Role {
    Right,        // the controller, right code, from its address
    Stale,        // the controller, with a code the site no longer has
    Guesser,      // at a controller's address, a new wrong code for it on every connection
    Away,         // the right code, from an address that is no controller's
    PeerStranger, // the right code of another controller, from a controller's address
    Churner,      // at a controller's address, connections that send nothing
};

const char* RoleName(Role role) {
    switch (role) {
    case Role::Right:
        return "right";
    case Role::Stale:
        return "stale";
    case Role::Guesser:
        return "guesser";
    case Role::Away:
        return "away";
    case Role::PeerStranger:
        return "peer-stranger";
    case Role::Churner:
        return "churner";
    }
    return "?";
}

bool IsStranger(Role role) {
    return role == Role::Guesser || role == Role::Away || role == Role::PeerStranger ||
           role == Role::Churner;
}

struct Actor {
    Role role = Role::Right;
    int number = 1;  // the controller its frames claim
    QString address; // where it connects from
    int startMs = 0;
    int events = 1;         // the events it sends (right, stale)
    std::vector<int> fates; // of its events, in their order
    int connections = 0;    // connections it makes at most (0: as many as it needs)
    bool pollFirst = false;
    int waitMs = 0; // after connecting (and polling), before its frame
    quint16 counterBase = 0;
};

struct Scenario {
    std::vector<Actor> actors;
    int outageAtMs = -1;
    int stopAtMs = -1;

    std::string Describe() const {
        QStringList parts;
        for (const Actor& a : actors)
            parts << QStringLiteral("%1 n%2@%3 +%4ms ev%5 cx%6%7 wait%8")
                             .arg(RoleName(a.role))
                             .arg(a.number)
                             .arg(a.address)
                             .arg(a.startMs)
                             .arg(a.events)
                             .arg(a.connections)
                             .arg(a.pollFirst ? " polls" : "")
                             .arg(a.waitMs) +
                         (a.fates.empty() ? QString() : QStringLiteral(" fates%1").arg([&a] {
                             QString digits;
                             for (int f : a.fates)
                                 digits += QString::number(f);
                             return digits;
                         }()));
        if (outageAtMs >= 0)
            parts << QStringLiteral("outage +%1ms").arg(outageAtMs);
        if (stopAtMs >= 0)
            parts << QStringLiteral("stop +%1ms").arg(stopAtMs);
        return parts.join("; ").toStdString();
    }
};

Scenario Generate(unsigned seed) {
    std::mt19937 rng(seed);
    const auto pick = [&rng](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(rng);
    };
    Scenario scenario;
    std::vector<int> numbers;
    for (int n = 1; n <= Numbers; ++n)
        numbers.push_back(n);
    std::shuffle(numbers.begin(), numbers.end(), rng);
    // Each controller number has one owner at most; strangers use up to two addresses.
    const int owners = pick(1, 4);
    for (int i = 0; i < owners; ++i) {
        Actor a;
        a.role = pick(0, 3) == 0 ? Role::Stale : Role::Right;
        a.number = numbers[i];
        a.address = AddressOf(a.number);
        a.startMs = pick(0, 60);
        a.events = pick(1, 5);
        for (int e = 0; e < a.events; ++e) {
            const int fates[] = {Stored,     Stored,     Stored,        DecodingThrows,
                                 RowRefused, RowRefused, CommitRefused, CommitRefused,
                                 LockedOnce, LockedOnce};
            a.fates.push_back(fates[pick(0, 9)]);
        }
        a.connections = a.role == Role::Stale ? pick(1, 12) : 0;
        a.pollFirst = pick(0, 2) == 0;
        const int waits[] = {0, 0, 5, 20, 50};
        a.waitMs = a.role == Role::Right ? waits[pick(0, 4)] : 0;
        scenario.actors.push_back(a);
    }
    const int strangers = pick(0, 3);
    for (int i = 0; i < strangers; ++i) {
        Actor a;
        a.role = static_cast<Role>(pick(2, 5));
        const int at = numbers[pick(0, Numbers - 1)];
        a.number = at;
        a.address = AddressOf(at);
        if (a.role == Role::Away) {
            a.address = QStringLiteral("127.0.0.%1").arg(100 + pick(0, 50));
            a.number = pick(1, 10);
        } else if (a.role == Role::PeerStranger) {
            a.number = at % Numbers + 1;
        }
        a.startMs = pick(0, 60);
        a.connections = a.role == Role::Churner ? pick(5, 30) : pick(1, 12);
        scenario.actors.push_back(a);
    }
    for (std::size_t i = 0; i < scenario.actors.size(); ++i)
        scenario.actors[i].counterBase = quint16(1000 * (i + 1));
    if (pick(0, 9) < 7)
        scenario.outageAtMs = pick(0, 200);
    if (pick(0, 9) < 6)
        scenario.stopAtMs = pick(0, 200);
    return scenario;
}

QByteArray Frame(int n, qint32 code, quint16 counter) {
    EventControllerSimulator::EventFields fields;
    fields.controller = n;
    fields.siteCode = code;
    fields.eventClass = 1;
    fields.action = 10;
    fields.object3 = 5;
    fields.counter = counter;
    return EventControllerSimulator::ShortFrame(fields);
}

// One actor at run time, stepped by the run's loop.
class Runner {
public:
    // `held(n, counter, why)`: whether the event is stored or kept, asked at its
    // acknowledgement; empty, with `why`, when the test could not read it.
    using Held = std::function<std::optional<bool>(int n, int counter, QString& why)>;
    Runner(const Actor& actor, unsigned seed, Held held)
        : actor_(actor), rng_(seed), held_(std::move(held)) {}

    void Step(qint64 now, quint16 port) {
        if (done_)
            return;
        if (actor_.role == Role::Churner) {
            Churn(now, port);
            return;
        }
        if (!simulator_) {
            if (now < nextAt_ || port == 0)
                return;
            if (actor_.connections > 0 && made_ >= actor_.connections) {
                done_ = true;
                return;
            }
            Connect(now, port);
            return;
        }
        Collect();
        if (state_ == State::Polling && (!simulator_->Answers().isEmpty() || Closed())) {
            state_ = State::Pausing;
            sendAt_ = now + actor_.waitMs;
        }
        if (state_ == State::Pausing && now >= sendAt_) {
            state_ = State::Sending;
            simulator_->SendEvent(Frame(actor_.number, CodeOfThisConnection(), Counter()));
        }
        if (Closed()) {
            simulator_.reset();
            nextAt_ = now + 5;
            done_ = next_ >= actor_.events;
        }
    }

    bool Done() const { return done_; }
    void Stop() {
        simulator_.reset();
        churned_.clear();
        done_ = true;
    }
    const Actor& Of() const { return actor_; }
    // (controller, counter) of every "ACK EVEN" it got.
    const QList<QPair<int, int>>& Acknowledged() const { return acknowledged_; }
    // Those neither stored nor kept when their acknowledgement came.
    const QList<QPair<int, int>>& AcknowledgedEarly() const { return early_; }
    // Those the test could not check at their acknowledgement, each with the reason.
    const QStringList& Unchecked() const { return unchecked_; }
    qint64 FirstConnectMs() const { return firstConnectMs_; }

private:
    enum class State { Polling, Pausing, Sending };

    bool Closed() const { return !simulator_->IsConnected(); }
    quint16 Counter() const {
        const int fate = next_ < int(actor_.fates.size()) ? actor_.fates[next_] : Stored;
        return quint16(actor_.counterBase + 10 * (next_ + 1) + fate);
    }

    qint32 CodeOfThisConnection() {
        switch (actor_.role) {
        case Role::Stale:
            return 1234;
        case Role::Guesser:
            return code_;
        default:
            return SiteCode;
        }
    }

    void Connect(qint64 now, quint16 port) {
        simulator_ = std::make_unique<EventControllerSimulator>();
        simulator_->SetBusyRetry(10, 100000);
        simulator_->SetLocalAddress(QHostAddress(actor_.address));
        ++made_;
        if (firstConnectMs_ < 0)
            firstConnectMs_ = now;
        if (!simulator_->ConnectTo(port, QHostAddress(QHostAddress::LocalHost), 300)) {
            simulator_.reset();
            nextAt_ = now + 5;
            return;
        }
        seen_ = 0;
        do
            code_ = std::uniform_int_distribution<qint32>(1, 99999)(rng_);
        while (code_ == SiteCode);
        if (actor_.pollFirst) {
            state_ = State::Polling;
            simulator_->SendPoll();
        } else {
            state_ = State::Pausing;
            sendAt_ = now + actor_.waitMs;
        }
    }

    // The acknowledgements come in: the next event, or, for a stranger, a new connection.
    void Collect() {
        const auto& answers = simulator_->Answers();
        for (; seen_ < answers.size(); ++seen_) {
            const QByteArray& bytes = answers[seen_].bytes;
            if (answers[seen_].kind != Kind::AckEven)
                continue;
            const int counter = quint8(bytes[9]) | quint8(bytes[10]) << 8;
            acknowledged_.append({quint8(bytes[8]), counter});
            QString why;
            const std::optional<bool> held = held_(quint8(bytes[8]), counter, why);
            if (!held)
                unchecked_ << QStringLiteral("n%1: counter %2 at its acknowledgement: %3")
                                  .arg(quint8(bytes[8]))
                                  .arg(counter)
                                  .arg(why);
            else if (!*held)
                early_.append({quint8(bytes[8]), counter});
            if (counter != Counter())
                continue;
            ++next_;
            if (actor_.role != Role::Right || next_ >= actor_.events) {
                simulator_->Disconnect();
                return;
            }
            simulator_->SendEvent(Frame(actor_.number, SiteCode, Counter()));
        }
    }

    void Churn(qint64 now, quint16 port) {
        if (now < nextAt_ || port == 0)
            return;
        if (made_ >= actor_.connections) {
            churned_.clear();
            done_ = true;
            return;
        }
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(actor_.address));
        socket->connectToHost(QHostAddress::LocalHost, port);
        churned_.push_back(std::move(socket));
        while (churned_.size() > 2)
            churned_.pop_front();
        ++made_;
        nextAt_ = now + 1;
    }

    Actor actor_;
    std::mt19937 rng_;
    std::unique_ptr<EventControllerSimulator> simulator_;
    std::deque<std::unique_ptr<QTcpSocket>> churned_;
    State state_ = State::Pausing;
    qint64 nextAt_ = 0;
    qint64 sendAt_ = 0;
    qint64 firstConnectMs_ = -1;
    int made_ = 0;
    int next_ = 0;
    qint32 code_ = 0;
    qsizetype seen_ = 0;
    bool done_ = false;
    Held held_;
    QList<QPair<int, int>> acknowledged_;
    QList<QPair<int, int>> early_;
    QStringList unchecked_;
};

class EventServerPropertyTest : public ServiceFixture {
protected:
    QElapsedTimer throttleClock_;

    void SetUp() override {
        ServiceFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (int n = 1; n <= Numbers; ++n) {
            ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE, "
                                   "CENT_COD_SITE) VALUES (?, ?, 7777)",
                                   {n, QStringLiteral("Centrale %1").arg(n)}));
            ASSERT_TRUE(site_.Exec("UPDATE OR INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP) "
                                   "VALUES (?, ?) MATCHING (NUM_CENT)",
                                   {n, AddressOf(n)}));
        }
        // The refusals an event may meet: its row (a CHECK), its commit (a commit trigger
        // refusing the transaction that wrote such a row).
        ASSERT_TRUE(site_.Exec("ALTER TABLE T_EVENEMENTS_EVEN ADD CONSTRAINT TEST_ROW_REFUSED "
                               "CHECK (MOD(EVEN_CPT_CENT, 10) <> 3)"))
            << site_.LastError().toStdString();
        ASSERT_TRUE(site_.Exec("CREATE EXCEPTION TEST_COMMIT_REFUSED 'commit refused'"));
        ASSERT_TRUE(site_.Exec("CREATE TRIGGER TEST_MARK_COMMIT FOR T_EVENEMENTS_EVEN "
                               "AFTER INSERT AS BEGIN IF (MOD(NEW.EVEN_CPT_CENT, 10) = 4) THEN "
                               "RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT', '1'); END"))
            << site_.LastError().toStdString();
        ASSERT_TRUE(site_.Exec("CREATE TRIGGER TEST_REFUSE_COMMIT ON TRANSACTION COMMIT AS "
                               "BEGIN IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT') = "
                               "'1') THEN EXCEPTION TEST_COMMIT_REFUSED; END"))
            << site_.LastError().toStdString();
        AddConnexion("O");
        parameters_.checkControllerPeers = true;
        // Unbound connections go after 30 ticks of 50 ms.
        parameters_.silenceTickMs = 50;
        MakeService(false);
        // The service's own processing, with a decoding that throws for the frames that ask,
        // and a site database that cannot take the others that ask the first time they come.
        const EventProcessing processing(service_->Log(), {}, &service_->Forwarding());
        auto locked = std::make_shared<QSet<QPair<int, int>>>();
        service_->SetEventProcessor(
            [processing, locked](DatabaseSession& session, const QByteArray& frame, int id) {
                const int counter = frame.size() > 21 && quint8(frame[13]) == 22
                                        ? quint8(frame[20]) | quint8(frame[21]) << 8
                                        : 0;
                if (counter > 0 && FateOf(counter) == DecodingThrows)
                    throw TessalineError(QStringLiteral("decoding refused by the test"));
                const QPair<int, int> event{quint8(frame[10]), counter};
                if (counter > 0 && FateOf(counter) == LockedOnce && !locked->contains(event)) {
                    locked->insert(event);
                    throw FirebirdUnavailableError(
                        QStringLiteral("lock time-out on wait transaction"),
                        FirebirdFailure::LockConflict);
                }
                processing(session, frame, id);
            },
            DatabaseThread::Transactions::SiteStatements);
        service_->ServiceStart();
        ASSERT_TRUE(WaitForSequences(1));
        ASSERT_TRUE(service_->ControllerServer().IsOpen());
        throttleClock_.start();
        service_->ControllerServer().Throttle().SetClock(
            [this] { return throttleClock_.elapsed() * ThrottleSpeed; });
    }

    // A read of the test's own fails at times under load (a lock, a slow attachment): asked
    // again this many times before it is told as "could not check".
    static constexpr int ReadAttempts = 3;

    // The (controller, counter) pairs of the frames kept whole (none without a file); empty,
    // with `why`, when the file is there and cannot be read.
    std::optional<QSet<QPair<int, int>>> KeptFrames(QString& why) const {
        for (int attempt = 0; attempt < ReadAttempts; ++attempt) {
            QSet<QPair<int, int>> kept;
            QFile file(DataFolder() + RefusedFrames::FileName);
            if (!file.exists())
                return kept;
            if (!file.open(QIODevice::ReadOnly)) {
                why = QStringLiteral("kept frames not read: ") + file.fileName() +
                      QStringLiteral(": ") + file.errorString();
                continue;
            }
            for (const QByteArray& frame : RefusedFrames::FramesOf(file.readAll()))
                kept.insert({quint8(frame[10]), RefusedFrames::CounterOf(frame)});
            return kept;
        }
        return std::nullopt;
    }

    // Whether the event has its row or its frame kept; empty, with `why`, when the test's reads
    // failed each time they were asked.
    std::optional<bool> StoredOrKept(int n, int counter, QString& why) {
        for (int attempt = 0; attempt < ReadAttempts; ++attempt) {
            QSqlQuery query(site_.Connection());
            query.setForwardOnly(true);
            const bool prepared =
                query.prepare("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_JXR = ? AND "
                              "EVEN_CPT_CENT = ?");
            query.addBindValue(n);
            query.addBindValue(counter);
            if (!prepared || !query.exec() || !query.next()) {
                why = QStringLiteral("rows not read: ") + QueryRows::Error(query);
                continue;
            }
            if (query.value(0).toInt() > 0)
                return true;
            const auto kept = KeptFrames(why);
            return kept ? std::optional<bool>(kept->contains({n, counter})) : std::nullopt;
        }
        return std::nullopt;
    }

    // The (controller, counter) pairs stored for the controllers' frames; empty, with `why`,
    // when the test's read failed each time it was asked.
    std::optional<QSet<QPair<int, int>>> StoredRows(QString& why) {
        for (int attempt = 0; attempt < ReadAttempts; ++attempt) {
            QSet<QPair<int, int>> rows;
            QSqlQuery query(site_.Connection());
            query.setForwardOnly(true);
            if (query.exec("SELECT EVEN_JXR, EVEN_CPT_CENT FROM T_EVENEMENTS_EVEN "
                           "WHERE EVEN_CPT_CENT > 0") &&
                QueryRows::Read(query, [&] {
                    rows.insert({query.value(0).toInt(), query.value(1).toInt()});
                }))
                return rows;
            why = QStringLiteral("rows not read: ") + QueryRows::Error(query);
        }
        return std::nullopt;
    }

    quint16 Port() const {
        return service_->ControllerServer().IsOpen() ? service_->ControllerServer().Port() : 0;
    }

    struct Outcome {
        // The broken promises, the scenario first; empty when none.
        QStringList broken;
        // What the test could not check (its own reads failed), with the reasons.
        QStringList unchecked;
    };

    // Runs the seed's scenario.
    Outcome Run(unsigned seed) {
        const Scenario scenario = Generate(seed);
        std::vector<std::unique_ptr<Runner>> runners;
        for (std::size_t i = 0; i < scenario.actors.size(); ++i)
            runners.push_back(std::make_unique<Runner>(scenario.actors[i], seed * 31 + i,
                                                       [this](int n, int counter, QString& why) {
                                                           return StoredOrKept(n, counter, why);
                                                       }));
        std::vector<qint64> boundAt(runners.size(), -1);
        std::vector<qint64> doneAt(runners.size(), -1);
        qint64 reopenedAt = 0;
        bool outage = false;
        bool stopped = false;
        const int sequencesBefore = sequences_;
        // The main thread's processor time at each turn of the loop, by the clock's time.
        std::vector<std::pair<qint64, qint64>> cpuAt;
        const qint64 cpuStart = MainThreadCpuMs();
        const auto cpuOf = [&cpuAt](qint64 wall) {
            const auto at = std::lower_bound(
                cpuAt.begin(), cpuAt.end(), wall,
                [](const std::pair<qint64, qint64>& turn, qint64 t) { return turn.first < t; });
            return at == cpuAt.end() ? cpuAt.back().second : at->second;
        };
        // When the last stranger at each address stopped (the run's end for one still at it).
        const auto strangersEnd = [&](qint64 runEnd) {
            QMap<QString, qint64> ends;
            for (std::size_t i = 0; i < runners.size(); ++i)
                if (IsStranger(runners[i]->Of().role)) {
                    const qint64 end = doneAt[i] < 0 ? runEnd : std::min(doneAt[i], runEnd);
                    qint64& last = ends[runners[i]->Of().address];
                    last = std::max(last, end);
                }
            return ends;
        };
        // A right-code controller's bound: from when, and how long (in the main thread's time).
        const auto boundOf = [&](std::size_t i, const QMap<QString, qint64>& ends) {
            const Runner& runner = *runners[i];
            qint64 from = std::max(runner.FirstConnectMs(), std::max<qint64>(reopenedAt, 0));
            qint64 bound = BoundMs;
            if (ends.contains(runner.Of().address)) {
                from = std::max(from, ends.value(runner.Of().address));
                bound = BoundAfterStrangerMs;
            }
            return std::pair{from, bound};
        };
        // A right-code controller not bound yet whose bound has not passed.
        const auto bindingPending = [&](qint64 now) {
            const QMap<QString, qint64> ends = strangersEnd(RunMs);
            for (std::size_t i = 0; i < runners.size(); ++i) {
                if (runners[i]->Of().role != Role::Right || boundAt[i] >= 0)
                    continue;
                const auto [from, bound] = boundOf(i, ends);
                if (runners[i]->FirstConnectMs() < 0 || reopenedAt < 0 || from > now ||
                    cpuAt.back().second - cpuOf(from) <= bound)
                    return true;
            }
            return false;
        };
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < RunMs ||
               (clock.elapsed() < LongestRunMs && bindingPending(clock.elapsed()))) {
            const qint64 now = clock.elapsed();
            cpuAt.emplace_back(now, MainThreadCpuMs() - cpuStart);
            if (!outage && scenario.outageAtMs >= 0 && now >= scenario.outageAtMs) {
                outage = true;
                service_->Database().AbortAttachments();
            }
            if (!stopped && scenario.stopAtMs >= 0 && now >= scenario.stopAtMs) {
                stopped = true;
                // A number no connection of the port has: 0 stands for no gateway, and data
                // from the gateway's number is never a command.
                service_->ServerSocket_TessalineClientRead("R", -1);
                reopenedAt = -1;
            }
            if (reopenedAt < 0 && sequences_ > sequencesBefore && Port() != 0)
                reopenedAt = now;
            const quint16 port = Port();
            bool allDone = true;
            for (std::size_t i = 0; i < runners.size(); ++i) {
                Runner& runner = *runners[i];
                runner.Step(now, port);
                allDone = allDone && runner.Done();
                if (doneAt[i] < 0 && runner.Done())
                    doneAt[i] = now;
                if (boundAt[i] < 0 && runner.Of().role == Role::Right &&
                    service_->ControllerServer().Connections().IsControllerBound(
                        runner.Of().number))
                    boundAt[i] = now;
            }
            if (allDone)
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        for (auto& runner : runners)
            runner->Stop();
        // Quiet again: every connection gone, no frame in progress, the server open.
        WaitFor([&] {
            return Port() != 0 && service_->ControllerServer().ActiveConnectionCount() == 0 &&
                   !service_->ControllerServer().IsBusy();
        });

        QStringList broken;
        QStringList unchecked;
        QString why;
        const std::optional<QSet<QPair<int, int>>> rowsRead = StoredRows(why);
        std::optional<QSet<QPair<int, int>>> keptRead;
        if (rowsRead)
            keptRead = KeptFrames(why);
        // Unread, the rows and frames are not taken for none: what needs them is not checked.
        const bool read = rowsRead && keptRead;
        if (!read)
            unchecked << QStringLiteral("the rows and kept frames after the run: ") + why;
        const QSet<QPair<int, int>> rows = rowsRead.value_or(QSet<QPair<int, int>>());
        const QSet<QPair<int, int>> kept = keptRead.value_or(QSet<QPair<int, int>>());
        const QMap<QString, qint64> ends = strangersEnd(RunMs);
        for (std::size_t i = 0; i < runners.size(); ++i) {
            const Runner& runner = *runners[i];
            const Actor& actor = runner.Of();
            for (const QString& line : runner.Unchecked())
                unchecked << QString::fromLatin1(RoleName(actor.role)) + QLatin1Char(' ') + line;
            for (const auto& acknowledged : runner.AcknowledgedEarly())
                broken << QStringLiteral("%1 n%2: counter %3 acknowledged before it was stored "
                                         "or kept")
                              .arg(RoleName(actor.role))
                              .arg(acknowledged.first)
                              .arg(acknowledged.second);
            for (const auto& acknowledged : runner.Acknowledged())
                if (read && !rows.contains(acknowledged) && !kept.contains(acknowledged))
                    broken << QStringLiteral("%1 n%2: counter %3 acknowledged, neither stored "
                                             "nor kept")
                                  .arg(RoleName(actor.role))
                                  .arg(acknowledged.first)
                                  .arg(acknowledged.second);
            if (IsStranger(actor.role) || actor.role == Role::Stale)
                for (const auto& [set, what] : {std::pair{&rows, "stored"}, {&kept, "kept"}})
                    for (const auto& row : *set)
                        if (row.second > actor.counterBase && row.second <= actor.counterBase + 999)
                            broken << QStringLiteral("%1 at %2: counter %3 %4 as n%5")
                                          .arg(RoleName(actor.role), actor.address)
                                          .arg(row.second)
                                          .arg(QLatin1String(what))
                                          .arg(row.first);
            if (actor.role == Role::Right) {
                const auto [from, bound] = boundOf(i, ends);
                const qint64 took = boundAt[i] < 0 ? -1 : cpuOf(boundAt[i]) - cpuOf(from);
                if (boundAt[i] < 0 || took > bound)
                    broken << QStringLiteral("right n%1: %2")
                                  .arg(actor.number)
                                  .arg(boundAt[i] < 0
                                           ? QStringLiteral("never bound")
                                           : QStringLiteral("bound after %1 ms (%2 ms of the "
                                                            "server's thread)")
                                                 .arg(boundAt[i] - from)
                                                 .arg(took));
            }
        }
        // The next run from an empty table, no frame kept and no hold.
        EXPECT_TRUE(site_.Exec("DELETE FROM T_EVENEMENTS_EVEN"));
        QFile::remove(DataFolder() + RefusedFrames::FileName);
        service_->ControllerServer().Throttle().Clear();
        if (!broken.isEmpty())
            broken.prepend(QString::fromStdString(scenario.Describe()));
        return {broken, unchecked};
    }
};

TEST_F(EventServerPropertyTest,
       NoAcknowledgementWithoutItsRowOrKeptFrameAndEveryControllerIsBound) {
    const QByteArray one = qgetenv("TESSALINE_PROPERTY_SEED");
    const int count = qEnvironmentVariableIsSet("TESSALINE_PROPERTY_SEEDS")
                          ? qEnvironmentVariableIntValue("TESSALINE_PROPERTY_SEEDS")
                          : 100;
    std::vector<unsigned> seeds;
    if (!one.isEmpty())
        seeds.push_back(one.toUInt());
    else
        for (int i = 1; i <= count; ++i)
            seeds.push_back(unsigned(i));
    QElapsedTimer took;
    took.start();
    int failed = 0;
    int unchecked = 0;
    for (unsigned seed : seeds) {
        QElapsedTimer one;
        one.start();
        const Outcome outcome = Run(seed);
        if (qEnvironmentVariableIsSet("TESSALINE_PROPERTY_TRACE"))
            std::cout << seed << " " << one.elapsed() << " ms " << Generate(seed).Describe()
                      << "\n";
        // The test's own reads that failed: no fault of the service, but a run not checked.
        if (!outcome.unchecked.isEmpty() && ++unchecked <= 5)
            ADD_FAILURE() << "seed " << seed << ": could not check\n  "
                          << outcome.unchecked.join("\n  ").toStdString();
        if (outcome.broken.isEmpty())
            continue;
        // Every seed runs (how many catch a fault is worth knowing); five are told in full.
        if (++failed <= 5)
            ADD_FAILURE() << "seed " << seed << " (replay: TESSALINE_PROPERTY_SEED=" << seed
                          << "):\n  " << outcome.broken.join("\n  ").toStdString();
    }
    RecordProperty("seeds", static_cast<int>(seeds.size()));
    RecordProperty("failed_seeds", failed);
    RecordProperty("unchecked_seeds", unchecked);
    RecordProperty("took_ms", static_cast<int>(took.elapsed()));
    std::cout << seeds.size() << " seeds in " << took.elapsed() << " ms, " << failed << " failed, "
              << unchecked << " could not be checked\n";
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(unchecked, 0);
}

} // namespace
} // namespace tess::test
