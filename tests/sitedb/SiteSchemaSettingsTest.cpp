// The controller key and access codes that new site databases take as column defaults: machine
// settings, checked before they reach the DDL text.
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "common/platform/Registry.h"
#include "tests/support/QStringPrinter.h"
#include "tests/sitedb/TempSiteDatabase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

// Exercises the settings that become column defaults of new site databases, from single-field
// validation to a database created with them. The parameterised cases put one value into one field
// of a default-constructed object and look at that same field after Validated(). The registry
// tests write under the machine key and read back through FromRegistry(), which has to apply the
// same fallback by itself. They share that one key, so each relies on the fixture having deleted
// it after the test before.
enum class Field { ControllerKey, RemoteAccessCode, UserCode, CommandKey, SiteCode };

// The name becomes the suffix of the generated test name, so it must be unique in the list and
// hold no spaces or punctuation. The value is UTF-8.
struct SettingCase {
    const char* name;
    Field field;
    const char* value;
    bool valid;
};

// Returns a reference into the caller's object, so the same lookup serves to set the input and to
// read the result. The reference is good only as long as that object lives.
QString& FieldOf(SiteSchemaSettings& settings, Field field) {
    switch (field) {
    case Field::ControllerKey:
        return settings.controllerKey;
    case Field::RemoteAccessCode:
        return settings.remoteAccessCode;
    case Field::UserCode:
        return settings.userCode;
    case Field::SiteCode:
        return settings.siteCode;
    case Field::CommandKey:
        break;
    }
    // CommandKey leaves the switch to return here, which gives the function a return on every path
    // without a default label.
    return settings.commandKey;
}

class SettingValidationTest : public ::testing::TestWithParam<SettingCase> {};

// Only the field under test is compared. Key32 has 32 characters and comes back unchanged; Key33
// has one more and must come back as the default controller key.
TEST_P(SettingValidationTest, InvalidValueFallsBackToItsDefault) {
    const SettingCase& c = GetParam();
    SiteSchemaSettings settings;
    FieldOf(settings, c.field) = QString::fromUtf8(c.value);
    SiteSchemaSettings validated = settings.Validated();
    SiteSchemaSettings defaults;
    EXPECT_EQ(FieldOf(validated, c.field),
              c.valid ? QString::fromUtf8(c.value) : FieldOf(defaults, c.field));
}

// The cases sit on both sides of each length limit, then vary the characters. A quote is refused
// because it would end the SQL literal in the DDL. CommandArabicDigits holds sixteen two-byte
// characters, so its length is right and only a check for ASCII digits turns it down. Values such
// as 000001 and 0420 must keep their leading zeros, so the codes have to stay text.
INSTANTIATE_TEST_SUITE_P(
    SiteSchemaSettings, SettingValidationTest,
    ::testing::Values(
        SettingCase{"KeyPrintable", Field::ControllerKey, "Key ~!@#$%^&*()_+", true},
        SettingCase{"Key32", Field::ControllerKey, "0123456789abcdef0123456789ABCDEF", true},
        SettingCase{"Key33", Field::ControllerKey, "0123456789abcdef0123456789ABCDEFG", false},
        SettingCase{"KeyEmpty", Field::ControllerKey, "", false},
        SettingCase{"KeyQuote", Field::ControllerKey, "x', 'y", false},
        SettingCase{"KeyControl", Field::ControllerKey, "line\nbreak", false},
        SettingCase{"KeyNonAscii", Field::ControllerKey, "cl\xC3\xA9", false},
        SettingCase{"Remote6", Field::RemoteAccessCode, "123456", true},
        SettingCase{"Remote1", Field::RemoteAccessCode, "7", true},
        SettingCase{"Remote7", Field::RemoteAccessCode, "1234567", false},
        SettingCase{"RemoteLetters", Field::RemoteAccessCode, "12a456", false},
        SettingCase{"RemoteEmpty", Field::RemoteAccessCode, "", false},
        SettingCase{"User6", Field::UserCode, "000001", true},
        SettingCase{"UserQuote", Field::UserCode, "1'", false},
        SettingCase{"Command16", Field::CommandKey, "1111222233334444", true},
        SettingCase{"Command15", Field::CommandKey, "111122223333444", false},
        SettingCase{"Command17", Field::CommandKey, "11112222333344445", false},
        SettingCase{"CommandLetters", Field::CommandKey, "1111222233334444x", false},
        SettingCase{"CommandArabicDigits", Field::CommandKey,
                    "\xD9\xA1\xD9\xA1\xD9\xA1\xD9\xA1\xD9\xA1\xD9\xA1\xD9\xA1\xD9\xA1"
                    "\xD9\xA1\xD9\xA1\xD9\xA1\xD9\xA1\xD9\xA1\xD9\xA1\xD9\xA1\xD9\xA1",
                    false},
        SettingCase{"Site4", Field::SiteCode, "0420", true},
        SettingCase{"Site3", Field::SiteCode, "123", false},
        SettingCase{"Site5", Field::SiteCode, "12345", false},
        SettingCase{"SiteQuote", Field::SiteCode, "12'3", false}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return info.param.name; });

// Compares with literals rather than the Default constants, so a changed constant fails here; the
// registry tests use the constants and would follow the change.
TEST(SiteSchemaSettingsTest, DefaultsAreTheFactoryValues) {
    const SiteSchemaSettings settings = SiteSchemaSettings::Defaults();
    EXPECT_EQ(settings.controllerKey, "Harbinger 596302");
    EXPECT_EQ(settings.remoteAccessCode, "596302");
    EXPECT_EQ(settings.userCode, "803417");
    EXPECT_EQ(settings.commandKey, "4827316590482731");
    EXPECT_EQ(settings.siteCode, "7777");
}

class SiteSchemaRegistryTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, and removes the whole key, so a test can write any
    // setting without undoing it.
    void TearDown() override {
        Registry::DeleteKey(Registry::Root::Machine, SiteSchemaSettings::Key);
    }
    // A failed ASSERT returns from this helper only. The calling test is marked failed but goes on
    // without the value.
    static void Write(const char* name, const QString& value) {
        ASSERT_TRUE(
            Registry::WriteValue(Registry::Root::Machine, SiteSchemaSettings::Key, name, value));
    }
};

TEST_F(SiteSchemaRegistryTest, MissingSettingsGiveTheDefaults) {
    const SiteSchemaSettings settings = SiteSchemaSettings::FromRegistry();
    EXPECT_EQ(settings.controllerKey, SiteSchemaSettings::DefaultControllerKey);
    EXPECT_EQ(settings.remoteAccessCode, SiteSchemaSettings::DefaultRemoteAccessCode);
    EXPECT_EQ(settings.userCode, SiteSchemaSettings::DefaultUserCode);
    EXPECT_EQ(settings.commandKey, SiteSchemaSettings::DefaultCommandKey);
    EXPECT_EQ(settings.siteCode, SiteSchemaSettings::DefaultSiteCode);
}

TEST_F(SiteSchemaRegistryTest, TheSiteCodeIsReadAndChecked) {
    Write("SiteCode", "0420");
    EXPECT_EQ(SiteSchemaSettings::FromRegistry().siteCode, "0420");
    // Replaces the value written above: two digits instead of four, so the next read must give the
    // default and not the earlier 0420.
    Write("SiteCode", "42");
    EXPECT_EQ(SiteSchemaSettings::FromRegistry().siteCode, SiteSchemaSettings::DefaultSiteCode);
}

// The machine's values become the new database's column defaults; a value that would break out
// of its literal falls back to the default and the creation still succeeds.
TEST_F(SiteSchemaRegistryTest, MachineSettingsBecomeTheColumnDefaults) {
    Write("ControllerKey", "Other key 1");
    Write("RemoteAccessCode", "111111");
    // The one bad value among four: the fallback works per field, so the other three must still
    // reach the database.
    Write("UserCode", "'); DROP TABLE SITES; --");
    Write("CommandKey", "1234567890123456");

    TempSiteDatabase site;
    ASSERT_TRUE(site.Create(0, SiteSchemaSettings::FromRegistry()))
        << site.LastError().toStdString();
    // Each insert names a single column, which leaves the columns read below to be filled by their
    // defaults.
    ASSERT_TRUE(site.Exec("INSERT INTO CENTRALES (CONFIG_NUM) VALUES (1)"));
    ASSERT_TRUE(site.Exec("INSERT INTO IDENTIFICATION (NUM_CENT) VALUES (1)"));
    ASSERT_TRUE(site.Exec("INSERT INTO CONNEXION (RESEAU) VALUES ('T')"));

    QSqlQuery q(site.Connection());
    // With one row in each table the cross join gives one row. Four settings fill six columns,
    // since the controller key and the remote access code each appear in both CENTRALES and
    // IDENTIFICATION; the expected list follows this column order.
    ASSERT_TRUE(q.exec("SELECT C.SEC_ENCRYPT, C.CONFIG_COD_DIST, I.ENCRYPT, I.COD_DISTANT, "
                       "I.COD_UTIL, X.CLE_QUORVANE FROM CENTRALES C CROSS JOIN IDENTIFICATION I "
                       "CROSS JOIN CONNEXION X"));
    ASSERT_TRUE(q.next());
    QStringList values;
    for (int i = 0; i < 6; ++i)
        values << q.value(i).toString();
    EXPECT_EQ(values, QStringList({"Other key 1", "111111", "Other key 1", "111111", "803417",
                                   "1234567890123456"}));
    EXPECT_EQ(site.Scalar("SELECT COUNT(*) FROM SITES").toInt(), 0);
}

} // namespace
} // namespace tess::test
