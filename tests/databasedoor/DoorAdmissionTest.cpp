// Who the door lets through to an engine, and how many: the accounts' rule, the refusals'
// one line, the bounds per account and in all, the suite's own accounts apart from the members.
#include "install/database-door/DoorAdmission.h"
#include "common/net/RefusalCountLog.h"
#include "install/database-door/DoorSettings.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tess {
namespace {

constexpr uint Root = 0, Instance = 990, Service = 991, Member = 1001, Other = 65534;

struct Door {
    QStringList lines;
    int memberLookups = 0;
    RefusalCountLog refusals{QStringLiteral("Refus"),
                             [this](const QString& line) { lines << line; }};
    DoorAdmission admission{
        refusals, [](uint uid) { return uid == Root || uid == Instance || uid == Service; },
        [this](uint uid) {
            ++memberLookups;
            return uid == Member || uid == Member + 1;
        },
        /*total=*/4, /*perAccount=*/2};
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

TEST(DoorAdmissionTest, BoundsPerAccountAndInAllTheSuitesOwnApartFromTheMembers) {
    Door door;
    // Members: two each, four in all.
    EXPECT_TRUE(door.admission.Judge("127.0.0.1", Member).admitted);
    EXPECT_TRUE(door.admission.Judge("127.0.0.1", Member).admitted);
    EXPECT_FALSE(door.admission.Judge("127.0.0.1", Member).admitted);
    EXPECT_TRUE(door.admission.Judge("127.0.0.1", Member + 1).admitted);
    EXPECT_TRUE(door.admission.Judge("127.0.0.1", Member + 1).admitted);
    EXPECT_EQ(door.admission.MemberCount(), 4);
    // The members' places all taken: the service and root still come in, bounded apart.
    EXPECT_TRUE(door.admission.Judge("127.0.0.1", Service).admitted);
    EXPECT_TRUE(door.admission.Judge("127.0.0.1", Service).admitted);
    EXPECT_FALSE(door.admission.Judge("127.0.0.1", Service).admitted);
    EXPECT_TRUE(door.admission.Judge("127.0.0.1", Root).admitted);
    EXPECT_EQ(door.admission.OwnCount(), 3);
    // An engine's end frees its place.
    door.admission.Release(Member);
    EXPECT_EQ(door.admission.Count(Member), 1);
    EXPECT_TRUE(door.admission.Judge("127.0.0.1", Member).admitted);
    door.admission.Release(Service);
    door.admission.Release(Service);
    EXPECT_EQ(door.admission.Count(Service), 0);
    door.admission.Release(Service); // never below nothing
    EXPECT_EQ(door.admission.OwnCount(), 1);
    door.refusals.Flush();
    EXPECT_TRUE(door.lines.join('\n').contains(QStringLiteral("trop de connexions")))
        << door.lines.join('\n').toStdString();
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
    };
    for (const QStringList& arguments : refused) {
        error.clear();
        EXPECT_FALSE(DoorSettings::Parse(arguments, error)) << arguments.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
} // namespace tess
