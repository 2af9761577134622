// The user command window against simulated controllers: no query at creation, the list in
// both orders and by exact last name, the status commands to every target with their pictures,
// database writes and journal actions, the localisation asked of the first target, the reset of
// the user's anti-passback position, and every control usable again after every end.
#include "common/commands/TCommandFrame.h"
#include "tests/commandwindows/CommandWindowFixture.h"
#include "workstation/commands/TForm_Cde_Util.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>

using namespace tess;
using tess::test::Bytes;
using tess::test::CommandWindowFixture;
using Users = tess::TForm_Cde_Util;

namespace {

constexpr quint8 kNone = CommandCellStates::NoState;

class UserWindowTest : public CommandWindowFixture {
protected:
    void SetUp() override {
        CommandWindowFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        for (const char* table : {"T_INFOS_UTILISATEURS_IFU", "T_UTILISATEURS_UTI",
                                  "T_UTILISATEURS_SUP", "T_ANTIPASSBACK_APB"})
            Exec(QStringLiteral("DELETE FROM %1").arg(table));
    }

    // A user with an information row unless `lastName` is null.
    void AddUser(int number, const QString& label, int status, const QString& lastName,
                 const QString& firstName = QString(), qint64 sectors = 1) {
        Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_STATUT, UTI_SOCIETE)"
             " VALUES (?, ?, ?, ?)",
             {number, label, status, sectors});
        if (!lastName.isNull())
            Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM)"
                 " VALUES (?, ?, ?)",
                 {number, lastName, firstName});
    }
    void AddZone(int id, const QString& label) {
        Exec("INSERT INTO T_ANTIPASSBACK_APB (APB_ID, APB_LIBELLE, APB_VALIDE) VALUES (?, ?, 'O')",
             {id, label});
    }
    // Controllers 1 and 2 on simulators 0 and 1.
    void TwoControllers() {
        AddController(1, "Hall", 0);
        AddController(2, "Parking", 1);
        LinkOn();
    }

    static QStringList Column(const Users& window, int column) {
        QStringList cells;
        for (int row = 0; row < window.Grid->rowCount(); ++row)
            cells << Cell(window, row, column);
        return cells;
    }
    static bool Usable(const Users& window) {
        return window.GroupBox_Commande->isEnabled() && window.GroupBox_Modif_Liste->isEnabled() &&
               window.Grid->isEnabled() && window.Button_Valide_Commande->isEnabled();
    }
    void Command(Users& window, int number, QRadioButton* choice) {
        Select(window, number);
        choice->setChecked(true);
        window.Button_Valide_Commande->click();
    }
    int StoredStatus(int number) {
        return Scalar("SELECT UTI_STATUT FROM T_UTILISATEURS_UTI WHERE NUMERO = ?", {number})
            .toInt();
    }
};

TEST_F(UserWindowTest, NothingIsAskedAtCreationAndTheStatusesComeFromTheDatabase) {
    TwoControllers();
    AddUser(1, "Admin", 1, "");
    AddUser(2, "Badge 2", 4, "Martin", "Anne");
    AddUser(3, "Badge 3", 0, "Bernard", "Luc");
    auto window = Open<Users>();
    EXPECT_TRUE(NothingSent());
    EXPECT_EQ(window->QueriedController(), 1);
    EXPECT_EQ(window->Pictures().size(), 5);
    // By name: an empty last name shows the label.
    EXPECT_EQ(Column(*window, Users::colLabel),
              (QStringList{"Admin", "Bernard Luc", "Martin Anne"}));
    EXPECT_EQ(window->States().At(RowOf(*window, 2), Users::colStatus), Users::picVisitor);
    EXPECT_EQ(window->States().At(RowOf(*window, 3), Users::colStatus), Users::picForbidden);
    EXPECT_EQ(window->States().At(RowOf(*window, 1), 0), kNone);
    EXPECT_EQ(window->SelectedLabel->text(), "");
    EXPECT_FALSE(window->Button_Valide_Commande->isEnabled());
    Select(*window, 2);
    EXPECT_EQ(window->SelectedLabel->text(), "Martin Anne");
    EXPECT_TRUE(Usable(*window));
}

// Every status choice for users 1 and 300: the frame to every target, the picture and the
// status written once acknowledged, and the journal action (a tracking is journalled as a ban,
// a visitor as a reinstatement).
TEST_F(UserWindowTest, StatusCommandsGoToEveryTargetAndAreWrittenOnceAcknowledged) {
    TwoControllers();
    AddUser(1, "Un", 1, "Alpha");
    AddUser(300, "Trois cents", 1, "Omega", "Zoe");
    auto window = Open<Users>();
    struct Case {
        QRadioButton* Users::*choice;
        int status;
        int action;
    };
    const Case cases[] = {{&Users::RadioForbidden, 0, 118},
                          {&Users::RadioAuthorised, 1, 89},
                          {&Users::RadioTracking, 2, 118},
                          {&Users::RadioVisitor, 4, 89}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        for (const auto& [number, hi, lo, label] :
             {std::tuple{1, 0, 0, "Alpha "}, std::tuple{300, 0x01, 0x2B, "Omega Zoe"}}) {
            Command(*window, number, (*window).*c.choice);
            ASSERT_TRUE(WaitForEnd());
            for (const auto& answers : controllers_.answers)
                if (&answers != &controllers_.answers[2])
                    EXPECT_EQ(answers.Heads().last(), Bytes({0x08, 0x04, 1, c.status, hi, lo}));
            EXPECT_EQ(StoredStatus(number), c.status);
            EXPECT_EQ(window->States().At(RowOf(*window, number), Users::colStatus), c.status);
            EXPECT_TRUE(JournalParameters(c.action).contains(label));
            EXPECT_EQ(Status(*window), QString::fromUtf8("commande exécutée"));
            EXPECT_TRUE(Usable(*window));
        }
    }
    EXPECT_EQ(JournalParameters(118).size(), 4);
    EXPECT_EQ(JournalParameters(89).size(), 4);
}

TEST_F(UserWindowTest, ARefusedStatusKeepsTheOldOneAndTheWindowUsable) {
    languageOffset_ = 1000;
    TwoControllers();
    AddUser(7, "Sept", 1, "Durand");
    auto window = Open<Users>();
    controllers_.answers[1].Refuse(ocUsers);
    Command(*window, 7, window->RadioTracking);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Status(*window), "Erreur acquit commande");
    EXPECT_EQ(StatusColour(*window), QColor(255, 0, 0));
    EXPECT_EQ(StoredStatus(7), 1);
    EXPECT_EQ(window->States().At(0, Users::colStatus), Users::picAuthorised);
    EXPECT_EQ(JournalParameters(1118), QStringList{"Durand "});
    EXPECT_TRUE(Usable(*window));
}

// The localisation asks the first target alone: a status that differs is shown and written,
// the zone's label shown (zone 20 included), and zone 0 empties the column.
TEST_F(UserWindowTest, TheLocalisationShowsTheFirstTargetsStatusAndZone) {
    TwoControllers();
    AddUser(300, "Trois cents", 1, "Omega");
    AddZone(3, "Hall");
    AddZone(20, "Quai 20");
    auto window = Open<Users>();
    controllers_.answers[0].SetStates(ocUsers, Bytes({4, 20}));
    Command(*window, 300, window->RadioLocalisation);
    EXPECT_FALSE(window->GroupBox_Modif_Liste->isEnabled());
    EXPECT_FALSE(window->Grid->isEnabled());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(controllers_.answers[0].Heads(),
              QList<QByteArray>{Bytes({0x07, 0x04, 1, 0, 0x01, 0x2B})});
    EXPECT_TRUE(controllers_.answers[1].Heads().isEmpty());
    EXPECT_EQ(window->States().At(0, Users::colStatus), Users::picVisitor);
    EXPECT_EQ(StoredStatus(300), 4);
    EXPECT_EQ(Cell(*window, 0, Users::colZone), "Quai 20");
    EXPECT_EQ(Status(*window), QString::fromUtf8("commande exécutée"));
    EXPECT_EQ(JournalParameters(119), QStringList{"Omega "});
    EXPECT_TRUE(Usable(*window));

    controllers_.answers[0].SetStates(ocUsers, Bytes({4, 0}));
    window->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Cell(*window, 0, Users::colZone), "");

    // A zone the site does not have shows nothing.
    controllers_.answers[0].SetStates(ocUsers, Bytes({4, 77}));
    window->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Cell(*window, 0, Users::colZone), "");
}

TEST_F(UserWindowTest, AnUnansweredLocalisationShowsNothingAndLeavesTheWindowUsable) {
    TwoControllers();
    AddUser(5, "Cinq", 2, "Petit");
    auto window = Open<Users>();
    controllers_.answers[0].Fail(ocUsers);
    Command(*window, 5, window->RadioLocalisation);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_NE(Status(*window), QString::fromUtf8("commande exécutée"));
    EXPECT_EQ(window->States().At(0, Users::colStatus), Users::picTracking);
    EXPECT_EQ(StoredStatus(5), 2);
    EXPECT_TRUE(Usable(*window));
}

TEST_F(UserWindowTest, TheResetClearsThePositionAsItIsSentAndTheColumnOnceAcknowledged) {
    TwoControllers();
    AddUser(4, "Quatre", 1, "Roux");
    AddUser(6, "Six", 1, "Vert");
    AddZone(2, "Stock");
    Exec("UPDATE T_UTILISATEURS_SUP SET APB_ID = 2, APB_DATE = CURRENT_TIMESTAMP, MOD_ID = 9");
    auto window = Open<Users>();
    controllers_.answers[0].SetStates(ocUsers, Bytes({1, 2}));
    Command(*window, 4, window->RadioLocalisation);
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(Cell(*window, RowOf(*window, 4), Users::colZone), "Stock");

    controllers_.answers[1].Refuse(ocUsers);
    window->RadioReset->setChecked(true);
    window->Button_Valide_Commande->click();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_UTILISATEURS_SUP WHERE UTI_ID = 4 AND APB_ID IS NULL"
                     " AND APB_DATE IS NULL AND MOD_ID IS NULL")
                  .toInt(),
              1);
    EXPECT_EQ(Scalar("SELECT APB_ID FROM T_UTILISATEURS_SUP WHERE UTI_ID = 6").toInt(), 2);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(controllers_.answers[0].Heads().last(), Bytes({0x08, 0x04, 2, 0, 0, 3}));
    EXPECT_EQ(Status(*window), "Erreur acquit commande");
    EXPECT_EQ(Cell(*window, RowOf(*window, 4), Users::colZone), "Stock");

    controllers_.answers[1].Clear();
    window->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Cell(*window, RowOf(*window, 4), Users::colZone), "");
    EXPECT_EQ(window->States().At(RowOf(*window, 4), Users::colZone), kNone);
    EXPECT_EQ(JournalParameters(120).size(), 2);
    EXPECT_TRUE(Usable(*window));
}

// The searched last name is a value: an exact match, a quote included, in either order; an
// empty search lists every user with an information row.
TEST_F(UserWindowTest, TheListIsSortedAndSearchedByExactLastName) {
    AddUser(9, "Neuf", 1, "O'Neil", "Sean");
    AddUser(2, "Deux", 1, "O'Neil", "Kate");
    AddUser(5, "Cinq", 1, "Abbott", "Bud");
    AddUser(7, "Sept", 1, "O'Neill", "Ryan");
    AddUser(3, "Trois", 1, "o'neil", "Low");
    AddUser(4, "Sans fiche", 1, QString());
    auto window = Open<Users>();
    EXPECT_EQ(Column(*window, Users::colNumber), (QStringList{"5", "2", "9", "7", "3"}));

    window->RadioSortByNumber->setChecked(true);
    window->Button_Lancer_Requete->click();
    EXPECT_EQ(Column(*window, Users::colNumber), (QStringList{"2", "3", "5", "7", "9"}));

    window->Edit_Recherche_Nom->setText("O'Neil");
    window->Button_Lancer_Requete->click();
    EXPECT_EQ(Column(*window, Users::colLabel), (QStringList{"O'Neil Kate", "O'Neil Sean"}));
    window->RadioSortByUser->setChecked(true);
    window->Button_Lancer_Requete->click();
    EXPECT_EQ(Column(*window, Users::colNumber), (QStringList{"2", "9"}));
    EXPECT_EQ(window->States().Rows(), 2);

    window->Edit_Recherche_Nom->setText("Personne' OR ''='");
    window->Button_Lancer_Requete->click();
    EXPECT_EQ(Column(*window, Users::colNumber), QStringList{""});
    EXPECT_TRUE(sink_.Texts().isEmpty());
}

TEST_F(UserWindowTest, AnEmptyListCommandsNobody) {
    TwoControllers();
    AddUser(4, "Sans fiche", 1, QString());
    auto window = Open<Users>();
    ASSERT_EQ(window->Grid->rowCount(), 1);
    window->Grid->setCurrentCell(0, 1);
    EXPECT_FALSE(window->Button_Valide_Commande->isEnabled());
    EXPECT_EQ(window->States().At(0, Users::colStatus), kNone);
    window->Button_Valide_Commande->click();
    EXPECT_TRUE(NothingSent());
    EXPECT_TRUE(window->GroupBox_Modif_Liste->isEnabled());
}

TEST_F(UserWindowTest, ARestrictedOperatorSeesTheUsersInsideHisSectors) {
    AddUser(1, "Un", 1, "Dedans", "", 2);
    AddUser(2, "Deux", 1, "A cheval", "", 3);
    AddUser(3, "Trois", 1, "Dehors", "", 4);
    AddUser(4, "Quatre", 1, "Dedans aussi", "", 2 | 8);
    LogIn(2, 2 | 8);
    auto restricted = Open<Users>();
    EXPECT_EQ(Column(*restricted, Users::colNumber), (QStringList{"1", "4"}));
    restricted->Edit_Recherche_Nom->setText("Dedans");
    restricted->Button_Lancer_Requete->click();
    EXPECT_EQ(Column(*restricted, Users::colNumber), QStringList{"1"});

    LogIn(1, 0);
    auto all = Open<Users>();
    EXPECT_EQ(all->Grid->rowCount(), 4);
}

// At its designed size the window shows its users' rows, each column whole: the boxes and the
// legend leave the list the window's height.
TEST_F(UserWindowTest, AtItsDesignedSizeTheListShowsItsRowsWithEveryColumnWhole) {
    TwoControllers();
    for (int number = 1; number <= 36; ++number)
        AddUser(number, QStringLiteral("Badge %1").arg(number), 1,
                QStringLiteral("Nom%1").arg(number, 2, 10, QLatin1Char('0')));
    auto window = Open<Users>();
    window->resize(597, 564);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();
    EXPECT_LE(window->width(), 640);
    EXPECT_LE(window->height(), 564);
    const int rowHeight = window->Grid->rowHeight(0);
    EXPECT_EQ(rowHeight, 32);
    EXPECT_GE(window->Grid->viewport()->height() / rowHeight, 10)
        << window->Grid->viewport()->height();
    EXPECT_FALSE(window->Grid->horizontalScrollBar()->isVisible());
    window->close();
}

} // namespace
