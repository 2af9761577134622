// The export window on a real site database: the preview, the boxes, the sorting, and the file
// it writes (fields, line ends, code page, backup of an existing file, a refused backup).
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "tests/support/ColumnReadCut.h"
#include "tests/support/FullFolder.h"
#include "workstation/core/Rights.h"
#include "workstation/users/TFormUtilisateurExport.h"
#include "workstation/users/UserExportLines.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace tess::test {
namespace {

// The French texts are written out in full, so a change in the wording shown to the operator makes
// these tests fail.
const QString kBackupMessage = QString::fromUtf8(
    "Ce nom du fichier existe déjà, l'ancien fichier sera sauvegardé avec l'extension *.BAK");
const QString kDone = QString::fromUtf8("Exportation terminée");

class UserExportWindowTest : public AccessFixture {
protected:
    // Adds a user in sector 1 with the first name "P". The identifier numbers left out are stored
    // as null, which differs from the empty string some tests pass.
    void AddUser(qint32 number, const QString& label, const QString& surname, qint32 family,
                 const QString& apb, const QVariant& number1 = {}, const QVariant& number2 = {}) {
        Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, FAM_ID, ANTIPASB, "
             "BDG_NUMERO1, BDG_NUMERO2, UTI_SOCIETE) VALUES (?, ?, ?, ?, ?, ?, 1)",
             {number, label, family, apb, number1, number2});
        Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM) VALUES (?, ?, ?)",
             {number, surname, "P"});
    }
    // Opens the window as an operator would, with the preview ready on return. The caller owns the
    // window.
    std::unique_ptr<TFormUtilisateurExport> OpenExport(const QString& path) {
        auto window =
            std::make_unique<TFormUtilisateurExport>(home_.get(), session_.get(), context_);
        // Replaces the file dialog, which would wait for a person. The path is captured by value
        // because the window outlives this call.
        window->ChooseFile = [path] { return path; };
        window->show();
        Pump();
        return window;
    }
    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Each line is ended, not separated, by a carriage return, so splitting "a\rb\r" gives "a",
    // "b" and an empty last piece. That piece proves the final line end and is then removed.
    static QList<QByteArray> Lines(const QByteArray& bytes) {
        QList<QByteArray> lines = bytes.split('\r');
        EXPECT_TRUE(lines.last().isEmpty()) << "the file ends with 0x0D";
        lines.removeLast();
        return lines;
    }
    // Reads the cells in the order of the rows on the screen, which is how a test sees the effect
    // of sorting.
    static QStringList Column(const QTableWidget& grid, int column) {
        QStringList cells;
        for (int r = 0; r < grid.rowCount(); ++r)
            cells << grid.item(r, column)->text();
        return cells;
    }

    // GoogleTest builds a new fixture for each test, so each starts with an empty folder and no
    // file or backup of another.
    QTemporaryDir dir_;
};

TEST_F(UserExportWindowTest, PreviewShowsTextsHidesTheSectorColumnAndLeavesNumbersWithoutAFirst) {
    Exec("INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO) VALUES (0, 'B2')");
    // The second number is valid, yet the missing first one must blank all three number cells in
    // the preview.
    AddUser(2, "DEUX", QString::fromUtf8("Désiré"), 0, "O", "", "B2");
    auto window = OpenExport(dir_.filePath("users.csv"));
    QTableWidget& grid = *window->AdvStringGridExportUtilisateur;
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(Column(grid, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(grid.item(1, 24)->text(), MessageTable::Textes(14));
    EXPECT_EQ(grid.item(1, 11)->text() + grid.item(1, 14)->text() + grid.item(1, 17)->text(), "");
    // The column is hidden, not removed, so the anti-passback cell is still at index 24.
    EXPECT_TRUE(grid.isColumnHidden(UserExportLines::SectorColumn));
    EXPECT_EQ(grid.horizontalHeaderItem(2)->text(), "Nom");
    // The boxes of the four first columns cannot change.
    EXPECT_FALSE(window->ColumnBoxes[0]->isEnabled());
    EXPECT_TRUE(window->ColumnBoxes[4]->isEnabled());
}

TEST_F(UserExportWindowTest, EveryOptionalBoxClearedWritesTheFourFieldsAndTwentyTabs) {
    AddUser(2, "DEUX", QString::fromUtf8("Désiré"), 0, "O", "", "B2");
    const QString path = dir_.filePath("users.csv");
    auto window = OpenExport(path);
    // A click is used rather than setting the state, so that the window's own handler clears the
    // other boxes.
    window->CheckBoxDeselectionnerTout->click();
    EXPECT_TRUE(window->AdvStringGridExportUtilisateur->isColumnHidden(4));
    EXPECT_FALSE(window->ColumnBoxes[24]->isChecked());
    // Forgets what was reported while the window opened, so the checks below see only the messages
    // of the export.
    sink_.Clear();
    window->ButtonExporterUtilisateur->click();
    const QList<QByteArray> lines = Lines(ReadAll(path));
    // The header, user 1 of the site and the user added here.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QByteArray("Num\xE9ro\tMatricule\tNom\tPr\xE9nom") + QByteArray(20, '\t'));
    EXPECT_TRUE(lines[1].startsWith("1\t"));
    EXPECT_EQ(lines[2], QByteArray("2\tDEUX\tD\xE9sir\xE9\tP") + QByteArray(20, '\t'));
    for (const QByteArray& line : lines)
        EXPECT_FALSE(line.contains('\n'));
    // The end message stands alone because no file existed yet: there was no backup to announce.
    EXPECT_EQ(sink_.Texts(), QStringList{kDone});
    EXPECT_TRUE(window->Button2->isVisibleTo(window.get()));

    // Tout Cocher brings every column back, and the file its 24 filled titles.
    window->CheckBoxSelectionnertout->click();
    EXPECT_FALSE(window->AdvStringGridExportUtilisateur->isColumnHidden(4));
    // The two boxes that act on all columns exclude each other: ticking one unticks the other.
    EXPECT_FALSE(window->CheckBoxDeselectionnerTout->isChecked());
    window->ButtonExporterUtilisateur->click();
    const QList<QByteArray> again = Lines(ReadAll(path));
    EXPECT_EQ(again[0].split('\t').size(), 24);
    EXPECT_EQ(again[0].split('\t')[4], "Accompagnateur");
    EXPECT_EQ(again[0].split('\t')[23], "AntiPassBack");
    EXPECT_EQ(again[2].split('\t')[23], "OUI");
    // The first export's file became the backup of the second.
    EXPECT_EQ(Lines(ReadAll(dir_.filePath("users.BAK"))), lines);
}

TEST_F(UserExportWindowTest, AnExistingFileIsKeptAsBackupWithItsMessage) {
    const QString path = dir_.filePath("users.2024.csv");
    {
        // The inner block closes the file, so its bytes are on disk before the export moves it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    auto window = OpenExport(path);
    sink_.Clear();
    window->ButtonExporterUtilisateur->click();
    EXPECT_EQ(ReadAll(dir_.filePath("users.2024.BAK")), "old");
    ASSERT_FALSE(sink_.Texts().isEmpty());
    // The backup is announced before the other messages of the export.
    EXPECT_EQ(sink_.Texts().first(), kBackupMessage);
    EXPECT_TRUE(ReadAll(path).startsWith("Num\xE9ro\t"));
}

TEST_F(UserExportWindowTest, ARefusedBackupShowsAnErrorAndWritesNothing) {
    const QString path = dir_.filePath("users.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // A backup name held by a folder that is not empty can be neither deleted nor replaced.
    ASSERT_TRUE(QDir(dir_.path()).mkpath("users.BAK/inside"));
    auto window = OpenExport(path);
    sink_.Clear();
    window->ButtonExporterUtilisateur->click();
    // One message and no more: neither the backup notice nor the end message may come with the
    // error.
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(ReadAll(path), "old");
}

TEST_F(UserExportWindowTest, AFileThatCannotBeWrittenIsAnErrorNotTheEndMessage) {
    AddUser(2, "U2", "Dupont", 1, "N");
    // A folder that does not exist: neither the spreadsheet nor the text file can be written.
    auto window = OpenExport(dir_.filePath("gone/users.csv"));
    sink_.Clear();
    window->ButtonExporterUtilisateur->click();
    // Two files fail here, but the operator is told once.
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Error);
    EXPECT_FALSE(sink_.Texts().contains(kDone));
    EXPECT_TRUE(window->Button2->isHidden());
}

// On a full disk the export is an error that says why, never the end message, and the earlier
// file keeps its name and its bytes (its backup put back), nothing left beside it.
TEST_F(UserExportWindowTest, AnExportOnAFullDiskIsAnErrorAndTheEarlierFileStays) {
    FullFolder full;
    // The full disk is a mounted one, which not all machines allow. The test is then skipped with
    // the reason instead of failing.
    if (!full.Mounted())
        GTEST_SKIP() << full.Problem().toStdString();
    AddUser(2, "U2", "Dupont", 1, "N");
    // The earlier file has to be in place before the disk is filled, as there is no room for it
    // afterwards.
    ASSERT_TRUE(full.Put("users.csv", "earlier"));
    ASSERT_TRUE(full.Fill());
    // Taken once the disk is full, so whatever fills it is in the list too. The same list at the
    // end shows that no backup and no partial file remains.
    const QStringList names = full.Names();
    auto window = OpenExport(full.FilePath("users.csv"));
    sink_.Clear();
    window->ButtonExporterUtilisateur->click();
    ASSERT_FALSE(sink_.Messages().empty());
    // The last message is the one to judge, since others, such as the backup notice, may come
    // before it.
    const RecordingMessageSink::Message& told = sink_.Messages().back();
    EXPECT_EQ(told.kind, MessageKind::Error);
    EXPECT_TRUE(told.text.contains(full.FilePath("users.csv") + " : ")) << told.text.toStdString();
    EXPECT_FALSE(sink_.Texts().contains(kDone));
    EXPECT_EQ(full.Read("users.csv"), "earlier");
    EXPECT_EQ(full.Names(), names);
}

// A read of the export cut short mid-way (the users, or the site's free-field titles) is an error
// with its reason: nothing is written, the earlier file keeps its name, no backup is made.
TEST_F(UserExportWindowTest, AReadCutShortIsAnErrorAndNothingIsReplaced) {
    struct Case {
        const char* name;
        const char* table;
        const char* column;
        const char* key;
        const char* condition;
        const char* type;
    };
    // In the first case the read breaks at user 2, between users 1 and 3, so some rows could
    // already have been read. In the second it breaks on the site's row, while the users
    // themselves are readable.
    const Case cases[] = {
        {"users", "T_INFOS_UTILISATEURS_IFU", "IFU_NOM", "UTI_ID", "UTI_ID = 2", "VARCHAR(32)"},
        {"free_field_titles", "SITES", "LIBRE01", "EXTRACT(YEAR FROM DATE_CREATION)", "1 = 1",
         "VARCHAR(64)"},
    };
    AddUser(2, "U2", "Dupont", 1, "N");
    AddUser(3, "U3", "Durand", 1, "N");
    // The site's row, whose captions are read.
    if (Scalar("SELECT COUNT(*) FROM SITES").toInt() == 0)
        Exec("INSERT INTO SITES (SITE, DATE_CREATION) VALUES ('Site', CURRENT_TIMESTAMP)");
    const QString path = dir_.filePath("users.csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper returns an empty text on success and otherwise the reason, which the check
        // below prints.
        const QString refused =
            CutColumnRead(Site().IBDatabase1(), c.table, c.column, c.key, c.condition, c.type);
        ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
        {
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        auto window = OpenExport(path);
        // Cleared after the window has opened on the damaged data, so the single message counted
        // is the one caused by the click.
        sink_.Clear();
        window->ButtonExporterUtilisateur->click();
        ASSERT_EQ(sink_.Messages().size(), 1u) << sink_.Texts().join(" | ").toStdString();
        EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Error);
        EXPECT_TRUE(sink_.Messages()[0].text.contains(QString::fromUtf8("a échoué (code ")))
            << sink_.Messages()[0].text.toStdString();
        EXPECT_EQ(ReadAll(path), "earlier");
        // The list of files shows at once that there is no backup, no spreadsheet and no partial
        // text file.
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"users.csv"});
        EXPECT_TRUE(window->Button2->isHidden());
        window.reset();
        // The column is put back before the next case, which must fail for its own cut and not for
        // this one.
        const QString restored = RestoreColumnRead(Site().IBDatabase1(), c.table, c.column);
        ASSERT_TRUE(restored.isEmpty()) << restored.toStdString();
    }
}

TEST_F(UserExportWindowTest, SortingTheGridLeavesTheFileInNumberOrder) {
    Exec("INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE, FAM_SOCIETE) VALUES (5, 'Alpha', 1)");
    Exec("INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE, FAM_SOCIETE) VALUES (6, 'Zulu', 1)");
    // User 1 goes into "Zulu" and user 2 into "Alpha", so sorting by family gives 2, 1, the
    // reverse of the number order. A sort that did nothing would be noticed.
    Exec("UPDATE T_UTILISATEURS_UTI SET FAM_ID = 6 WHERE NUMERO = 1");
    AddUser(2, "DEUX", "B", 5, "N");
    const QString path = dir_.filePath("users.csv");
    auto window = OpenExport(path);
    window->AdvStringGridExportUtilisateurClickSort(6);
    EXPECT_EQ(Column(*window->AdvStringGridExportUtilisateur, 0), (QStringList{"2", "1"}));
    // Column 2 does not sort.
    window->AdvStringGridExportUtilisateurClickSort(2);
    EXPECT_EQ(Column(*window->AdvStringGridExportUtilisateur, 0), (QStringList{"2", "1"}));
    // The grid still shows 2, 1 at this point, but the file must come out as 1, 2: its order does
    // not follow the screen.
    window->ButtonExporterUtilisateur->click();
    const QList<QByteArray> lines = Lines(ReadAll(path));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("1\t"));
    EXPECT_TRUE(lines[2].startsWith("2\t"));
}

TEST_F(UserExportWindowTest, AnotherOperatorExportsOnlyHisUsersAndNoUserGivesTheHeaderAlone) {
    AddUser(2, "DEUX", "B", 0, "N");
    // Users 1 and 2 get masks 4 and 2. The operator with mask 0x2 shares a bit with user 2 only,
    // and the one with 0x8 further down shares none with either.
    Exec("UPDATE T_UTILISATEURS_UTI SET UTI_SOCIETE = 4 WHERE NUMERO = 1");
    Exec("UPDATE T_UTILISATEURS_UTI SET UTI_SOCIETE = 2 WHERE NUMERO = 2");
    // The login comes before the window is opened, because the window is given the session when it
    // is built.
    LogIn(2, 0x2, "settings_users", RightConsult | RightImportExport);
    const QString path = dir_.filePath("users.csv");
    auto window = OpenExport(path);
    window->ButtonExporterUtilisateur->click();
    QList<QByteArray> lines = Lines(ReadAll(path));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith("2\t"));

    LogIn(3, 0x8, "settings_users", RightConsult | RightImportExport);
    // With the first export still there, the second would make a backup and announce it, and the
    // check for no message at all would fail.
    QFile::remove(path);
    auto empty = OpenExport(path);
    EXPECT_EQ(empty->AdvStringGridExportUtilisateur->rowCount(), 0);
    sink_.Clear();
    empty->ButtonExporterUtilisateur->click();
    lines = Lines(ReadAll(path));
    EXPECT_EQ(lines.size(), 1);
    // An export without users still writes its header line, but shows no end message and leaves
    // Button2 out of sight.
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_FALSE(empty->Button2->isVisibleTo(empty.get()));
}

// A sheet name may hold neither slashes nor colons, so the date and the time are written with
// dashes. The result is 19 characters long, well under the limit of 31.
TEST(SpreadsheetSheetNameTest, DateAndTimeCharactersASheetRefusesAreReplaced) {
    EXPECT_EQ(TFormUtilisateurExport::SheetNameFor(QDateTime(QDate(2024, 5, 3), QTime(8, 30, 5))),
              "03-05-2024 08-30-05");
}

} // namespace
} // namespace tess::test
