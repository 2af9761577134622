// Who the door lets through to an engine, and how many: the accounts' rule, the refusals'
// one line, the bounds per account and in all, one account's share of the total kept for the
// suite's own accounts.
#include "install/database-door/DoorAdmission.h"
#include "common/net/RefusalCountLog.h"
#include "install/database-door/DoorSettings.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

namespace tess {
namespace {

constexpr uint Root = 0, Instance = 990, Service = 991, Member = 1001, Other = 65534;

struct Door {
    Door(int total = 4, int perAccount = 2)
        : admission(
              refusals,
              [this](uint uid) {
                  if (uid == Root || uid == Service)
                      return DoorAdmission::Account::Suite;
                  if (uid == Instance)
                      return DoorAdmission::Account::Instance;
                  ++memberLookups;
                  return uid >= Member && uid < Member + 8 ? DoorAdmission::Account::Member
                                                           : DoorAdmission::Account::Stranger;
              },
              total, perAccount) {}
    QStringList lines;
    int memberLookups = 0;
    RefusalCountLog refusals{QStringLiteral("Refus"),
                             [this](const QString& line) { lines << line; }};
    DoorAdmission admission;
};

TEST(DoorAdmissionTest, LetsInTheSuitesAccountsAndRefusesEveryOtherInOneLine) {
    const struct {
        std::optional<uint> uid;
        bool admitted;
    } cases[] = {{Root, true},   {Instance, true}, {Service, true},
                 {Member, true}, {Other, false},   {std::nullopt, false}};
    for (const auto& item : cases) {
        Door door;
        const DoorAdmission::Verdict verdict = door.admission.Judge("127.0.0.1", item.uid);
        EXPECT_EQ(verdict.admitted, item.admitted) << (item.uid ? *item.uid : -1);
        EXPECT_EQ(door.lines.size(), item.admitted ? 0 : 1) << door.lines.join("\n").toStdString();
    }
}

TEST(DoorAdmissionTest, AFloodOfARefusedAccountCostsOneLineAndOneLookOfTheAccountBase) {
    Door door;
    for (int i = 0; i < 500; ++i)
        EXPECT_FALSE(door.admission.Judge("127.0.0.1", Other).admitted);
    EXPECT_EQ(door.memberLookups, 1);
    ASSERT_EQ(door.lines.size(), 1);
    door.refusals.Flush();
    ASSERT_EQ(door.lines.size(), 2);
    EXPECT_TRUE(door.lines.last().contains(QStringLiteral("499")))
        << door.lines.last().toStdString();
    EXPECT_TRUE(door.lines.last().contains(QStringLiteral("(65534)")))
        << door.lines.last().toStdString();
    EXPECT_EQ(door.admission.Count(Other), 0);
}

TEST(DoorAdmissionTest, OneTotalForAllTheMembersLeavingOneAccountsShareToTheSuitesOwn) {
    // Total 6, two per account: the members together take at most four places, the suite's own
    // accounts the rest, and never more than six are counted in all.
    Door door(6, 2);
    const struct {
        uint uid;
        bool admitted;
        int members;
        int own;
    } steps[] = {
        {Member, true, 1, 0},      {Member, true, 2, 0},
        {Member, false, 2, 0}, // its account's share
        {Member + 1, true, 3, 0},  {Member + 1, true, 4, 0},
        {Member + 2, false, 4, 0}, // the members' share
        {Service, true, 4, 1},     {Service, true, 4, 2},
        {Service, false, 4, 2}, // its account's share
        {Root, false, 4, 2},    // the total
    };
    for (const auto& step : steps) {
        EXPECT_EQ(door.admission.Judge("127.0.0.1", step.uid).admitted, step.admitted)
            << step.uid << " with " << door.admission.MemberCount() << " members' places taken";
        EXPECT_EQ(door.admission.MemberCount(), step.members) << step.uid;
        EXPECT_EQ(door.admission.OwnCount(), step.own) << step.uid;
        EXPECT_LE(door.admission.MemberCount() + door.admission.OwnCount(), 6);
    }
    EXPECT_EQ(door.admission.MemberBound(), 4);
    // A member's end frees a place of the total, which the suite's own account takes: the
    // total is full again, for the members too.
    door.admission.Release(Member);
    EXPECT_EQ(door.admission.Count(Member), 1);
    EXPECT_TRUE(door.admission.Judge("127.0.0.1", Root).admitted);
    EXPECT_FALSE(door.admission.Judge("127.0.0.1", Member).admitted);
    door.admission.Release(Service);
    door.admission.Release(Service);
    EXPECT_EQ(door.admission.Count(Service), 0);
    door.admission.Release(Service); // never below nothing
    EXPECT_EQ(door.admission.OwnCount(), 1);
    EXPECT_TRUE(door.admission.Judge("127.0.0.1", Member).admitted);
    EXPECT_EQ(door.admission.MemberCount(), 4);
    door.refusals.Flush();
    EXPECT_TRUE(door.lines.join('\n').contains(QStringLiteral("trop de connexions")))
        << door.lines.join('\n').toStdString();
}

// The engines' loops back into the instance (a member's EXECUTE STATEMENT … ON EXTERNAL) come
// as the instance's own account: counted with the members, they never take the service's share.
TEST(DoorAdmissionTest, TheInstancesOwnConnectionsCountWithTheMembers) {
    Door door(6, 2);
    const struct {
        uint uid;
        bool admitted;
    } steps[] = {
        {Member, true},      {Member, true},    {Instance, true},
        {Instance, true},    {Instance, false}, // its account's share
        {Member + 1, false},                    // the members' share, the instance's loops in it
        {Service, true},     {Service, true},
    };
    for (const auto& step : steps)
        EXPECT_EQ(door.admission.Judge("127.0.0.1", step.uid).admitted, step.admitted)
            << step.uid << " with " << door.admission.MemberCount() << " members' places taken";
    EXPECT_EQ(door.admission.MemberCount(), 4);
    EXPECT_EQ(door.admission.OwnCount(), 2);
}

// A member's connection goes on only with a database's attach: a service attach, or anything
// else first (an op_dummy, garbage), is refused and counted; every first packet of the suite's
// own accounts and the instance's goes on.
TEST(DoorAdmissionTest, AMemberGoesOnOnlyWithADatabasesAttach) {
    using Asks = FirstPacket::Asks;
    const struct {
        uint uid;
        Asks asks;
        const char* refusal;
    } cases[] = {
        {Member, Asks::ServiceManager, "gestionnaire de services"},
        {Member, Asks::Database, nullptr},
        {Member, Asks::Unknown, "premier paquet sans base nommée"},
        {Root, Asks::ServiceManager, nullptr},
        {Root, Asks::Unknown, nullptr},
        {Service, Asks::ServiceManager, nullptr},
        {Instance, Asks::ServiceManager, nullptr},
    };
    for (const auto& item : cases) {
        Door door;
        const DoorAdmission::Verdict verdict = door.admission.Judge("127.0.0.1", item.uid);
        ASSERT_TRUE(verdict.admitted) << item.uid;
        EXPECT_EQ(door.admission.MayAsk("127.0.0.1", verdict, item.asks), !item.refusal)
            << item.uid;
        door.refusals.Flush();
        EXPECT_EQ(door.lines.isEmpty(), !item.refusal) << door.lines.join('\n').toStdString();
        if (item.refusal) {
            EXPECT_TRUE(door.lines.join('\n').contains(QString::fromUtf8(item.refusal)))
                << door.lines.join('\n').toStdString();
        }
    }
}

// A member whose engines keep ending on signals is held back a while that doubles with each
// end, its new connections refused and counted; the suite's accounts and the instance's never.
TEST(DoorAdmissionTest, AMemberWhoseEnginesKeepEndingIsHeldBackAGrowingWhile) {
    Door door(16, 4);
    for (uint uid : {Root, Service, Instance})
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(door.admission.EngineEndedMidWork(uid), 0) << uid;
    EXPECT_TRUE(door.admission.Judge("127.0.0.1", Root).admitted);
    EXPECT_TRUE(door.admission.Judge("127.0.0.1", Instance).admitted);
    // The first end is forgiven; the next ones hold the account back 1, 2, 4 s.
    EXPECT_EQ(door.admission.EngineEndedMidWork(Member), 0);
    EXPECT_EQ(door.admission.EngineEndedMidWork(Member), 1000);
    EXPECT_FALSE(door.admission.Judge("127.0.0.1", Member).admitted);
    EXPECT_EQ(door.admission.EngineEndedMidWork(Member + 1), 0);
    EXPECT_TRUE(door.admission.Judge("127.0.0.1", Member + 1).admitted);
    door.refusals.Flush();
    EXPECT_TRUE(door.lines.join('\n').contains(QStringLiteral("compte retenu")))
        << door.lines.join('\n').toStdString();
    // Let in again once its while is over.
    QElapsedTimer waited;
    waited.start();
    bool admitted = false;
    while (!admitted && waited.elapsed() < 10000) {
        QThread::msleep(50);
        admitted = door.admission.Judge("127.0.0.1", Member).admitted;
    }
    EXPECT_TRUE(admitted);
    EXPECT_GE(waited.elapsed(), 900);
    EXPECT_EQ(door.admission.EngineEndedMidWork(Member), 2000);
    EXPECT_EQ(door.admission.EngineEndedMidWork(Member), 4000);
    EXPECT_FALSE(door.admission.Judge("127.0.0.1", Member).admitted);
}

TEST(DoorAdmissionTest, TheDoorsDefaultsAreTwoHundredAndFiftySixInAll) {
    const DoorSettings settings;
    Door door(settings.total, settings.perAccount);
    int admitted = 0;
    // Members enough to fill every place they may have, then the suite's own accounts.
    for (uint member = Member; member < Member + 8; ++member)
        for (int i = 0; i < settings.perAccount; ++i)
            admitted += door.admission.Judge("127.0.0.1", member).admitted;
    EXPECT_EQ(admitted, settings.total - settings.perAccount);
    // The instance's account (its engines' loops back) finds no place left; root and the
    // service's account share theirs.
    for (uint own : {Instance, Root, Service})
        for (int i = 0; i < settings.perAccount; ++i)
            admitted += door.admission.Judge("127.0.0.1", own).admitted;
    EXPECT_EQ(admitted, 256);
    EXPECT_EQ(door.admission.OwnCount(), settings.perAccount);
}

TEST(DoorSettingsTest, ReadsItsArgumentsAndRefusesWhatItCannotUse) {
    QString error;
    const auto settings = DoorSettings::Parse(
        {"door", "--port", "3051", "--root", "/etc/i", "--lock", "/var/lib/i/lock", "--data", "/d",
         "--service-account", "svc", "--group", "grp", "--silent-ms", "3000"},
        error);
    ASSERT_TRUE(settings) << error.toStdString();
    EXPECT_EQ(settings->port, 3051);
    EXPECT_EQ(settings->lockFolder, "/var/lib/i/lock");
    EXPECT_EQ(settings->serviceAccount, "svc");
    EXPECT_EQ(settings->group, "grp");
    EXPECT_EQ(settings->silentMs, 3000);
    EXPECT_EQ(settings->engine, "/usr/sbin/firebird");
    const QStringList refused[] = {
        {"door", "--root", "/r", "--lock", "/l", "--data", "/d"},
        {"door", "--port", "70000", "--root", "/r", "--lock", "/l", "--data", "/d"},
        {"door", "--port", "1", "--root", "r", "--lock", "/l", "--data", "/d"},
        {"door", "--port", "1", "--root", "/r", "--lock", "/l", "--data", "/d", "--what", "x"},
        {"door", "--port", "1", "--root", "/r", "--lock", "/l", "--data"},
        {"door", "--port", "1", "--root", "/r", "--lock", "/l", "--data", "/d", "--total", "0"},
        // Nothing would be left for the members.
        {"door", "--port", "1", "--root", "/r", "--lock", "/l", "--data", "/d", "--total", "64"},
    };
    for (const QStringList& arguments : refused) {
        error.clear();
        EXPECT_FALSE(DoorSettings::Parse(arguments, error)) << arguments.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
} // namespace tess
