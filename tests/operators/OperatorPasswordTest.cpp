// The stored password form of an operator, shared by the operator editor and the login.
#include "workstation/core/OperatorPassword.h"

#include "common/PasswordCipher.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "workstation/core/OperatorLogin.h"
#include "workstation/core/SiteOpener.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

class NoSites : public SiteOpener {
public:
    int OpenSite(const QString&) override { return 0; }
    int CloseSite() override { return 1; }
};

class OperatorPasswordTest : public test::ApplicationDatabaseTest {
protected:
    void SetStoredPassword(qint32 id, const QString& name, const QString& stored) {
        Exec("update T_OPERATEURS_OPR set OPR_NOM=?, OPR_MDP=? where OPR_ID=?", {name, stored, id});
    }
    // Operator 5 chosen in the login list.
    OperatorLogin::Check Login(const QString& name, const QString& password) {
        return OperatorLogin(*app_, sites_).CheckPassword(5, name, password);
    }

    NoSites sites_;
};

} // namespace

TEST_F(OperatorPasswordTest, FormsByPasswordLength) {
    Connect();
    const QString name = QStringLiteral("Agnès O'Brien");
    for (const QString password : {"a", "motdepas", "é'%s;:x", "12345678"}) {
        const QString plain = OperatorPassword::PlainForm(*app_, name, password);
        EXPECT_EQ(plain.size(), 17 + password.size());
        EXPECT_EQ(plain, app_->Md5Text(name) + ":" + password);
        const QString stored = OperatorPassword::StoredForm(*app_, name, password);
        EXPECT_NE(stored, plain);
        EXPECT_FALSE(stored.contains(password));
        EXPECT_EQ(PasswordCipher().Decrypt(stored), plain);
        EXPECT_EQ(OperatorPassword::Read(*app_, stored), password);
        EXPECT_LE(stored.size(), 200);
    }
    EXPECT_EQ(OperatorPassword::PlainForm(*app_, name, "motdepas").size(), 25);
    // The same password under two names gives two forms.
    EXPECT_NE(OperatorPassword::StoredForm(*app_, "Dupont", "secret"),
              OperatorPassword::StoredForm(*app_, "Durand", "secret"));
    // No password: nothing stored, nothing read back.
    EXPECT_EQ(OperatorPassword::StoredForm(*app_, name, ""), "");
    EXPECT_EQ(OperatorPassword::Read(*app_, ""), "");
    EXPECT_TRUE(sink_.Messages().empty());
}

TEST_F(OperatorPasswordTest, TheLoginComparesTheStoredForm) {
    Connect();
    AddOperator(5, "Dupont", 3);
    SetStoredPassword(5, "Dupont", OperatorPassword::StoredForm(*app_, "Dupont", "motdepas"));
    EXPECT_EQ(Login("Dupont", "motdepas"), OperatorLogin::Check::Accepted);
    EXPECT_EQ(Login("Dupont", "motdepa"), OperatorLogin::Check::Refused);
    EXPECT_EQ(Login("dupont", "motdepas"), OperatorLogin::Check::Refused);
    EXPECT_EQ(Login("Dupont", ""), OperatorLogin::Check::EmptyPassword);
}

TEST_F(OperatorPasswordTest, ARenameStoresThePasswordAgainUnderTheNewName) {
    Connect();
    AddOperator(5, "Dupont", 3);
    const QString before = OperatorPassword::StoredForm(*app_, "Dupont", "motdepas");
    SetStoredPassword(5, "Dupont", before);

    // The name alone changed: the old form no longer matches the new name.
    SetStoredPassword(5, "O'Neil", before);
    EXPECT_EQ(Login("O'Neil", "motdepas"), OperatorLogin::Check::Refused);

    // What a save does: the password shown again, stored under the current name.
    const QString shown = OperatorPassword::Read(*app_, before);
    ASSERT_EQ(shown, "motdepas");
    SetStoredPassword(5, "O'Neil", OperatorPassword::StoredForm(*app_, "O'Neil", shown));
    EXPECT_EQ(Login("O'Neil", "motdepas"), OperatorLogin::Check::Accepted);
    EXPECT_EQ(Login("Dupont", "motdepas"), OperatorLogin::Check::Refused);
}

TEST_F(OperatorPasswordTest, ReadingDropsTheDigestWithoutCheckingIt) {
    Connect();
    // A form made under another name reads back all the same.
    EXPECT_EQ(OperatorPassword::Read(*app_, OperatorPassword::StoredForm(*app_, "Autre", "abc")),
              "abc");
    QString shortForm = QStringLiteral("court");
    app_->EncryptPassword(shortForm);
    EXPECT_EQ(OperatorPassword::Read(*app_, shortForm), "");
}
