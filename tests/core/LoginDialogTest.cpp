// The login and operator selection dialogs over a real application database, driven through
// the home window as the operator would.
#include "common/PasswordCipher.h"
#include "common/WindowTextTranslator.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextLanguage.h"
#include "tests/core/AlwaysOpenSites.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteOpener.h"
#include "workstation/core/TdlgOperateurIdentification.h"
#include "workstation/core/TdlgOperateurSelection.h"
#include "workstation/core/TfrmAccueil.h"

#include <QApplication>
#include <QToolButton>

namespace tess {
namespace {

using FakeSites = test::AlwaysOpenSites;

// The login dialog answered with a name and a password typed in turn, each "Valider" pressed.
class LoginHome : public TfrmAccueil {
public:
    using TfrmAccueil::TfrmAccueil;
    struct Attempt {
        QString name;
        QString password;
    };
    std::vector<Attempt> attempts;
    std::vector<int> resultsAfterClick;
    std::vector<QChar> workspaces;
    QStringList offered;

    void OpenSiteWorkspace(QChar mode) override {
        workspaces.push_back(mode);
        TfrmAccueil::OpenSiteWorkspace(mode);
    }
    using TfrmAccueil::SelectOperator;

protected:
    int ExecModal(QDialog& dialog) override {
        if (auto* login = qobject_cast<TdlgOperateurIdentification*>(&dialog)) {
            login->FormShow();
            offered.clear();
            for (int i = 0; i < login->cbOperateurs->count(); ++i)
                offered << login->cbOperateurs->itemText(i);
            for (const Attempt& attempt : attempts) {
                login->cbOperateurs->setCurrentIndex(login->cbOperateurs->findText(attempt.name));
                login->EditMDP->setText(attempt.password);
                login->btnValider->click();
                resultsAfterClick.push_back(login->result());
            }
            return login->result();
        }
        if (auto* selection = qobject_cast<TdlgOperateurSelection*>(&dialog)) {
            offered.clear();
            for (int i = 0; i < selection->cbOperateurs->count(); ++i)
                offered << selection->cbOperateurs->itemText(i);
            if (!selection->btnValider->isEnabled())
                return QDialog::Rejected;
            selection->btnValider->click();
            return selection->result();
        }
        return QDialog::Rejected;
    }
};

class LoginDialogTest : public test::ApplicationDatabaseTest {
protected:
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        QApplication::setQuitOnLastWindowClosed(false);
        Connect();
    }
    void TearDown() override {
        home_.reset();
        ApplicationDatabaseTest::TearDown();
    }
    // The stored password of an operator: the name's digest, ":" and the password, enciphered.
    void SetPassword(qint32 id, const QString& name, const QString& clear) {
        QString stored = app_->Md5Text(name) + ":" + clear;
        PasswordCipher().EncryptPassword(stored);
        Exec("update T_OPERATEURS_OPR set OPR_MDP=? where OPR_ID=?", {stored, id});
    }
    void Show() {
        home_ = std::make_unique<LoginHome>(*app_, sites_, sink_);
        home_->show();
        QApplication::processEvents();
        QApplication::processEvents();
    }

    FakeSites sites_;
    std::unique_ptr<LoginHome> home_;
};

TEST_F(LoginDialogTest, AWrongPasswordKeepsTheDialogOpenAndTheRightOneOpensTheSession) {
    SetPassword(1, "Administrateur", "admin");
    AddOperator(7, "Lucie", 2);
    SetPassword(7, "Lucie", "lucie1");
    Show(); // the first show asks for a login: nobody answers yet
    ASSERT_EQ(app_->CurrentSession(), nullptr);
    home_->attempts = {{"Lucie", "admin"}, {"Lucie", "lucie1"}};
    home_->home_session->click();

    EXPECT_EQ(home_->offered, QStringList({"Administrateur", "Lucie"}));
    // The administrator's password typed for Lucie is refused: its digest names another.
    EXPECT_EQ(home_->resultsAfterClick, std::vector<int>({0, QDialog::Accepted}));
    EXPECT_EQ(sink_.Texts(), QStringList({MessageTable::Textes(50)}));
    ASSERT_NE(app_->CurrentSession(), nullptr);
    EXPECT_EQ(app_->CurrentSession()->OperatorRecord().Id, 7);
    EXPECT_EQ(Count("select count(*) from JOURNAL where ACTION_ID=79 and OPR_NAME='Lucie'"), 1);
    EXPECT_EQ(home_->windowTitle(), QStringLiteral("Lucie"));
    // No linked site: nothing opened.
    EXPECT_TRUE(home_->workspaces.empty());
}

TEST_F(LoginDialogTest, ANewLoginEndsThePreviousSessionAndOpensTheLinkedSiteWorkspace) {
    const qint32 site = AddSite("Siège", "S77.FDB");
    SetPassword(1, "Administrateur", "admin");
    AddOperator(8, "Marc", 2, site);
    SetPassword(8, "Marc", "marc");
    Show();
    home_->attempts = {{"Administrateur", "admin"}};
    home_->home_session->click();
    ASSERT_NE(app_->CurrentSession(), nullptr);
    home_->attempts = {{"Marc", "marc"}};
    home_->OuvrirSession();

    ASSERT_NE(app_->CurrentSession(), nullptr);
    EXPECT_EQ(app_->CurrentSession()->OperatorRecord().Name, "Marc");
    EXPECT_TRUE(app_->CurrentSession()->HasLinkedSite());
    EXPECT_EQ(home_->workspaces, std::vector<QChar>({QLatin1Char('O')}));
    EXPECT_EQ(Count("select count(*) from JOURNAL where ACTION_ID=78 and "
                    "OPR_NAME='Administrateur'"),
              1);
    EXPECT_EQ(Count("select count(*) from JOURNAL where ACTION_ID=77 and OPR_NAME='Marc'"), 1);
}

// Two operators may bear one name (a new operator keeps the name the editor proposed without
// the uniqueness test): the password typed opens the session of the operator chosen in the
// list only when it is that operator's own.
TEST_F(LoginDialogTest, AnotherOperatorsPasswordUnderTheSameNameOpensNothing) {
    SetPassword(1, "Administrateur", "admin");
    AddOperator(2, "Operateur 3", 3);
    SetPassword(2, "Operateur 3", "deux");
    AddOperator(3, "Operateur 3", 1);
    SetPassword(3, "Operateur 3", "trois");
    Show();
    TdlgOperateurIdentification dialog(*home_, *app_, sites_, sink_);
    dialog.FormShow();
    ASSERT_EQ(dialog.cbOperateurs->itemData(2).toInt(), 3);

    dialog.cbOperateurs->setCurrentIndex(2);
    dialog.EditMDP->setText("deux");
    dialog.btnValider->click();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(sink_.Texts(), QStringList({MessageTable::Textes(50)}));
    EXPECT_EQ(app_->CurrentSession(), nullptr);

    dialog.EditMDP->setText("trois");
    dialog.btnValider->click();
    ASSERT_NE(app_->CurrentSession(), nullptr);
    EXPECT_EQ(app_->CurrentSession()->OperatorRecord().Id, 3);
}

TEST_F(LoginDialogTest, ValiderNeedsAPasswordOfAtMostEightCharactersAndAnOpenDatabase) {
    Show();
    TdlgOperateurIdentification dialog(*home_, *app_, sites_, sink_);
    dialog.FormShow();
    EXPECT_FALSE(dialog.btnValider->isEnabled());
    dialog.EditMDP->setText("123456789");
    EXPECT_EQ(dialog.EditMDP->text(), "12345678");
    EXPECT_TRUE(dialog.btnValider->isEnabled());
    home_->EndSession();
    app_->CloseApplicationDatabase();
    dialog.btnValider->click();
    EXPECT_EQ(sink_.Texts().last(), MessageTable::Textes(32));
    EXPECT_EQ(app_->CurrentSession(), nullptr);
}

// In Spanish, both lists name the installed administrator alike, in Spanish, and the login
// still checks his stored name; another operator's name is shown as stored, even one that is
// a French word with a Spanish wording.
TEST_F(LoginDialogTest, ASpanishProgramNamesTheInstalledAdministratorInSpanishInBothLists) {
    struct BackToFrench {
        ~BackToFrench() { TextLanguage::SetOffset(0); }
    } backToFrench;
    TextLanguage::SetCode(QStringLiteral("ESP"));
    // The windows shown in Spanish, as in the program.
    const WindowTextTranslator translator;
    SetPassword(1, "Administrateur", "admin");
    AddOperator(4, "Fermer", 2);
    Show();
    const QStringList expected{QStringLiteral("Administrador"), QStringLiteral("Fermer")};
    TdlgOperateurIdentification login(*home_, *app_, sites_, sink_);
    login.show();
    QApplication::processEvents();
    QStringList offered;
    for (int i = 0; i < login.cbOperateurs->count(); ++i)
        offered << login.cbOperateurs->itemText(i);
    EXPECT_EQ(offered, expected);
    TdlgOperateurSelection selection(home_.get(), *app_, false);
    selection.show();
    QApplication::processEvents();
    offered.clear();
    for (int i = 0; i < selection.cbOperateurs->count(); ++i)
        offered << selection.cbOperateurs->itemText(i);
    EXPECT_EQ(offered, expected);
    selection.close();

    login.cbOperateurs->setCurrentIndex(0);
    login.EditMDP->setText("admin");
    login.btnValider->click();
    ASSERT_NE(app_->CurrentSession(), nullptr);
    EXPECT_EQ(app_->CurrentSession()->OperatorRecord().Id, 1);
}

// The administrator is left out of the deletion choice only while another operator holds a
// password; and only the administrator is ever left out.
TEST_F(LoginDialogTest, SelectionOffersTheAdministratorUnlessOthersHoldPasswords) {
    AddOperator(5, "Paul", 2);
    Show();
    struct Case {
        int mode;
        bool secondPassword;
        QStringList offered;
    };
    const Case cases[] = {
        {1, false, {"Administrateur", "Paul"}},
        {0, true, {"Administrateur", "Paul"}},
        {1, true, {"Paul"}},
    };
    SetPassword(1, "Administrateur", "admin");
    for (const Case& c : cases) {
        if (c.secondPassword)
            SetPassword(5, "Paul", "paul");
        qint32 id = 0;
        EXPECT_TRUE(home_->SelectOperator(c.mode, id));
        EXPECT_EQ(home_->offered, c.offered);
        EXPECT_EQ(id, c.offered.first() == "Paul" ? 5 : 1);
    }
    Exec("delete from T_OPERATEURS_OPR where OPR_ID=?", {1});
    SetPassword(6, "x", "x"); // no such row: no effect
    AddOperator(6, "Zoé", 2);
    SetPassword(6, "Zoé", "zoe");
    qint32 id = 0;
    EXPECT_TRUE(home_->SelectOperator(1, id));
    EXPECT_EQ(home_->offered, QStringList({"Paul", "Zoé"}));
}

} // namespace
} // namespace tess
