// The user export without a screen: the lines of the file (fields, code page, line ends), the
// cells of the preview, the rows and identifiers read from a real site database, and the
// backup of an existing file.
#include "common/texts/MessageTable.h"
#include "common/texts/TextLanguage.h"
#include "tests/sitedb/OpenSiteFixture.h"
#include "workstation/reports/SpreadsheetWriter.h"
#include "workstation/users/UserExportFile.h"
#include "workstation/users/UserExportLines.h"
#include "workstation/users/UserExportQuery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tess::test {
namespace {

// One flag per grid column, all set to the same value. The flags only decide the optional columns:
// with false throughout, the first four fields are still written, as the next test shows.
QList<bool> AllExported(bool value) {
    return QList<bool>(UserExportLines::ColumnCount, value);
}

// Gives a marker text when the file cannot be opened, so an absent file and an empty one do not
// compare equal.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(UserExportLinesTest, OptionalColumnsClearedLeaveTheFourFixedFieldsAndTwentyTabs) {
    const QStringList titles = UserExportLines::Titles({"A", "B", "C", "D", "E"});
    // There are 25 titles but a line holds 24 fields, because the sector column has a title and is
    // never written.
    ASSERT_EQ(titles.size(), 25);
    // Three tabs stand between the four fixed fields and twenty more follow, 23 separators for 24
    // fields. A cleared column therefore loses its text but keeps its place, and the fields after
    // it do not shift.
    EXPECT_EQ(UserExportLines::HeaderLine(titles, AllExported(false)),
              QByteArray("Num\xE9ro\tMatricule\tNom\tPr\xE9nom") + QByteArray(20, '\t') + '\r');
    UserExportRow row;
    row.number = 12;
    row.label = "B12";
    row.surname = QString::fromUtf8("Duré");
    row.firstName = "Ann";
    // Set on purpose although its column is cleared: the expected line below ends in tabs alone,
    // so the value must not reach the file.
    row.antiPassback = "O";
    EXPECT_EQ(UserExportLines::UserLine(row, {}, AllExported(false)),
              QByteArray("12\tB12\tDur\xE9\tAnn") + QByteArray(20, '\t') + '\r');
}

// The file's header and its anti-passback values speak the workstation's language, as its
// other values do; the site's captions of the free fields stand as the site names them.
struct ExportLanguageCase {
    // Also serves as the suffix of the test's name, so it has to be made of characters GoogleTest
    // accepts there, such as letters and digits.
    const char* code;
    QByteArray header; // the first fields of the header line, code page 1252
    QByteArray badgeType1;
    QByteArray yes;
    QByteArray no;
};

class UserExportLanguageTest : public ::testing::TestWithParam<ExportLanguageCase> {
protected:
    // The language is set through static calls and outlives the test. Without this return to
    // French, later tests that expect words such as "OUI" would depend on the order in which the
    // tests run.
    void TearDown() override { TextLanguage::SetOffset(TextLanguage::FrenchOffset); }
};

TEST_P(UserExportLanguageTest, HeaderAndYesNoAreInTheWorkstationsLanguage) {
    const ExportLanguageCase& c = GetParam();
    // The language has to be chosen before the titles and lines are built, since the words
    // expected below follow it.
    TextLanguage::SetCode(QString::fromLatin1(c.code));
    const QStringList titles = UserExportLines::Titles({"Soc", "Serv", "Fonc", "Mail", "Tel"});
    // The closing carriage return is cut off first; otherwise it would stay attached to the last
    // field and break the comparisons by value.
    const QList<QByteArray> header =
        UserExportLines::HeaderLine(titles, AllExported(true)).chopped(1).split('\t');
    ASSERT_EQ(header.size(), 24);
    EXPECT_EQ(header.mid(0, 4).join('\t'), c.header);
    EXPECT_EQ(header[9], c.badgeType1);
    // Passed in as captions, these five must come back unchanged in both languages, at fields 18
    // to 22.
    EXPECT_EQ(header.mid(18, 5).join('|'), QByteArray("Soc|Serv|Fonc|Mail|Tel"));
    UserExportRow row;
    row.antiPassback = "O";
    // Field 23 of the line is grid column 24. Columns 0 to 22 keep their index in the file, column
    // 23 (the sectors) is skipped, and the anti-passback value moves down by one.
    EXPECT_EQ(UserExportLines::UserLine(row, {}, AllExported(true)).chopped(1).split('\t')[23],
              c.yes);
    row.antiPassback = "N";
    EXPECT_EQ(UserExportLines::UserLine(row, {}, AllExported(true)).chopped(1).split('\t')[23],
              c.no);
}

// The Spanish "Matrícula" is split into two literals because a hex escape takes in all the hex
// digits that follow it: written in one piece, the "c" of "cula" would be read as part of \xED.
INSTANTIATE_TEST_SUITE_P(
    Languages, UserExportLanguageTest,
    ::testing::Values(ExportLanguageCase{"FR", "Num\xE9ro\tMatricule\tNom\tPr\xE9nom",
                                         "Type de badge 1", "OUI", "NON"},
                      ExportLanguageCase{"ESP",
                                         "N\xFAmero\tMatr\xED"
                                         "cula\tApellido\tNombre",
                                         "Tipo de tarjeta 1", "S\xCD", "NO"}),
    [](const ::testing::TestParamInfo<ExportLanguageCase>& info) {
        return std::string(info.param.code);
    });

TEST(UserExportLinesTest, LinesAreCodePage1252EndedByACarriageReturnAlone) {
    // The euro sign and Œ are the telling characters: code page 1252 has them at 0x80 and 0x8C,
    // while Latin-1 has neither. The Japanese character has no place in the code page and becomes
    // a question mark instead of being dropped.
    const QByteArray line =
        UserExportLines::Encode({QString::fromUtf8("é"), QString::fromUtf8("€ Œ"), "日"});
    EXPECT_EQ(line, QByteArray("\xE9\t\x80 \x8C\t?\r"));
    EXPECT_FALSE(line.contains('\n'));
}

TEST(UserExportLinesTest, CellTextsOfTheGridAndOfTheFile) {
    UserExportRow row;
    row.status = 0;
    row.antiPassback = "O";
    // The three identifiers of a user fill columns 9 to 17 in groups of type, status and number.
    // Counting from 0, identifier i starts at column 9 + 3i, so the second number is in column 14
    // and the third status in column 16.
    row.identifierType = {QVariant(0), QVariant(1), QVariant(3)};
    row.identifierStatus = {QVariant(2), QVariant(0), QVariant(9)};
    row.identifierNumber = {"1234", "77", "4321"};
    row.validFrom = QDateTime(QDate(2024, 5, 3), QTime(0, 0));
    row.expiry = QDateTime(QDate(2025, 1, 2), QTime(8, 30, 5));
    UserExportIdentifiers identifiers;
    // The arguments are the id and then the number. Id 77 is chosen to equal the text stored as
    // the row's second number, which matches no identifier's number.
    identifiers.Add(77, "9999");
    identifiers.Add(5, "1234");
    identifiers.Add(6, "4321");
    // The last argument selects the wording: false gives the text of the preview grid, true the
    // text of the file. The same "O" thus reads as message 14 on the screen and as "OUI" in the
    // file.
    EXPECT_EQ(UserExportLines::Cell(row, 24, identifiers, false), MessageTable::Textes(14));
    EXPECT_EQ(UserExportLines::Cell(row, 24, identifiers, true), "OUI");
    row.antiPassback = "N";
    EXPECT_EQ(UserExportLines::Cell(row, 24, identifiers, true), "NON");
    EXPECT_EQ(UserExportLines::Cell(row, 5, identifiers, true), MessageTable::Textes(117));
    EXPECT_EQ(UserExportLines::Cell(row, 9, identifiers, true), MessageTable::Textes(70));
    EXPECT_EQ(UserExportLines::Cell(row, 10, identifiers, true), MessageTable::Textes(76));
    EXPECT_EQ(UserExportLines::Cell(row, 16, identifiers, true), "9"); // outside the table
    // Dates put the day first, so 3 May gives 03/05. This value at midnight shows the date alone,
    // while the expiry below, at 08:30:05, shows its time as well.
    EXPECT_EQ(UserExportLines::Cell(row, 7, identifiers, true), "03/05/2024");
    EXPECT_EQ(UserExportLines::Cell(row, 8, identifiers, true), "02/01/2025 08:30:05");
    EXPECT_EQ(UserExportLines::Cell(row, 11, identifiers, true), "1234");
    // "77" is no number but the id of identifier 9999.
    EXPECT_EQ(UserExportLines::Cell(row, 14, identifiers, true), "9999");
    // A personal code is masked, one star per character.
    EXPECT_EQ(UserExportLines::Cell(row, 17, identifiers, true), "****");
    // The preview masks the code too. The row needs its first number "1234" for this check, as the
    // grid blanks all three number cells when the first is missing.
    EXPECT_EQ(UserExportLines::GridRow(row, identifiers)[17], "****");
}

TEST(UserExportLinesTest, NumberMatchWinsOverIdMatchAndUnmatchedGivesEmpty) {
    UserExportIdentifiers identifiers;
    identifiers.Add(12, "5555");
    // This number is the same text as the id added just above. Looking up "12" must therefore find
    // this identifier by number, not the one with id 12, which would give "5555". Looking up "13"
    // finds no such number and falls back to the id.
    identifiers.Add(13, "12");
    EXPECT_EQ(identifiers.Lookup("12"), "12");
    EXPECT_EQ(identifiers.Lookup("13"), "12");
    EXPECT_EQ(identifiers.Lookup("404"), "");
    EXPECT_EQ(identifiers.Lookup(""), "");
}

TEST(UserExportFileTest, BackupNameDropsOnlyTheLastExtension) {
    EXPECT_EQ(QFileInfo(UserExportFile::BackupName("/d/users.csv")).fileName(), "users.BAK");
    EXPECT_EQ(QFileInfo(UserExportFile::BackupName("/d/users.2024.csv")).fileName(),
              "users.2024.BAK");
    // With no extension to drop, .BAK is simply added.
    EXPECT_EQ(UserExportFile::BackupName("/d/users"), "/d/users.BAK");
}

TEST(UserExportFileTest, AnExistingFileBecomesTheBackupReplacingAnOlderOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath("users.csv");
    // Having nothing to back up is a result of its own, distinct from a failure, so a first export
    // can go on.
    EXPECT_EQ(UserExportFile(path).MakeBackup(), UserExportFile::Backup::None);
    ASSERT_TRUE(UserExportFile(path).Write({"new\r"}));
    ASSERT_TRUE(UserExportFile(dir.filePath("users.BAK")).Write({"old\r"}));
    EXPECT_EQ(UserExportFile(path).MakeBackup(), UserExportFile::Backup::Made);
    // The backup is a move and not a copy: the name is free again afterwards, and the caller has
    // to write the new file.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(ReadAll(dir.filePath("users.BAK")), "new\r");

    // Only ".csv" is replaced, so this backup is users.2024.BAK and does not overwrite the
    // users.BAK made above.
    const QString dated = dir.filePath("users.2024.csv");
    ASSERT_TRUE(UserExportFile(dated).Write({"x\r"}));
    EXPECT_EQ(UserExportFile(dated).MakeBackup(), UserExportFile::Backup::Made);
    EXPECT_EQ(ReadAll(dir.filePath("users.2024.BAK")), "x\r");
}

TEST(UserExportFileTest, AMoveTheFolderRefusesFailsAndLeavesTheOriginal) {
    QTemporaryDir dir;
    const QString path = dir.filePath("users.csv");
    ASSERT_TRUE(UserExportFile(path).Write({"keep\r"}));
    // A backup name taken by a folder that is not empty can be neither deleted nor replaced
    // (this holds for the superuser too, unlike a read-only folder).
    ASSERT_TRUE(QDir(dir.path()).mkpath("users.BAK/inside"));
    EXPECT_EQ(UserExportFile(path).MakeBackup(), UserExportFile::Backup::Failed);
    EXPECT_EQ(ReadAll(path), "keep\r");

    // A read-only folder refuses the move, for anyone but the superuser.
    QTemporaryDir locked;
    const QString lockedPath = locked.filePath("users.csv");
    ASSERT_TRUE(UserExportFile(lockedPath).Write({"keep\r"}));
    // Moving a file needs write permission on its folder, not on the file itself, so the folder is
    // what loses it.
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Asks the system after the permission was removed: a folder that still counts as writable
    // means the tests run as the superuser, whom the mode bits do not stop.
    const bool superuser = QFileInfo(locked.path()).isWritable();
    if (!superuser)
        EXPECT_EQ(UserExportFile(lockedPath).MakeBackup(), UserExportFile::Backup::Failed);
    EXPECT_EQ(ReadAll(lockedPath), "keep\r");
    // Write permission is given back so that the temporary folder can delete its content when it
    // goes out of scope.
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The text file is written in the folder held since the backup, under its name there: a link
// slipped under the name meanwhile is refused, and a folder moved away and replaced by a link
// takes the file where it went, not where the link points.
TEST(UserExportFileTest, TheTextIsWrittenInTheFolderHeldSinceTheBackup) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("shared"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    const QString victim = dir.filePath("elsewhere/victim");
    ASSERT_TRUE(UserExportFile(victim).Write({"victim\r"}));
    const QString path = dir.filePath("shared/users.csv");
    ASSERT_TRUE(UserExportFile(path).Write({"old\r"}));

    // One object is kept for both the backup and the write, unlike the one-call temporaries
    // elsewhere, because the folder it holds from the first call is what the second must use.
    const UserExportFile slipped(path);
    EXPECT_EQ(slipped.MakeBackup(), UserExportFile::Backup::Made);
    // The backup has just freed the name, and the link now takes it. A write that followed the
    // link would overwrite the victim file.
    ASSERT_TRUE(QFile::link(victim, path));
    EXPECT_FALSE(slipped.Write({"new\r"}));
    EXPECT_EQ(ReadAll(victim), "victim\r");
    // Removes the link and not its target, so the second half can start from an ordinary file.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(UserExportFile(path).Write({"again\r"}));

    const UserExportFile moved(path);
    EXPECT_EQ(moved.MakeBackup(), UserExportFile::Backup::Made);
    // The path now leads through a link to "elsewhere", while the held folder lives on as "moved".
    // The checks below look in both places to tell which one received the file.
    ASSERT_TRUE(QDir(dir.path()).rename("shared", "moved"));
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("shared")));
    EXPECT_TRUE(moved.Write({"new\r"}));
    EXPECT_EQ(ReadAll(dir.filePath("moved/users.csv")), "new\r");
    EXPECT_EQ(ReadAll(dir.filePath("moved/users.BAK")), "again\r");
    EXPECT_FALSE(QFile::exists(dir.filePath("elsewhere/users.csv")));
}

class UserExportQueryTest : public OpenSiteFixture {
protected:
    // Adds the user and the matching information row, joined by the number. The sectors are a bit
    // mask, and the fixed "Compta" goes into the second free field, which the reading test finds
    // at index 1.
    void AddUser(qint32 number, const QString& label, qint64 sectors, const QString& apb,
                 const QVariant& number1, const QVariant& number2, const QVariant& number3) {
        Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE, ANTIPASB, "
             "BDG_NUMERO1, BDG_NUMERO2, BDG_NUMERO3) VALUES (?, ?, ?, ?, ?, ?, ?)",
             {number, label, sectors, apb, number1, number2, number3});
        Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_LIBRE2) VALUES (?, ?, ?)",
             {number, "Nom" + QString::number(number), "Compta"});
    }
    QList<UserExportRow> Read(const SiteOperator& op) {
        QList<UserExportRow> rows;
        // A non-fatal check is needed here, since GoogleTest's ASSERT macros can only be used in
        // functions that return void. Zero is the result of a successful read.
        EXPECT_EQ(UserExportQuery::Read(Site().IBDatabase1(), op, rows), 0);
        return rows;
    }
};

TEST_F(UserExportQueryTest, RowsInNumberOrderWithTheirIdentifierNumbers) {
    Exec("INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO) VALUES (0, 'B2')");
    Exec("INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO) VALUES (0, 'B3')");
    // The third number is stored as the identifier's id.
    const QString idOfB3 =
        Scalar("SELECT BDG_ID FROM T_BADGES_BDG WHERE BDG_NUMERO = 'B3'").toString();
    // User 3 is inserted before user 2, so the order of the rows has to come from the query. The
    // three numbers cover an empty one, one stored as a number and one stored as an id.
    AddUser(3, "TROIS", 1, "O", "", "B2", idOfB3);
    // "NOPE" matches neither a number nor an id, and the other two are null in the database.
    AddUser(2, "DEUX", 1, "N", "NOPE", QVariant(), QVariant());
    // The value -1 has all bits set, so this operator reads all three users, including user 1,
    // whom the test did not add.
    const QList<UserExportRow> rows = Read({1, -1});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].number, 1);
    EXPECT_EQ(rows[1].number, 2);
    EXPECT_EQ(rows[2].freeFields[1], "Compta");
    UserExportIdentifiers identifiers;
    ASSERT_EQ(UserExportQuery::ReadIdentifiers(Site().IBDatabase1(), identifiers), 0);

    // No first number: the preview leaves the three number cells empty, the file keeps 2 and 3.
    const QStringList grid = UserExportLines::GridRow(rows[2], identifiers);
    // Joined together, the three cells are empty only if each of them is.
    EXPECT_EQ(grid[11] + grid[14] + grid[17], "");
    EXPECT_EQ(grid[24], MessageTable::Textes(14));
    const QList<QByteArray> fields =
        UserExportLines::UserLine(rows[2], identifiers, AllExported(true)).chopped(1).split('\t');
    ASSERT_EQ(fields.size(), 24);
    EXPECT_EQ(fields[11], "");
    EXPECT_EQ(fields[14], "B2");
    EXPECT_EQ(fields[17], "B3");
    EXPECT_EQ(fields[23], "OUI"); // column 24, after the sector column left out
    // An unmatched number gives an empty field; the line keeps its 24 fields.
    const QList<QByteArray> unmatched =
        UserExportLines::UserLine(rows[1], identifiers, AllExported(true)).chopped(1).split('\t');
    ASSERT_EQ(unmatched.size(), 24);
    EXPECT_EQ(unmatched[11], "");
    EXPECT_EQ(unmatched[23], "NON");
}

TEST_F(UserExportQueryTest, AnotherOperatorReadsOnlyTheUsersOfHisSectors) {
    // The operator below holds bit 0x2: it meets this user's mask, but not 0x4 of the next one.
    AddUser(2, "MINE", 0x2, "O", QVariant(), QVariant(), QVariant());
    AddUser(3, "OTHER", 0x4, "O", QVariant(), QVariant(), QVariant());
    QList<qint32> numbers;
    for (const UserExportRow& row : Read({2, 0x2}))
        numbers << row.number;
    EXPECT_EQ(numbers, QList<qint32>{2});
}

TEST_F(UserExportQueryTest, FreeFieldCaptionsComeFromTheSiteRow) {
    // Leaves one single row in the table, so the captions read can only be those inserted here.
    Exec("DELETE FROM SITES");
    Exec("INSERT INTO SITES (SITE, DATE_CREATION, LIBRE01, LIBRE02, LIBRE03, LIBRE04, LIBRE05) "
         "VALUES ('S', CURRENT_TIMESTAMP, ?, ?, ?, ?, ?)",
         {QString::fromUtf8("Société"), "Service", "Fonction", "E-mail",
          QString::fromUtf8("Téléphone")});
    QStringList captions;
    ASSERT_EQ(UserExportQuery::ReadFreeFieldCaptions(Site().IBDatabase1(), captions), 0);
    EXPECT_EQ(captions, (QStringList{QString::fromUtf8("Société"), "Service", "Fonction", "E-mail",
                                     QString::fromUtf8("Téléphone")}));
    // The five captions take columns 18 to 22, so the last one is at index 22.
    EXPECT_EQ(UserExportLines::Titles(captions)[22], QString::fromUtf8("Téléphone"));
}

} // namespace
} // namespace tess::test

namespace tess::test {
namespace {

// Gives nothing when the file cannot be opened, which is enough for the signature check below to
// fail.
QByteArray ReadAllBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SpreadsheetWriterTest, WritesASpreadsheetFileWithTheRealLibrary) {
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.xlsx");
    ASSERT_TRUE(SpreadsheetWriter::Write(path, "03-05-2024 08-30-05",
                                         {{"Numéro", "Nom"}, {"1", QString::fromUtf8("Désiré")}}));
    const QByteArray bytes = ReadAllBytes(path);
    EXPECT_TRUE(bytes.startsWith("PK")); // a zip container
    // A missing folder is reported as a failure and is not created.
    EXPECT_FALSE(SpreadsheetWriter::Write(dir.filePath("missing/grid.xlsx"), "S", {{"x"}}));
    // The seven characters that Excel refuses in a sheet name each become a dash. The checks after
    // it cover Excel's limit of 31 characters and the name used when none is given.
    EXPECT_EQ(SpreadsheetWriter::SheetName("a[b]c:d*e?f/g\\h"), "a-b-c-d-e-f-g-h");
    EXPECT_EQ(SpreadsheetWriter::SheetName(QString(40, 'x')).size(), 31);
    EXPECT_EQ(SpreadsheetWriter::SheetName(""), "Feuil1");
}

} // namespace
} // namespace tess::test
