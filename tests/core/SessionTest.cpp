// The operator session: journal rows, site opening and closing, the linked site at login.
#include "common/firebird/QueryRows.h"
#include "tests/core/ApplicationDatabaseTest.h"

#include "common/platform/ExceptionChain.h"
#include "common/texts/MessageTable.h"
#include "common/texts/StringResources.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteDefinition.h"
#include "workstation/core/SiteOpener.h"

#include <QDateTime>
#include <QSqlQuery>

#include <vector>

using namespace tess;

namespace {

// Records what the session asks of the site module; opens fail on demand.
class FakeSites : public SiteOpener {
public:
    // The call is recorded before the result is chosen, so a refused opening appears in the list
    // too. 0 stands for failure and 1 for success.
    int OpenSite(const QString& fileName) override {
        calls.push_back("open " + fileName);
        return failOpen ? 0 : 1;
    }
    int CloseSite() override {
        calls.push_back(QStringLiteral("close"));
        return 1;
    }
    bool failOpen = false;
    QStringList calls;
};

// The defaulted comparison covers the four fields, so comparing two vectors of rows checks their
// number, order and content at once.
struct JournalRow {
    qint32 action;
    QString site;
    QString operatorName;
    QString parameters;
    bool operator==(const JournalRow&) const = default;
};

// GoogleTest finds this function through the namespace of JournalRow and uses it to print rows
// that differ. Without it a failed comparison would not show readable texts.
void PrintTo(const JournalRow& row, std::ostream* os) {
    *os << "{" << row.action << ", '" << row.site.toStdString() << "', '"
        << row.operatorName.toStdString() << "', '" << row.parameters.toStdString() << "'}";
}

class SessionTest : public test::ApplicationDatabaseTest {
protected:
    // Outlives the module's current session, which closes its site at the end of the test.
    FakeSites sites_;

    // The journal has no order of its own within a second: a test column numbers the rows.
    void NumberJournalRows() {
        // Must run after Connect and before the first journalled action: the trigger numbers rows
        // as they are inserted, so earlier rows would have no number to be sorted by.
        Sql({"alter table JOURNAL add TEST_SEQ integer", "create sequence G_TEST_JOURNAL",
             "create trigger JOURNAL_TEST_SEQ for JOURNAL before insert as begin "
             "new.TEST_SEQ = next value for G_TEST_JOURNAL; end"});
    }

    // Needs NumberJournalRows first, because the query sorts on TEST_SEQ and fails without that
    // column. The checks inside are expectations, so a bad row is reported and the reading goes
    // on.
    std::vector<JournalRow> Journal() {
        std::vector<JournalRow> rows;
        QSqlQuery query(app_->cnxApplication());
        EXPECT_TRUE(query.exec("select ACTION_ID, SITE, OPR_NAME, ACTION_PARAMETERS, DATETIME "
                               "from JOURNAL order by TEST_SEQ"));
        EXPECT_TRUE(QueryRows::Read(query, [&] {
            // Texts, never NULL, and the time to the second.
            for (int column = 1; column <= 3; ++column)
                EXPECT_FALSE(query.value(column).isNull()) << column;
            const QDateTime time = query.value(4).toDateTime();
            EXPECT_EQ(time.time().msec(), 0);
            // The minute of tolerance leaves room for a slow run between the insertion and this
            // reading.
            EXPECT_LE(qAbs(time.secsTo(QDateTime::currentDateTime())), 60);
            rows.push_back({query.value(0).toInt(), query.value(1).toString(),
                            query.value(2).toString(), query.value(3).toString()});
        })) << QueryRows::Error(query).toStdString();
        return rows;
    }

    // What the login dialog and the home window's default session do: the new session
    // replaces the previous one, then its operator is loaded and the login journalled.
    void Login(qint32 operatorId) {
        // Replacing comes before loading: the old session writes its closing rows here, ahead of
        // the login row of the new one. The new session has an empty operator record until
        // LoadOperator fills it.
        app_->SetCurrentSession(std::make_unique<Session>(*app_, sites_));
        Session& session = *app_->CurrentSession();
        ASSERT_TRUE(app_->LoadOperator(operatorId, session.OperatorRecord()));
        // The language offset is part of the stored action number: a login gives 79 in French and
        // 1079 in Spanish.
        session.WriteJournalAction(app_->LanguageOffset() + Session::ActionSessionOpened);
    }
};

TEST_F(SessionTest, JournalOfLoginSitesAndLogoutInBothLanguages) {
    struct Case {
        QString languageCode;
        qint32 offset;
        QStringList texts; // 76 to 79
    };
    const Case cases[] = {
        {"",
         0,
         {"Fermeture du site.", "Ouverture du site.", "Fermeture de la session.",
          "Ouverture de la session."}},
        {"ESP",
         1000,
         {"Cierre del sitio.", "Apertura del sitio.", "Cierre de la sesión.",
          "Apertura de la sesión."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageCode.toStdString());
        // GoogleTest has already run SetUp once and will run TearDown once after the last round,
        // so this pair in the middle keeps the calls balanced and gives each language a fresh
        // start.
        TearDown();
        SetUp();
        Connect(c.languageCode);
        ASSERT_EQ(app_->LanguageOffset(), c.offset);
        NumberJournalRows();
        const QString usine = QStringLiteral("Usine d'Orléans");
        AddSite(usine, "S1.FDB");
        AddSite("Annexe", "S2.FDB");
        // The quote in the operator name, like those in the site name and the parameter text,
        // would break a journal statement that pasted its values in unescaped.
        Sql({"update T_OPERATEURS_OPR set OPR_NOM='Admin d''Ouest' where OPR_ID=1"});
        const QString op = QStringLiteral("Admin d'Ouest");

        FakeSites& sites = sites_;
        // sites_ belongs to the fixture object and is not rebuilt by SetUp, so the second round
        // would otherwise start with the six calls of the first.
        sites.calls.clear();
        Login(1);
        Session& session = *app_->CurrentSession();
        EXPECT_EQ(session.GetSiteDefinition(), nullptr);
        session.OpenSite(usine, "S1.FDB");
        ASSERT_NE(session.GetSiteDefinition(), nullptr);
        EXPECT_EQ(session.GetSiteDefinition()->GetName(), usine);
        EXPECT_EQ(session.GetSiteDefinition()->GetPath(), QStringLiteral("S1.FDB"));
        EXPECT_EQ(session.GetSiteName(), usine);
        session.OpenSite("Annexe", "S2.FDB"); // closes the open site first
        session.CloseSite();
        session.CloseSite(); // nothing more
        EXPECT_EQ(session.GetSiteName(), QString());
        session.OpenSite("Annexe", "S2.FDB");
        session.WriteJournal(c.offset + 87, "porte d'entrée;2");
        app_->SetCurrentSession(nullptr); // the session ends with its site open

        const qint32 o = c.offset;
        // For Spanish the list starts with 1079 and ends with 1078 then 1076. The end of the
        // session is journalled before its site is closed, which is why row 78 still bears the
        // name Annexe. The second CloseSite in a row adds nothing, here or in the calls below.
        const std::vector<JournalRow> expected = {
            {o + 79, "", op, ""},
            {o + 77, usine, op, ""},
            {o + 76, usine, op, ""},
            {o + 77, "Annexe", op, ""},
            {o + 76, "Annexe", op, ""},
            {o + 77, "Annexe", op, ""},
            {o + 87, "Annexe", op, "porte d'entrée;2"},
            {o + 78, "Annexe", op, ""},
            {o + 76, "Annexe", op, ""},
        };
        EXPECT_EQ(Journal(), expected);
        EXPECT_EQ(sites.calls, QStringList({"open S1.FDB", "close", "open S2.FDB", "close",
                                            "open S2.FDB", "close"}));
        // texts starts at action 76, hence the shift: n = 78 reads texts[2], the closing of the
        // session, at resource 78 or 1078.
        for (int n = 76; n <= 79; ++n)
            EXPECT_EQ(StringResources::Text(o + n), c.texts[n - 76]) << n;
    }
}

TEST_F(SessionTest, SiteUnknownToTheApplicationDatabaseIsJournalledWithAnEmptyName) {
    Connect();
    NumberJournalRows();
    Login(1);
    // No site was added for this file, yet the opening succeeds. The name passed in, Perdu, does
    // not reach the journal: row 77 carries an empty text instead, and not NULL, as Journal()
    // checks.
    app_->CurrentSession()->OpenSite("Perdu", "S404.FDB");
    EXPECT_NE(app_->CurrentSession()->GetSiteDefinition(), nullptr);
    const std::vector<JournalRow> expected = {{79, "", "Administrateur", ""},
                                              {77, "", "Administrateur", ""}};
    EXPECT_EQ(Journal(), expected);
}

TEST_F(SessionTest, RefusedOpeningsLeaveNoSiteAndNoJournalEntry) {
    Connect();
    AddSite("Usine", "S1.FDB");
    const QString failedConnection = MessageTable::Textes(53);
    ASSERT_FALSE(failedConnection.isEmpty());
    struct Case {
        QString name;
        QString path;
        bool openFails;
        QString inner; // the start of the nested message
        QStringList calls;
    };
    // With both texts empty the complaint is about the name, so the name is checked before the
    // path. The first three cases are refused without asking the site module to open anything. The
    // last one reaches it, and the failed opening is followed by a close.
    const Case cases[] = {
        {"", "S2.FDB", false, "name is empty.", {}},
        {"", "", false, "name is empty.", {}},
        {"Annexe", "", false, "path is empty.", {}},
        {"Annexe", "S2.FDB", true, failedConnection, {"open S2.FDB", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inner.toStdString());
        // The sessions of the earlier cases left their rows in the same database, and the counts
        // below expect one opening and one closing per case.
        Sql({"delete from JOURNAL"});
        FakeSites sites;
        Session session(*app_, sites);
        session.OperatorRecord().Name = "Martin";
        session.OpenSite("Usine", "S1.FDB");
        // Drops the opening of Usine, so that the list compared below starts with what the refused
        // opening causes.
        sites.calls.clear();
        sites.failOpen = c.openFails;
        try {
            session.OpenSite(c.name, c.path);
            ADD_FAILURE() << "the opening must fail";
        } catch (const std::exception& e) {
            const QStringList chain = ExceptionChain(e);
            // One level names the method and one gives the reason. The assertion stops the test
            // before chain[1] is read from a shorter list.
            ASSERT_EQ(chain.size(), 2) << chain.join(" / ").toStdString();
            EXPECT_EQ(chain[0], QStringLiteral("Session::OpenSite"));
            EXPECT_TRUE(chain[1].startsWith(c.inner)) << chain[1].toStdString();
        }
        EXPECT_EQ(session.GetSiteDefinition(), nullptr);
        // The previous site was closed and journalled; nothing journals the refused one.
        EXPECT_EQ(sites.calls, QStringList{"close"} + c.calls);
        // In the failing case the calls are close, open S2.FDB, close, but the second close has no
        // row 76: it cleans up after an opening that was not journalled.
        EXPECT_EQ(Count("select count(*) from JOURNAL where ACTION_ID=77"), 1);
        EXPECT_EQ(Count("select count(*) from JOURNAL where ACTION_ID=76"), 1);
    }
}

TEST_F(SessionTest, LinkedSiteIsOpenedAtLogin) {
    Connect();
    const qint32 usine = AddSite("Usine d'Orléans", "S1.FDB");
    AddOperator(4, "O'Brien", 3, usine);
    AddOperator(5, "Sans", 3);
    // Operator 6 is linked to 999, an identifier that leads to no site. The expected result is the
    // same as for operator 5, who has no link: an empty name, no call and no exception.
    AddOperator(6, "Orphelin", 3, 999);
    struct Case {
        qint32 id;
        bool failOpen;
        QString linkedSite;
        bool flag;
        QStringList calls;
        QStringList chain; // empty: no failure
    };
    // Operator 4 comes twice. When the opening fails, the name of the linked site stays in the
    // operator record but the flag remains false, so LinkedSite alone does not tell that the site
    // was opened.
    const Case cases[] = {
        {4, false, "Usine d'Orléans", true, {"open S1.FDB"}, {}},
        {5, false, "", false, {}, {}},
        {6, false, "", false, {}, {}},
        {4,
         true,
         "Usine d'Orléans",
         false,
         {"open S1.FDB", "close"},
         {"Session::CheckAndConnectLinkedSite", "Session::OpenSite"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        FakeSites sites;
        sites.failOpen = c.failOpen;
        Session session(*app_, sites);
        ASSERT_TRUE(app_->LoadOperator(c.id, session.OperatorRecord()));
        try {
            session.CheckAndConnectLinkedSite();
            // Together with the handler this checks both directions: a case that should fail but
            // returns is caught here, and an unexpected exception is compared with an empty chain
            // below.
            EXPECT_TRUE(c.chain.isEmpty());
        } catch (const std::exception& e) {
            // Only the two outer levels are compared, the method called and the one it relies on;
            // the reason nested below them is left out.
            EXPECT_EQ(ExceptionChain(e).mid(0, 2), c.chain);
        }
        EXPECT_EQ(session.OperatorRecord().LinkedSite, c.linkedSite);
        EXPECT_EQ(session.HasLinkedSite(), c.flag);
        EXPECT_EQ(session.GetSiteDefinition() != nullptr, c.flag);
        EXPECT_EQ(sites.calls, c.calls);
        if (c.flag) {
            // The flag outlives the linked site.
            session.CloseSite();
            EXPECT_TRUE(session.HasLinkedSite());
            EXPECT_EQ(session.GetSiteDefinition(), nullptr);
        }
    }
}

// Two operators may bear one name: each is led to his own linked site, never to the other's,
// where his sector mask would apply to sectors it was never made for.
TEST_F(SessionTest, TheLinkedSiteIsTheOperatorsOwnWhenAnotherBearsTheSameName) {
    Connect();
    const qint32 usine = AddSite("Usine", "S1.FDB");
    const qint32 depot = AddSite("Dépôt", "S2.FDB");
    // The three operators differ by identifier and by link, not by name. A search by name would
    // give the same site for the three, so at least two of the cases below would fail.
    AddOperator(4, "Durand", 3, usine);
    AddOperator(7, "Durand", 3);
    AddOperator(8, "Durand", 3, depot);
    struct Case {
        qint32 id;
        QString linkedSite;
        QStringList calls;
    };
    const Case cases[] = {
        {7, "", {}},
        {8, "Dépôt", {"open S2.FDB"}},
        {4, "Usine", {"open S1.FDB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        FakeSites sites;
        Session session(*app_, sites);
        ASSERT_TRUE(app_->LoadOperator(c.id, session.OperatorRecord()));
        session.CheckAndConnectLinkedSite();
        EXPECT_EQ(session.OperatorRecord().LinkedSite, c.linkedSite);
        // The flag follows the link: false for operator 7, who has none although his namesakes do,
        // and true for the other two.
        EXPECT_EQ(session.HasLinkedSite(), !c.linkedSite.isEmpty());
        EXPECT_EQ(sites.calls, c.calls);
    }
}

TEST_F(SessionTest, JournalFailuresAreSilentAndSiteNameFailuresAreNamed) {
    Connect();
    AddSite("Usine", "S1.FDB");
    FakeSites sites;
    Session session(*app_, sites);
    session.OpenSite("Usine", "S1.FDB");
    // The connection goes away while the session still has its site open, so the calls that follow
    // run without an application database.
    app_->CloseApplicationDatabase();
    EXPECT_NO_THROW(session.WriteJournal(87, "x"));
    try {
        session.GetSiteName();
        FAIL() << "GetSiteName without a connection must raise";
    } catch (const std::exception& e) {
        // The outermost level names the method; the cause is nested below it. WriteJournal, in
        // contrast, lets nothing out for the same missing connection.
        EXPECT_EQ(ExceptionChain(e).first(), QStringLiteral("Session::GetSiteName"));
    }
    // Closing still closes the site database, only the journal row is lost.
    EXPECT_NO_THROW(session.CloseSite());
    EXPECT_EQ(session.GetSiteDefinition(), nullptr);
    EXPECT_EQ(sites.calls, QStringList({"open S1.FDB", "close"}));
}

TEST_F(SessionTest, ANewLoginEndsThePreviousSessionFirst) {
    Connect();
    NumberJournalRows();
    AddSite("Usine", "S1.FDB");
    AddOperator(4, "Martin", 3);
    Login(1);
    app_->CurrentSession()->OpenSite("Usine", "S1.FDB");
    // No explicit logout comes before this: the replacement of the session inside Login must
    // produce the closing rows of the first operator.
    Login(4);
    EXPECT_EQ(app_->CurrentSession()->OperatorRecord().Name, QStringLiteral("Martin"));
    app_.reset(); // the module ends the last session with it
    // A new module is needed to read the journal, since the last row is written while the old one
    // is being destroyed. The numbering column and its trigger are stored in the database, so they
    // are still there after the reconnection.
    app_ = std::make_unique<TdmApplication>(sink_);
    Connect();
    // Rows 78 and 76 of Administrateur stand before row 79 of Martin, which shows that the old
    // session ended before the new login was journalled. Martin opened no site, so his logout has
    // an empty site name and no row 76 after it.
    const std::vector<JournalRow> expected = {
        {79, "", "Administrateur", ""},
        {77, "Usine", "Administrateur", ""},
        {78, "Usine", "Administrateur", ""},
        {76, "Usine", "Administrateur", ""},
        {79, "", "Martin", ""},
        {78, "", "Martin", ""},
    };
    EXPECT_EQ(Journal(), expected);
}

} // namespace
