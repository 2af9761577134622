// The site record dialog on an installed application database and real site databases: the
// addition and modification flows through both databases, the right check, the closing
// question, and writes that are refused as a whole.
#include "common/firebird/QueryRows.h"
#include "tests/core/ApplicationDatabaseTest.h"

#include "common/platform/DataFolder.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/Session.h"
#include "workstation/sitedb/ModalResult.h"
#include "workstation/sitedb/SiteDatabaseFiles.h"
#include "workstation/sitedb/TdlgSiteCreation.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/sitedb/TdmSiteOpener.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUuid>

using namespace tess;

namespace {

constexpr int Ok = static_cast<int>(ModalResult::Ok);
constexpr int Cancel = static_cast<int>(ModalResult::Cancel);
constexpr int Close = static_cast<int>(ModalResult::Close);

class SiteRecordDialogTest : public test::ApplicationDatabaseTest {
protected:
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        Connect();
        site_ = std::make_unique<TdmSite>(
            [] {
                return SiteConnectionSettings{DataFolder(), QStringLiteral("SYSDBA"),
                                              QStringLiteral("masterkey"), 0};
            },
            SiteSchemaSettings::Defaults());
        opener_ = std::make_unique<TdmSiteOpener>(*site_);
        LogIn(1);
    }
    void TearDown() override {
        session_.reset();
        opener_.reset();
        site_.reset();
        ApplicationDatabaseTest::TearDown();
    }

    void LogIn(qint32 operatorId) {
        session_ = std::make_unique<Session>(*app_, *opener_);
        ASSERT_TRUE(app_->LoadOperator(operatorId, session_->OperatorRecord()));
    }

    // Shown as the home window shows it: a file name to modify that site, none to add one.
    std::unique_ptr<TdlgSiteCreation> Dialog(const QString& file = QString()) {
        auto dialog =
            std::make_unique<TdlgSiteCreation>(nullptr, session_.get(), *app_, *site_, sink_);
        dialog->DatabaseFileName = file;
        dialog->show();
        return dialog;
    }

    // Replaces the edit's text the way the operator does, by the keyboard.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // One key press per character, accented ones included (QTest maps only ASCII to keys).
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // A site added through the dialog and then opened, as the home window does.
    QString AddOpenSite(const QString& name) {
        auto dialog = Dialog();
        Type(dialog->edSite, name);
        dialog->btnValider->click();
        EXPECT_EQ(dialog->result(), Ok) << sink_.Texts().join('\n').toStdString();
        EXPECT_EQ(site_->OpenSite(dialog->DatabaseFileName), 1);
        return dialog->DatabaseFileName;
    }

    QStringList SiteFiles() const { return QDir(DataFolder()).entryList({"S*.FDB"}, QDir::Files); }

    // The application database's row of that file: SITE and DATE_CREATION.
    QSqlRecord ListRow(const QString& file) {
        QSqlQuery query(app_->cnxApplication());
        query.prepare("select SITE, DATE_CREATION from SITES where BASE = ?");
        query.addBindValue(file);
        return query.exec() && query.next() ? query.record() : QSqlRecord();
    }

    // Every SITES row of the site database, read on a connection of its own, so that only
    // committed values count.
    QList<QSqlRecord> SiteRows(const QString& file) {
        QList<QSqlRecord> rows;
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = TdmSite::AddSiteConnection(name);
            db.setUserName("SYSDBA");
            db.setPassword("masterkey");
            db.setDatabaseName(SiteDatabaseFiles::SitePath(DataFolder(), file));
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec("select * from SITES"));
            EXPECT_TRUE(QueryRows::Read(query, [&] { rows << query.record(); }))
                << QueryRows::Error(query).toStdString();
        }
        QSqlDatabase::removeDatabase(name);
        return rows;
    }

    std::unique_ptr<TdmSite> site_;
    std::unique_ptr<TdmSiteOpener> opener_;
    std::unique_ptr<Session> session_;
};

TEST_F(SiteRecordDialogTest, AddingWritesBothDatabasesWithOneCreationStamp) {
    for (const QString name : {"Entrepôt d'Arles", "L'Isle-d'Abeau ''Nord''"}) {
        SCOPED_TRACE(name.toStdString());
        sink_.Clear();
        auto dialog = Dialog();
        EXPECT_EQ(dialog->windowTitle(), "Ajouter Site");
        EXPECT_EQ(dialog->property("HelpContext").toInt(), 3005);
        EXPECT_FALSE(dialog->btnValider->isEnabled()); // no name yet

        Type(dialog->edSite, name);
        Type(dialog->edClient, "Cave d'Éloi");
        Type(dialog->edVille, "Aix");
        Type(dialog->edLibre[2], "Poste");
        dialog->btnValider->click();
        ASSERT_EQ(dialog->result(), Ok) << sink_.Texts().join('\n').toStdString();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(sink_.Messages().empty());

        const QString file = dialog->DatabaseFileName;
        ASSERT_TRUE(SiteDatabaseFiles::IsValidSiteFileName(file)) << file.toStdString();
        const QSqlRecord listed = ListRow(file);
        ASSERT_FALSE(listed.isEmpty());
        EXPECT_EQ(listed.value("SITE").toString(), name);

        const QList<QSqlRecord> rows = SiteRows(file);
        ASSERT_EQ(rows.size(), 1);
        const QSqlRecord& row = rows.first();
        EXPECT_EQ(row.value("SITE").toString(), name);
        // The very same stamp, to the millisecond, in both databases.
        EXPECT_EQ(row.value("DATE_CREATION").toDateTime(),
                  listed.value("DATE_CREATION").toDateTime());
        EXPECT_EQ(row.value("DATE_CREATION").toDateTime(), dialog->CreationTimeStamp);
        EXPECT_EQ(row.value("NOM_CLIENT").toString(), "Cave d'Éloi");
        EXPECT_EQ(row.value("VILLE").toString(), "Aix");
        EXPECT_EQ(row.value("LIBRE01").toString(), "Société");
        EXPECT_EQ(row.value("LIBRE03").toString(), "Poste");
        EXPECT_EQ(row.value("LIBRE05").toString(), "Téléphone");
        EXPECT_TRUE(row.value("VERSION").isNull());
    }
    EXPECT_EQ(Count("select count(*) from SITES"), 2);
}

TEST_F(SiteRecordDialogTest, ModifyingRewritesBothDatabasesAndKeepsTheStamp) {
    const QString file = AddOpenSite("Dépôt Sud");
    AddSite("Dépôt Sud", "S65000.FDB"); // another site of the same name stays as it is
    const QDateTime stamp = ListRow(file).value("DATE_CREATION").toDateTime();

    auto dialog = Dialog(file);
    EXPECT_EQ(dialog->windowTitle(), "Modifier Site");
    EXPECT_EQ(dialog->property("HelpContext").toInt(), 3006);
    EXPECT_EQ(dialog->edSite->text(), "Dépôt Sud");
    EXPECT_EQ(dialog->edLibre[0]->text(), "Société");
    EXPECT_EQ(dialog->CreationTimeStamp, stamp);
    EXPECT_TRUE(dialog->btnValider->isEnabled());
    EXPECT_FALSE(dialog->Changed()); // filling the fields is not an edit

    Type(dialog->edSite, "Dépôt de l'Ouest");
    Type(dialog->edTelephone, "04 90 00 00 00");
    Type(dialog->edEventSound, "/sons/alerte d'entrée.wav");
    dialog->btnValider->click();
    ASSERT_EQ(dialog->result(), Ok) << sink_.Texts().join('\n').toStdString();
    EXPECT_EQ(dialog->DatabaseFileName, file);

    EXPECT_EQ(ListRow(file).value("SITE").toString(), "Dépôt de l'Ouest");
    EXPECT_EQ(ListRow(file).value("DATE_CREATION").toDateTime(), stamp);
    EXPECT_EQ(ListRow("S65000.FDB").value("SITE").toString(), "Dépôt Sud");
    const QList<QSqlRecord> rows = SiteRows(file);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("SITE").toString(), "Dépôt de l'Ouest");
    EXPECT_EQ(rows[0].value("DATE_CREATION").toDateTime(), stamp);
    EXPECT_EQ(rows[0].value("TELEPHONE").toString(), "04 90 00 00 00");
    EXPECT_EQ(rows[0].value("EVENT_SOUND").toString(), "/sons/alerte d'entrée.wav");
    EXPECT_EQ(rows[0].value("LIBRE02").toString(), "Service");
}

TEST_F(SiteRecordDialogTest, SavingNeedsTheModifyRightAndAName) {
    {
        auto dialog = Dialog();
        Type(dialog->edSite, "A");
        EXPECT_TRUE(dialog->btnValider->isEnabled());
        Type(dialog->edSite, "");
        EXPECT_FALSE(dialog->btnValider->isEnabled());
        Type(dialog->edSite, "B");
        EXPECT_TRUE(dialog->btnValider->isEnabled());
        dialog->btnAnnuler->click();
        EXPECT_EQ(dialog->result(), Close);
        EXPECT_TRUE(sink_.Messages().empty()); // "Annuler" never asks
    }

    // An operator who may only consult the sites: the dialog opens, nothing can be saved, and
    // the close box does not offer the save the button refuses.
    AddOperator(4, "Consultant", 4);
    Sql({"insert into RIGHTS (OPERATOR_ID, RIGHT_NAME, RIGHT_VALUE) values (4, 'home_sites', 1)"});
    LogIn(4);
    auto dialog = Dialog();
    Type(dialog->edSite, "Hangar");
    EXPECT_FALSE(dialog->btnValider->isEnabled());
    sink_.ScriptAnswer(MessageAnswer::Yes);
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), Cancel);
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(Count("select count(*) from SITES"), 0);
    EXPECT_TRUE(SiteFiles().isEmpty());

    // Rights are read at every check: granted now, the next edit enables the button.
    Sql({"update RIGHTS set RIGHT_VALUE = 3 where OPERATOR_ID = 4"});
    auto granted = Dialog();
    Type(granted->edSite, "Hangar");
    EXPECT_TRUE(granted->btnValider->isEnabled());
}

TEST_F(SiteRecordDialogTest, CloseBoxAsksOnlyAfterAnEditAndFollowsTheAnswer) {
    const QString file = AddOpenSite("Quai");
    const QString question = MessageTable::Textes(27);

    struct Case {
        MessageAnswer answer;
        bool staysOpen;
        int result;
        const char* storedName;
    };
    const Case cases[] = {
        {MessageAnswer::Cancel, true, 0, "Quai"},
        {MessageAnswer::No, false, Cancel, "Quai"},
        {MessageAnswer::Yes, false, Ok, "Quai d'Orsay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        sink_.Clear();
        auto dialog = Dialog(file);
        Type(dialog->edSite, "Quai d'Orsay");
        sink_.ScriptAnswer(c.answer);
        dialog->close();
        ASSERT_EQ(sink_.Texts(), QStringList{question});
        EXPECT_EQ(sink_.Messages()[0].buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(dialog->isVisible(), c.staysOpen);
        if (!c.staysOpen)
            EXPECT_EQ(dialog->result(), c.result);
        EXPECT_EQ(ListRow(file).value("SITE").toString(), c.storedName);
        EXPECT_EQ(SiteRows(file).value(0).value("SITE").toString(), c.storedName);
        if (c.staysOpen)
            dialog->btnAnnuler->click();
    }

    // No question without an edit of the name or the coordinates: not for the sound file
    // chosen, nor for the free-field labels.
    sink_.Clear();
    auto dialog = Dialog(file);
    dialog->SetSoundFileChooser([](QWidget*, const QString& filter) {
        EXPECT_EQ(filter, "Fichier audio (*.wav *.WAV)");
        return QStringLiteral("/sons/porte.wav");
    });
    dialog->SpeedButton_Famille->click();
    EXPECT_EQ(dialog->edEventSound->text(), "/sons/porte.wav");
    Type(dialog->edLibre[0], "Entreprise");
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), Cancel);
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(SiteRows(file).value(0).value("EVENT_SOUND").toString(), "");

    // An edited coordinate asks too; "Annuler" never does.
    auto edited = Dialog(file);
    Type(edited->edCode, "13000");
    edited->btnAnnuler->click();
    EXPECT_EQ(edited->result(), Close);
    EXPECT_TRUE(sink_.Messages().empty());
}

TEST_F(SiteRecordDialogTest, ValueLongerThanItsColumnIsRefusedBeforeAnythingIsWritten) {
    const QString longName = QString(37, QChar(u'é'));
    {
        auto dialog = Dialog();
        Type(dialog->edSite, longName);
        dialog->btnValider->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(sink_.Texts(), QStringList{"Nom du site : 36 caractères au maximum."});
        EXPECT_TRUE(SiteFiles().isEmpty());
        EXPECT_EQ(Count("select count(*) from SITES"), 0);

        // What the column holds is taken whole.
        sink_.Clear();
        Type(dialog->edSite, longName.left(36));
        dialog->btnValider->click();
        EXPECT_EQ(dialog->result(), Ok) << sink_.Texts().join('\n').toStdString();
        EXPECT_EQ(SiteRows(dialog->DatabaseFileName).value(0).value("SITE").toString(),
                  longName.left(36));
    }

    // The same check guards every field whose edit takes more than its column, in both modes.
    const QString file = AddOpenSite("Atelier");
    sink_.Clear();
    auto dialog = Dialog(file);
    Type(dialog->edSite, "Atelier Nord");
    Type(dialog->edVille, QString(33, 'v'));
    dialog->btnValider->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(sink_.Texts(), QStringList{"Ville : 32 caractères au maximum."});
    EXPECT_EQ(ListRow(file).value("SITE").toString(), "Atelier");
    EXPECT_EQ(SiteRows(file).value(0).value("SITE").toString(), "Atelier");
}

// The site row stores its texts in ISO 8859-1: a character outside it is refused, naming the
// field and the character, before a new site's database or list row is made, or an open
// site's row is touched.
TEST_F(SiteRecordDialogTest, ACharacterTheSiteCannotHoldIsRefusedBeforeAnythingIsWritten) {
    {
        auto dialog = Dialog();
        Type(dialog->edSite, "Œuvres Sociales");
        dialog->btnValider->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(sink_.Texts(), QStringList{"« Œ » ne peut pas être enregistré dans Nom du site"});
        EXPECT_TRUE(SiteFiles().isEmpty());
        EXPECT_EQ(Count("select count(*) from SITES"), 0);
    }
    const QString file = AddOpenSite("Atelier");
    sink_.Clear();
    auto dialog = Dialog(file);
    Type(dialog->edVille, "Çağla");
    dialog->btnValider->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(sink_.Texts(), QStringList{"« ğ » ne peut pas être enregistré dans Ville"});
    sink_.Clear();
    Type(dialog->edVille, "Besançon");
    dialog->btnValider->click();
    EXPECT_EQ(dialog->result(), Ok) << sink_.Texts().join('\n').toStdString();
    EXPECT_EQ(SiteRows(file).value(0).value("VILLE").toString(), "Besançon");
}

TEST_F(SiteRecordDialogTest, RefusedAdditionLeavesNoFileAndNoListRow) {
    auto dialog = Dialog();
    Type(dialog->edSite, "Gare de l'Est");
    // Site texts are ISO 8859-1: the site database cannot hold this one, so it is refused
    // before the new database and its list row are made.
    Type(dialog->edClient, "Ωmega");
    dialog->btnValider->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(sink_.Texts(), QStringList{"« Ω » ne peut pas être enregistré dans Nom du client"});
    EXPECT_TRUE(SiteFiles().isEmpty());
    EXPECT_EQ(Count("select count(*) from SITES"), 0);
    EXPECT_TRUE(dialog->DatabaseFileName.isEmpty());
    EXPECT_FALSE(dialog->CreationTimeStamp.isValid());

    // The next attempt is a whole new addition.
    sink_.Clear();
    Type(dialog->edClient, "Omega");
    dialog->btnValider->click();
    ASSERT_EQ(dialog->result(), Ok) << sink_.Texts().join('\n').toStdString();
    EXPECT_EQ(SiteFiles().size(), 1);
    EXPECT_EQ(Count("select count(*) from SITES"), 1);
    EXPECT_EQ(SiteRows(dialog->DatabaseFileName).value(0).value("DATE_CREATION").toDateTime(),
              ListRow(dialog->DatabaseFileName).value("DATE_CREATION").toDateTime());
}

TEST_F(SiteRecordDialogTest, RefusedModificationChangesNeitherDatabase) {
    const QString file = AddOpenSite("Silo");

    // A text the site database cannot hold: refused before either is written.
    {
        auto dialog = Dialog(file);
        Type(dialog->edSite, "Silo d'Ouest");
        Type(dialog->edVille, "Ωville");
        dialog->btnValider->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(sink_.Texts(), QStringList{"« Ω » ne peut pas être enregistré dans Ville"});
        dialog->btnAnnuler->click();
    }
    EXPECT_EQ(ListRow(file).value("SITE").toString(), "Silo");
    EXPECT_EQ(SiteRows(file).value(0).value("SITE").toString(), "Silo");

    // Refused by the application database, after the site row was written.
    Sql({"create exception E_REFUSED 'refused'",
         "create trigger SITES_REFUSE for SITES before update as begin exception E_REFUSED; end"});
    sink_.Clear();
    {
        auto dialog = Dialog(file);
        Type(dialog->edSite, "Silo d'Ouest");
        dialog->btnValider->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
        dialog->btnAnnuler->click();
    }
    EXPECT_EQ(ListRow(file).value("SITE").toString(), "Silo");
    EXPECT_EQ(SiteRows(file).value(0).value("SITE").toString(), "Silo");
}

} // namespace
