/*
 * Exercises the saving of a new site by two routes: SiteWizardSave run directly on a prepared
 * Content, and the whole TAssistantSite wizard driven by clicks and keys up to its last page. Each
 * route ends in the same checks, made on three places that must agree: the application's SITES
 * table, the rows of the new site database, and the S*.FDB files of the data folder. Failures are
 * provoked at several steps, and a failed save must leave neither row nor file, so that the same
 * save or wizard can be run again. The fixture's site module takes its connection settings from
 * the application object, which therefore has to be set up first and outlive it.
 */
#include "workstation/sitedb/SiteWizardSave.h"
#include "common/firebird/QueryRows.h"
#include "common/platform/DataFolder.h"
#include "common/texts/MessageTable.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "workstation/sitedb/SiteWizardModules.h"
#include "workstation/sitedb/TAssistantSite.h"
#include "workstation/sitedb/TdmSite.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTest>

namespace tess::test {

namespace {

// The wizard's save over a real installed Tessaline.fdb and new site databases in the data
// folder, with the site module wired to the application's settings as the workstation wires it.
class SiteWizardSaveTest : public ApplicationDatabaseTest {
protected:
    // The provider is a lambda holding a bare pointer to the application, and it reads the
    // settings afresh at each call. The password comes back encrypted from GetDatabaseSettings and
    // is decrypted in place before it is handed on.
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        Connect();
        site_ = std::make_unique<TdmSite>();
        site_->SetSettingsProvider([app = app_.get()] {
            QString user, password, location;
            app->GetDatabaseSettings(user, password, location);
            app->DecryptPassword(password);
            return SiteConnectionSettings{location, user, password, app->LanguageOffset()};
        });
    }
    // The site module goes first because its settings provider points into the application, which
    // the base class takes down.
    void TearDown() override {
        site_.reset();
        ApplicationDatabaseTest::TearDown();
    }

    // The pattern leaves out Tessaline.fdb, so an empty list means that no site database remains.
    QStringList SiteFiles() const { return QDir(DataFolder()).entryList({"S*.FDB"}, QDir::Files); }
    // Rows of a site query on the new database, columns joined by "|".
    QStringList Rows(const QString& sql) {
        // A query that fails marks the test as failed but still returns the rows read so far.
        // Trimming removes the padding of fixed-width columns, and a null becomes an empty string,
        // so a badge without a user reads "987654|0|".
        QStringList rows;
        QSqlQuery query(site_->ConnexionSite());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        EXPECT_TRUE(QueryRows::Read(query, [&] {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns << query.value(i).toString().trimmed();
            rows << columns.join('|');
        })) << QueryRows::Error(query).toStdString();
        return rows;
    }
    // Counts in the application's database, unlike Rows: it goes up by one for each site saved,
    // while a site database holds a single row of its own.
    qint64 SiteRows() { return Count("select count(*) from SITES"); }

    std::unique_ptr<TdmSite> site_;
};

// The content keeps only a pointer to the modules, so the caller's object must outlive every Run
// made with it. The three sectors carry the choices 0, 1 and 2, stored as "O", "N" and "E". The
// users cover a duplicate badge, a short one, a badge without a name and a name without a badge.
SiteWizardSave::Content SampleContent(const SiteWizardModules& modules) {
    SiteWizardSave::Content content;
    content.siteName = "Usine d'Albi";
    content.sectors = {{"Secteur 1", 0}, {"Bureaux", 1}, {"Parking", 2}};
    content.users = {{"Dupont", "123456"},
                     {"Martin", "123456"}, // the same badge: inserted once, first row only
                     {"Durand", "123"},    // too short: no identifier
                     {"", "987654"},       // no user, a free identifier
                     {"Petit", ""}};
    content.controllerCount = 2;
    content.modules = &modules;
    return content;
}

} // namespace

// Controllers and buses are counted from 0 in the calls and from 1 in the database:
// SelectController(1) is controller 2, and DropPicture(3, ...) is its bus 4. The modules are
// placed so that each numbering rule shows in a row, and two of them lie where nothing may be
// written.
TEST_F(SiteWizardSaveTest, WritesTheWholeSiteInBothDatabases) {
    RecordingMessageSink sink;
    SiteWizardModules modules(sink);
    modules.SetControllerModel(SiteWizardModules::Model6150); // controller 1: "6150"
    modules.DropPicture(0, TModule::Reader4330);              // readers 0, 1
    modules.DropPicture(1, TModule::Reader4330);
    modules.DropPicture(1, TModule::Reader4330);
    modules.DropPicture(1, TModule::Reader4330);
    modules.DropPicture(1, TModule::Reader4350); // address 3 on bus 2: readers 22, 23
    modules.DropPicture(0, TModule::Vxm4390);    // module 0
    modules.DropPicture(2, TModule::Reader4330); // bus 3 of a "6150": not written
    modules.SelectController(1);
    modules.DropPicture(3, TModule::Vxm4390); // controller 2, bus 4: module 64 + 48
    modules.SelectController(4);
    modules.DropPicture(0, TModule::Reader4330); // beyond the count: not written

    SiteWizardSave save(*app_, *site_);
    const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9));
    // The clock is frozen so that the users' validity dates can be compared to the millisecond.
    save.SetClock([now] { return now; });
    ASSERT_TRUE(save.Run(SampleContent(modules)));
    ASSERT_FALSE(save.DatabaseFileName().isEmpty());
    EXPECT_EQ(SiteFiles(), QStringList{save.DatabaseFileName()});

    // The application row and the site's own row share the name and the time stamp.
    QString base;
    EXPECT_NE(app_->FindSite(base, "Usine d'Albi", save.Creation()), 0);
    EXPECT_EQ(base, save.DatabaseFileName());
    EXPECT_EQ(SiteRows(), 1);
    QString name;
    QDateTime creation;
    ASSERT_EQ(site_->ReadSiteRecord(name, creation), 1);
    EXPECT_EQ(name, "Usine d'Albi");
    EXPECT_EQ(creation, save.Creation());

    EXPECT_EQ(Rows("select ID, LIBELLE, VALIDE from SECTEURS order by ID"),
              (QStringList{"1|Secteur 1|O", "2|Bureaux|N", "3|Parking|E"}));
    const QString from = now.toString("yyyy-MM-ddTHH:mm:ss.zzz");
    const QString until = now.addDays(2).toString("yyyy-MM-ddTHH:mm:ss.zzz");
    // Validity runs from the moment of the save to two days later. The nameless entry gives no
    // user row, and the filter leaves out any row numbered 1 or lower.
    EXPECT_EQ(Rows("select UTI_LIBELLE, DATE_VALIDE, DATE_EXPIRE from T_UTILISATEURS_UTI "
                   "where NUMERO > 1 order by NUMERO"),
              (QStringList{"Dupont|" + from + "|" + until, "Martin|" + from + "|" + until,
                           "Durand|" + from + "|" + until, "Petit|" + from + "|" + until}));
    // The left join keeps the badge that has no user. "123456" appears once and belongs to Dupont,
    // the first to hold it.
    EXPECT_EQ(Rows("select b.BDG_NUMERO, b.BDG_TYPE, u.UTI_LIBELLE from T_BADGES_BDG b "
                   "left join T_UTILISATEURS_UTI u on u.NUMERO = b.UTI_ID order by b.BDG_NUMERO"),
              (QStringList{"123456|0|Dupont", "987654|0|"}));
    EXPECT_EQ(Rows("select CONFIG_NUM, CONFIG_REF from CENTRALES order by CONFIG_NUM"),
              (QStringList{"1|6150", "2|6170"}));
    // On controller 1 a reader's number is 16 per bus before its own, plus 2 per address, plus 0
    // or 1 for the side. The module at address 3 of bus 2 thus gives 16 + 6 = 22 and 23. Bus 3
    // would have begun at 32, and no such row is there.
    EXPECT_EQ(
        Rows("select NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE from LECTEURS "
             "order by NUM_LECT"),
        (QStringList{"0|1|1|Lecteur 0", "1|1|1|Lecteur 1", "16|1|2|Lecteur 16", "17|1|2|Lecteur 17",
                     "18|1|2|Lecteur 18", "19|1|2|Lecteur 19", "20|1|2|Lecteur 20",
                     "21|1|2|Lecteur 21", "22|1|2|Lecteur 22", "23|1|2|Lecteur 23"}));
    EXPECT_EQ(Rows("select ID_CENTRALE, VXM_BUS, VXM_ADR, VXM_ID from T_VXM order by VXM_ID"),
              (QStringList{"1|1|0|0", "2|4|0|112"}));
    // Each module has 8 outputs, numbered from 8 times its identifier plus 1: 112 * 8 + 1 = 897,
    // up to 904.
    EXPECT_EQ(Rows("select count(*), min(NUM_SORT), max(NUM_SORT) from T_SORTIES_VXM "
                   "where VXM_ID = 112"),
              QStringList{"8|897|904"});
    EXPECT_EQ(Count("select count(*) from SITES"), 1);
}

TEST_F(SiteWizardSaveTest, ASaveFailingHalfwayLeavesNoSiteAndTheNextSaveMakesOnlyOne) {
    RecordingMessageSink sink;
    SiteWizardModules modules(sink);
    modules.DropPicture(0, TModule::Reader4330);
    SiteWizardSave::Content content = SampleContent(modules);
    content.controllerCount = 1;
    // A reader label the database refuses, past the grid's checks: controller 1 is written,
    // then its first reader fails.
    modules.EditNode(0, {0, 0}, "Entree");
    // Written straight into the module, since the label has to reach the database to be refused
    // there. Its 18 letters make the save fail at the readers, after the site file has been
    // created.
    const_cast<TModule&>(*modules.Modules(0, 0).front()).SecondLabel = "ABCDEFGHIJKLMNOPQR";

    SiteWizardSave save(*app_, *site_);
    EXPECT_FALSE(save.Run(content));
    EXPECT_EQ(save.FailedStep(), SiteWizardSave::Step::Readers);
    EXPECT_FALSE(save.HasLeftover());
    EXPECT_TRUE(save.DatabaseFileName().isEmpty());
    EXPECT_TRUE(SiteFiles().isEmpty());
    EXPECT_EQ(SiteRows(), 0);

    // The same save object and content are used again with only the label mended. One file and one
    // row afterwards prove that the first attempt left nothing behind to be counted twice.
    const_cast<TModule&>(*modules.Modules(0, 0).front()).SecondLabel = "Sortie";
    ASSERT_TRUE(save.Run(content));
    EXPECT_EQ(SiteFiles(), QStringList{save.DatabaseFileName()});
    EXPECT_EQ(SiteRows(), 1);
}

TEST_F(SiteWizardSaveTest, EarlyFailuresLeaveNothingEither) {
    RecordingMessageSink sink;
    SiteWizardModules modules(sink);
    SiteWizardSave::Content content = SampleContent(modules);
    // Longer than the site database's name column, shorter than the application's.
    content.siteName = QString(40, 'N');
    SiteWizardSave save(*app_, *site_);
    EXPECT_FALSE(save.Run(content));
    EXPECT_EQ(save.FailedStep(), SiteWizardSave::Step::SiteRecord);
    EXPECT_TRUE(SiteFiles().isEmpty());
    EXPECT_EQ(SiteRows(), 0);

    // No application database: the new file goes again.
    content.siteName = "Usine";
    // SiteRows is not asked after this, because the table it counts is in the database just
    // closed.
    app_->CloseApplicationDatabase();
    EXPECT_FALSE(save.Run(content));
    EXPECT_EQ(save.FailedStep(), SiteWizardSave::Step::AddApplicationRow);
    EXPECT_TRUE(SiteFiles().isEmpty());
    EXPECT_FALSE(save.HasLeftover());
}

namespace {
// The search window's part: it writes the controllers it found into the new site database.
class FakeSearchWindow : public QDialog {
public:
    FakeSearchWindow(QWidget* owner, TdmSite& site) : QDialog(owner), site_(site) {}
    // Returns at once instead of waiting for an operator. The open state is noted before the
    // controller is added, so it shows the site as the wizard handed it over.
    int exec() override {
        ++runs;
        siteOpen = site_.IsSiteOpen();
        site_.AddController(ControllerNumber(7), "6170");
        return Accepted;
    }
    int runs = 0;
    bool siteOpen = false;

private:
    // Borrowed from the test, which must keep the module alive longer than the window.
    TdmSite& site_;
};
} // namespace

TEST_F(SiteWizardSaveTest, TheWizardSavesThroughItsPagesAndStaysOpenOnAFailure) {
    RecordingMessageSink sink;
    TAssistantSite wizard(nullptr, *app_, *site_, sink);
    wizard.show();
    QTest::mouseClick(wizard.btnSuivant, Qt::LeftButton);
    QTest::keyClicks(wizard.edSite, "Siege");
    // Ticking this box puts one more page on the way, hence two clicks before the controller count
    // is set; with the box clear, one is enough.
    wizard.chkSocietes->setChecked(true);
    QTest::mouseClick(wizard.btnSuivant, Qt::LeftButton);
    QTest::mouseClick(wizard.btnSuivant, Qt::LeftButton);
    wizard.edNbCentrales->setValue(1);
    QTest::mouseClick(wizard.btnSuivant, Qt::LeftButton);
    wizard.TreeView1DragDrop(0, {TAssistantSite::DragSource::Picture, TModule::Vxm4390});
    QTest::mouseClick(wizard.btnSuivant, Qt::LeftButton);
    ASSERT_EQ(wizard.ActivePageIndex(), TAssistantSite::tsUtilisateurs);
    wizard.btnOperateurAjouterClick();
    wizard.sgUtilisateurs->item(0, 1)->setText("4455");

    // The application database gone: the error box, the wizard stays, nothing is left.
    app_->CloseApplicationDatabase();
    QTest::mouseClick(wizard.btnTerminer, Qt::LeftButton);
    EXPECT_EQ(sink.Texts(), QStringList{MessageTable::Textes(4)});
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(wizard.Result(), ModalResult::None);
    EXPECT_EQ(wizard.ActivePageIndex(), TAssistantSite::tsUtilisateurs);
    EXPECT_TRUE(SiteFiles().isEmpty());

    // Reconnecting is all that is mended: the same wizard saves what was typed before the failure,
    // and finding one file shows that the failed attempt's file was removed.
    Connect();
    QTest::mouseClick(wizard.btnTerminer, Qt::LeftButton);
    EXPECT_EQ(wizard.Result(), ModalResult::Ok);
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(SiteFiles(), QStringList{wizard.DatabaseFileName()});
    EXPECT_EQ(SiteRows(), 1);
    EXPECT_EQ(wizard.SiteName(), "Siege");
    // The inner join drops users without a badge, so only the user added in the grid comes back.
    EXPECT_EQ(
        Rows("select u.UTI_LIBELLE, b.BDG_NUMERO from T_UTILISATEURS_UTI u join T_BADGES_BDG b "
             "on b.UTI_ID = u.NUMERO"),
        QStringList{"Utilisateur 1|4455"});
    EXPECT_EQ(Rows("select count(*) from T_VXM"), QStringList{"1"});
}

// Enter on the last page saves the site: pressed where the focus is after the mouse went to
// the last page, or with the focus on "Annuler", it never discards what was typed.
TEST_F(SiteWizardSaveTest, EnterOnTheLastPageSavesAndNeverDiscards) {
    // Both passes save into the same application database, so the second one finds the first one's
    // row and must end with 2.
    for (const bool onAnnuler : {false, true}) {
        SCOPED_TRACE(onAnnuler ? "focus on Annuler" : "focus where the mouse left it");
        RecordingMessageSink sink;
        TAssistantSite wizard(nullptr, *app_, *site_, sink);
        wizard.show();
        QTest::mouseClick(wizard.btnSuivant, Qt::LeftButton);
        QTest::keyClicks(wizard.edSite, onAnnuler ? "Annexe" : "Siege");
        QTest::mouseClick(wizard.btnSuivant, Qt::LeftButton);
        wizard.edNbCentrales->setValue(1);
        QTest::mouseClick(wizard.btnSuivant, Qt::LeftButton);
        QTest::mouseClick(wizard.btnSuivant, Qt::LeftButton);
        ASSERT_EQ(wizard.ActivePageIndex(), TAssistantSite::tsUtilisateurs);
        if (onAnnuler)
            wizard.btnAnnuler->setFocus();
        // The key goes to the widget that holds the focus within the wizard, which in the second
        // pass is the "Annuler" button itself. The result must still be Ok, with the site saved.
        QWidget* focus = wizard.focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_EQ(wizard.Result(), ModalResult::Ok);
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_EQ(SiteRows(), onAnnuler ? 2 : 1);
        EXPECT_EQ(wizard.SiteName(), onAnnuler ? "Annexe" : "Siege");
        EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join('|').toStdString();
    }
}

TEST_F(SiteWizardSaveTest, TheSearchMethodWritesNoControllerAndRunsTheSearchOnTheNewSite) {
    RecordingMessageSink sink;
    TAssistantSite wizard(nullptr, *app_, *site_, sink);
    FakeSearchWindow* search = nullptr;
    // The owner becomes the window's Qt parent and deletes it. The test keeps only a plain
    // pointer, which it reads while the wizard still exists.
    wizard.SetSearchWindowMaker([&](QWidget* owner) {
        search = new FakeSearchWindow(owner, *site_);
        return search;
    });
    wizard.show();
    // With this method two clicks lead to the users' page, as the controller pages are skipped.
    wizard.methodButtons[1]->click();
    QTest::mouseClick(wizard.btnSuivant, Qt::LeftButton);
    QTest::keyClicks(wizard.edSite, "Depot");
    QTest::mouseClick(wizard.btnSuivant, Qt::LeftButton);
    ASSERT_EQ(wizard.ActivePageIndex(), TAssistantSite::tsUtilisateurs);
    wizard.btnOperateurAjouterClick();
    QTest::mouseClick(wizard.btnTerminer, Qt::LeftButton);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->runs, 1);
    EXPECT_TRUE(search->siteOpen);
    EXPECT_EQ(wizard.Result(), ModalResult::Ok);
    // Controller 7 is the one the fake window adds, so finding it alone proves that the wizard
    // wrote none itself.
    EXPECT_EQ(Rows("select CONFIG_NUM from CENTRALES"), QStringList{"7"});
    EXPECT_EQ(Rows("select count(*) from T_UTILISATEURS_UTI where NUMERO > 1"), QStringList{"1"});
}

} // namespace tess::test
