/*
 * Builds the about box, the language dialog and the database dialog as real widgets and checks
 * what they show and what their buttons leave behind. Clicks go through QTest, and the results are
 * read from the registry, the recording message sink and Qt's list of connections. Registry keys,
 * the database file and the message language outlive a single test, so the fixtures clear the
 * first two around their tests and the Spanish test resets the language itself.
 */
#include "common/LanguageSettings.h"
#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/VersionInfo.h"
#include "common/firebird/FirebirdAdmin.h"
#include "common/platform/DataFolder.h"
#include "common/platform/MessageSink.h"
#include "common/platform/Registry.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/TAboutBox.h"
#include "workstation/core/TdlgBasedeDonnees.h"
#include "workstation/core/TdlgLangues.h"
#include "workstation/core/TdmApplication.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTest>
#include <gtest/gtest.h>

using namespace tess;

TEST(TAboutBox, RowsInLabelOrderWithTheBuildValues) {
    TAboutBox box;
    EXPECT_EQ(box.objectName(), "AboutBox");
    EXPECT_EQ(box.windowTitle(), "A propos");
    EXPECT_EQ(box.property("HelpContext").toInt(), 3002);
    // Stops the test if the grid is shorter, since item() returns null for a missing cell and the
    // loop dereferences it.
    ASSERT_EQ(box.StringGrid1->rowCount(), 5);
    const QStringList labels{"Copyright :", "Fonctionnement logiciel :", "Nom du produit :",
                             "Organisation :", "Version :"};
    // Matched to the labels by position, so a row added to the box needs an entry at the same
    // place in both lists. Only the second value is a fixed text; the others come from the build
    // information.
    const QStringList values{GetVersionInfoValue("LegalCopyright"), "Local",
                             GetVersionInfoValue("ProductName"), GetVersionInfoValue("CompanyName"),
                             GetVersionInfoValue("ProductVersion")};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(box.StringGrid1->item(row, 0)->text(), labels[row]);
        EXPECT_EQ(box.StringGrid1->item(row, 1)->text(), values[row]);
    }
    EXPECT_FALSE(box.ListBoxAbout->isVisible());
}

class LanguageDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // A language left in the registry would be preselected by the dialog and spoil the test of
        // the case without a stored value.
        Registry::DeleteKey(Registry::Root::User, LanguageSettings::RegistryKey);
    }
    // The next test of the program starts in French, whatever this one chose.
    void TearDown() override {
        Registry::DeleteKey(Registry::Root::User, LanguageSettings::RegistryKey);
    }
    // The workstation's own path and those of the companion programs: one choice in the dialog is
    // expected to be written for the whole list.
    static QStringList AllPaths() {
        return QStringList{LanguageSettings::ProgramPath()} +
               LanguageSettings::CompanionProgramPaths();
    }
};

TEST_F(LanguageDialog, NoStoredValueSelectsFrenchAndValiderWritesFrForEveryProgram) {
    TdlgLangues dialog;
    EXPECT_EQ(dialog.ItemIndex(), 0);
    QTest::mouseClick(dialog.btnValider, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    for (const QString& path : AllPaths())
        EXPECT_EQ(LanguageSettings::Read(path), "FR") << path.toStdString();
}

TEST_F(LanguageDialog, AnnulerWritesNothing) {
    TdlgLangues dialog;
    // Moves away from the default first, so that there is a real choice for the cancel button to
    // discard.
    dialog.SetItemIndex(1);
    QTest::mouseClick(dialog.btnAnnuler, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // SetUp deleted the key, so its mere existence would mean that something was written.
    EXPECT_FALSE(Registry::KeyExists(Registry::Root::User, LanguageSettings::RegistryKey));
}

TEST_F(LanguageDialog, SpanishIsReadBackAtTheNextOpeningWithOffset1000) {
    {
        // The block destroys this dialog before the second one is built, so the selection found
        // there can come from the stored value and not from the first widget.
        TdlgLangues dialog;
        dialog.SetItemIndex(1);
        QTest::mouseClick(dialog.btnValider, Qt::LeftButton);
    }
    for (const QString& path : AllPaths())
        EXPECT_EQ(LanguageSettings::Read(path), "ESP");
    EXPECT_EQ(LanguageSettings::OffsetOf(LanguageSettings::Read(LanguageSettings::ProgramPath())),
              1000);
    TdlgLangues again;
    EXPECT_EQ(again.ItemIndex(), 1);

    // The next start of the workstation reads it: Spanish texts and offset 1000.
    QDir().mkpath(DataFolder());
    RecordingMessageSink sink;
    TdmApplication next(sink);
    next.LoadDatabaseSettings();
    EXPECT_EQ(next.LanguageCode(), "ESP");
    EXPECT_EQ(next.LanguageOffset(), 1000);
    EXPECT_EQ(MessageTable::LanguageOffset(), 1000);
    // The offset belongs to the message table and not to the module, so it would outlive this test
    // and give Spanish texts to later ones. TearDown clears the registry but not this.
    MessageTable::SetLanguageOffset(0);
}

class DatabaseDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // Removes any connection prefix, so a test that needs one writes it before building the
        // dialog.
        Registry::DeleteKey(Registry::Root::Machine, DatabaseRegistryKey);
        QDir().mkpath(DataFolder());
        QFile::remove(DataFolder() + "Tessaline.fdb");
        // The dialog takes its password enciphered, so the tests encipher the plain one used to
        // create the database.
        enciphered_ = PasswordCipher().Encrypt("masterkey");
    }
    void TearDown() override { QFile::remove(DataFolder() + "Tessaline.fdb"); }

    RecordingMessageSink sink_;
    QString enciphered_;
};

TEST_F(DatabaseDialog, NamesTheDatabaseByThePrefixAndTheDataFolder) {
    Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseLocal",
                         "server/3050:");
    TdlgBasedeDonnees dialog(nullptr, "SYSDBA", enciphered_, sink_);
    // The three parts are joined without any added separator: the prefix brings its own colon and
    // the data folder its own final slash.
    EXPECT_EQ(dialog.TestDatabaseString(), "server/3050:" + DataFolder() + "Tessaline.fdb");
    EXPECT_FALSE(dialog.pages->widget(0)->isEnabled());
    EXPECT_TRUE(dialog.rbCheminDefaut->isChecked());
    EXPECT_TRUE(dialog.rbUserDefaut->isChecked());
}

TEST_F(DatabaseDialog, TestSucceedsTwiceAgainstARealDatabaseAndTouchesNoOtherConnection) {
    ASSERT_TRUE(
        FirebirdAdmin::CreateDatabase(DataFolder() + "Tessaline.fdb", "SYSDBA", "masterkey").ok);
    // Taken before the dialog exists, so a connection that it opens and leaves registered shows up
    // as a difference at the end.
    const QStringList before = QSqlDatabase::connectionNames();
    TdlgBasedeDonnees dialog(nullptr, "SYSDBA", enciphered_, sink_);
    QTest::mouseClick(dialog.btnTest, Qt::LeftButton);
    // The second click shows that the first left nothing behind that would hinder another try.
    QTest::mouseClick(dialog.btnTest, Qt::LeftButton);
    EXPECT_EQ(sink_.Texts(), (QStringList{"Test de connexion réussi", "Test de connexion réussi"}));
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Information);
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
}

TEST_F(DatabaseDialog, AMissingDatabaseGivesTheErrorTextWithTwoColons) {
    // SetUp removed the database file, so the connection attempt has nothing to open.
    TdlgBasedeDonnees dialog(nullptr, "SYSDBA", enciphered_, sink_);
    QTest::mouseClick(dialog.btnTest, Qt::LeftButton);
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Error);
    const QString text = sink_.Messages()[0].text;
    EXPECT_TRUE(text.startsWith("Echec de la connexion avec l'erreur::\n")) << text.toStdString();
    // Text must follow the fixed beginning, so that the user sees the reason and not just the
    // heading.
    EXPECT_GT(text.size(), QString("Echec de la connexion avec l'erreur::\n").size());
    EXPECT_FALSE(text.contains("masterkey"));
}
