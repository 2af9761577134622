// The event catalogue and one operator's event colours, read from an installed Tessaline.fdb.
#include "tests/core/ApplicationDatabaseTest.h"

#include "workstation/core/TEvenements.h"
#include "workstation/core/TEvenementsPerso.h"

#include <QSqlQuery>

using namespace tess;

namespace {

// AddKinds writes through the module's connection, so Connect comes before it, and a TEvenements
// meant to see these rows is built after it.
class EventCatalogueTest : public test::ApplicationDatabaseTest {
protected:
    // Kinds of our own, beside the installed catalogue: id, group, colour (invalid: NULL),
    // display flags.
    void AddKinds() {
        struct Row {
            qint32 id;
            qint32 group;
            QVariant colour;
            qint32 affiche;
        };
        // Ids 50 and 100 sit below and exactly on the limit of 100, with display flags that would
        // put them in both models if they were loaded. Kinds 9901 to 9906 share group 7 and vary
        // the colour and the flags.
        const Row rows[] = {
            {50, 0, 255, 3},        {100, 1, 255, 3},        {9901, 7, QVariant(), 0},
            {9902, 7, 0x00FF00, 1}, {9903, 7, -16777201, 2}, {9904, 7, 0, 3},
            {9905, 7, 1, 4},        {9906, 7, 2, 7},
        };
        // In Firebird this statement matches on the primary key, so a kind the installed catalogue
        // already holds is overwritten instead of failing as a duplicate. The apostrophe in the
        // French action name needs no escaping because the values are bound.
        for (const Row& row : rows)
            Exec("update or insert into T_EVENEMENTS_LIB (LIB_EV_ID, LIB_NUM_EV, LIB_NOM_EV, "
                 "LIB_NOM_ACT, LIB_NOM_EV_ESP, LIB_NOM_ACT_ESP, LIB_COULEUR, LIB_AFFICHE) "
                 "values (?, ?, ?, ?, ?, ?, ?, ?)",
                 {row.id, row.group, QStringLiteral("Porte %1").arg(row.id),
                  QStringLiteral("Forcée d'%1").arg(row.id),
                  QStringLiteral("Puerta %1").arg(row.id), QStringLiteral("Forzada %1").arg(row.id),
                  row.colour.isValid() ? row.colour : QVariant(QMetaType::fromType<int>()),
                  row.affiche});
    }
};

TEST_F(EventCatalogueTest, KindsAboveOneHundredWithColourAndDisplayRules) {
    Connect();
    AddKinds();
    const TEvenements events(*app_);

    struct Case {
        qint32 id;
        qint32 colour;
        quint8 display;
        bool administrateur;
        bool exploitant;
    };
    // Display keeps the two low bits of LIB_AFFICHE: 4 gives 0 and 7 gives 3. Bit 0 puts a kind in
    // the administrateur model and bit 1 in the exploitant model, so 1 and 2 each select one of
    // them and 3 selects both.
    const Case cases[] = {
        {9901, qint32(0xFF000008u), 0, false, false}, // NULL colour: window text
        {9902, 0x00FF00, 1, true, false},
        {9903, -16777201, 2, false, true},
        {9904, 0, 3, true, true},
        {9905, 1, 0, false, false}, // bit 2 is dropped
        {9906, 2, 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const TEvenements::Evenement* event = events.Find(c.id);
        // Fatal, because the checks below dereference the pointer.
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->Group, 7);
        EXPECT_EQ(event->Colour, c.colour);
        EXPECT_EQ(event->Display, c.display);
        EXPECT_EQ(events.InAdministrateurModel(c.id), c.administrateur);
        EXPECT_EQ(events.InExploitantModel(c.id), c.exploitant);
    }
    EXPECT_EQ(TEvenements::WindowTextColour, qint32(0xFF000008u));

    // Id 100 shows that the limit is exclusive, and 12345 stands for an id the table does not
    // hold. The model queries must answer false for an unknown id.
    for (qint32 left : {50, 100, 12345}) {
        EXPECT_EQ(events.Find(left), nullptr) << left;
        EXPECT_FALSE(events.InAdministrateurModel(left)) << left;
        EXPECT_FALSE(events.InExploitantModel(left)) << left;
    }

    // Every kind above 100 of the table, ascending.
    EXPECT_EQ(events.Count(), Count("select count(*) from T_EVENEMENTS_LIB where LIB_EV_ID > 100"));
    ASSERT_FALSE(events.Events().empty());
    EXPECT_GT(events.Events().begin()->first, 100);
}

TEST_F(EventCatalogueTest, NamesFollowTheInterfaceLanguage) {
    struct Case {
        QString languageCode;
        QString name;
        QString action;
    };
    // Only the exact code ESP selects the Spanish columns: lower case esp gets the French names,
    // as does a missing setting.
    for (const Case& c :
         {Case{"ESP", "Puerta 9902", "Forzada 9902"}, Case{"FR", "Porte 9902", "Forcée d'9902"},
          Case{"", "Porte 9902", "Forcée d'9902"}, Case{"esp", "Porte 9902", "Forcée d'9902"}}) {
        SCOPED_TRACE(c.languageCode.toStdString());
        // The framework has already run SetUp once, so each pass tears that state down and starts
        // again. Without this the empty code would find the FR value written by the pass before
        // it.
        TearDown();
        SetUp();
        Connect(c.languageCode);
        AddKinds();
        const TEvenements events(*app_);
        const TEvenements::Evenement* event = events.Find(9902);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->Name, c.name);
        EXPECT_EQ(event->ActionName, c.action);
    }
}

TEST_F(EventCatalogueTest, OperatorColoursAndSounds) {
    Connect();
    AddOperator(4, "Martin", 3);
    AddOperator(5, "Durand", 3);
    Exec("insert into TJ_OPR_LIB (OPR_ID, LIB_EV_ID, OPR_LIB_COULEUR, OPR_LIB_SON) "
         "values (?, ?, ?, ?)",
         {4, 102, 255, QStringLiteral("alarme d'entrée.wav")});
    // OPR_LIB_SON is left out here, and the lookup of 317 below expects an empty sound. The colour
    // -16777208 is 0xFF000008, the same value as WindowTextColour, stored explicitly this time.
    Exec("insert into TJ_OPR_LIB (OPR_ID, LIB_EV_ID, OPR_LIB_COULEUR) values (?, ?, ?)",
         {4, 317, -16777208});
    // This row belongs to operator 5, so it must not appear among the events of operator 4.
    Exec("insert into TJ_OPR_LIB (OPR_ID, LIB_EV_ID, OPR_LIB_COULEUR) values (?, ?, ?)",
         {5, 999, 1});

    const TEvenementsPerso perso(*app_, 4);
    EXPECT_EQ(perso.Events().size(), 2u);
    struct Case {
        qint32 id;
        bool found;
        qint32 colour;
        QString sound;
    };
    // A row that is found overwrites both outputs, even with an empty sound, as for 317. For 999
    // and 103 operator 4 has no row, so the caller's 7 and "kept" must survive.
    for (const Case& c :
         {Case{102, true, 255, "alarme d'entrée.wav"}, Case{317, true, -16777208, ""},
          Case{999, false, 7, "kept"}, Case{103, false, 7, "kept"}}) {
        qint32 colour = 7;
        QString sound = QStringLiteral("kept");
        EXPECT_EQ(perso.Find(c.id, colour, sound), c.found) << c.id;
        EXPECT_EQ(colour, c.colour) << c.id;
        EXPECT_EQ(sound, c.sound) << c.id;
    }

    // An operator without rows.
    const TEvenementsPerso none(*app_, 77);
    // Having no rows is not an error: the object is built empty, and event 102, set for operator 4
    // only, is not found.
    EXPECT_TRUE(none.Events().empty());
    qint32 colour = 7;
    QString sound = QStringLiteral("kept");
    EXPECT_FALSE(none.Find(102, colour, sound));
    EXPECT_EQ(colour, 7);
    EXPECT_EQ(sound, QStringLiteral("kept"));
}

TEST_F(EventCatalogueTest, ReadFailuresReachTheCaller) {
    Connect();
    // Closes the connection but keeps app_ alive, so the constructors get a valid module whose
    // reads fail.
    app_->CloseApplicationDatabase();
    EXPECT_THROW(TEvenements{*app_}, std::exception);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_THROW((TEvenementsPerso{*app_, 1}), std::exception);
}

} // namespace
