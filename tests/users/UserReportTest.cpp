// The user reports on a real site database: the rows each report reads, the texts of the
// laid-out documents in order, the PDF files, and a failed read.
#include "common/platform/ExceptionChain.h"
#include "tests/sitedb/OpenSiteFixture.h"
#include "tests/support/SolidPhoto.h"
#include "workstation/reports/ReportLayout.h"
#include "workstation/reports/ReportPainter.h"
#include "workstation/users/UserListReport.h"
#include "workstation/users/UserReportPrinter.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace tess::test {
namespace {

// A fixed print time keeps the page footer predictable, so that whole documents can be compared
// text by text.
const QDateTime kPrintedAt(QDate(2026, 12, 14), QTime(9, 5, 0));
// This is kPrintedAt as the footer prints it, with day, month and hour on two digits. The two
// constants must change together.
const QString kPrinted = "14/12/2026 09:05:00";

// Fills a site database with known rows, has UserReportPrinter read them into a ReportDocument,
// and compares the texts that ReportLayout places on the pages. The list and sheet helpers flatten
// the pages into one list of strings, so a test checks content and order together. SetUp supplies
// the site, family and sector labels that the expected texts repeat. A test adds its users before
// it asks for a document, because the rows are read while the document is built.
class UserReportTest : public OpenSiteFixture {
protected:
    void SetUp() override {
        OpenSiteFixture::SetUp();
        // Leaves the row inserted next as the only one in SITES, so the labels below are the ones
        // a report can read.
        Exec("DELETE FROM SITES");
        // SITE appears in the list's heading as "Site : Siège". The five LIBRE labels title the
        // lines of the sheet's last band, where "Bureau" labels IFU_LIBRE1 and "Note" labels
        // IFU_LIBRE5.
        Exec("INSERT INTO SITES (SITE, DATE_CREATION, LIBRE01, LIBRE02, LIBRE03, LIBRE04, "
             "LIBRE05) VALUES (?, CURRENT_TIMESTAMP, ?, ?, ?, ?, ?)",
             {QString::fromUtf8("Siège"), "Bureau", "Poste", "Service", "Badge auto", "Note"});
        Exec("INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE) VALUES (2, 'Cadres')");
        Exec("INSERT INTO SECTEURS (ID, LIBELLE) VALUES (2, 'Atelier')");
    }

    // `sectors` is a bit mask: 1 is sector 1, 2 is sector 2 and 3 is both. With `details` false no
    // T_INFOS_UTILISATEURS_IFU row is written, so the report's left join finds no names for the
    // user.
    void AddUser(qint32 number, const QString& label, int status, qint32 family, qint64 sectors,
                 const QString& surname = QString(), const QString& firstName = QString(),
                 bool details = true) {
        Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_STATUT, FAM_ID, "
             "UTI_SOCIETE) VALUES (?, ?, ?, ?, ?)",
             {number, label, status, family, sectors});
        if (details)
            Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM) "
                 "VALUES (?, ?, ?)",
                 {number, surname, firstName});
    }

    QSqlDatabase& Db() { return Site().ConnexionSite(); }

    QStringList ListTexts(const UserListSettings& settings, const SiteOperator& op) {
        return ReportLayout::Texts(
            ReportLayout::Lay(UserReportPrinter::ListDocument(Db(), settings, op), kPrintedAt));
    }
    QStringList SheetTexts(qint32 number, const SiteOperator& op = {1, -1}) {
        return ReportLayout::Texts(
            ReportLayout::Lay(UserReportPrinter::SheetDocument(Db(), number, op), kPrintedAt));
    }

    // A sheet of user 12 with everything set; `changes` then alters his row.
    void AddFullUser(const QString& changes = QString()) {
        // ACCOMPAGNE = 4 below points to this user, whose label GUIDE4 prints as the guide. User
        // 12 gets sector mask 3, which is sectors 1 and 2, and status 3, the accompanied one.
        AddUser(4, "GUIDE4", 1, 0, 1, "Martin", "Paul");
        AddUser(12, "MAT12", 3, 2, 3, "Durand", QString::fromUtf8("Léa"));
        // The user row refers to these schedules as 105 and 106, the id plus 100. "Jour" serves
        // the standard profile and "Nuit" the crisis profile.
        Exec("INSERT INTO T_HORAIRES_UTILISATEURS_HRU (HRU_ID, HRU_LIBELLE) VALUES (5, 'Jour')");
        Exec("INSERT INTO T_HORAIRES_UTILISATEURS_HRU (HRU_ID, HRU_LIBELLE) VALUES (6, 'Nuit')");
        // Four distinct groups cover the main and additional readers of both profiles, so two
        // columns read the wrong way round would show up as a wrong label.
        for (int id = 1; id <= 4; ++id)
            Exec("INSERT INTO T_GRP_LECTEURS_GRL (GRL_ID, GRL_LIBELLE) VALUES (?, ?)",
                 {id, QStringLiteral("GRL%1").arg(id)});
        Exec("INSERT INTO T_GRP_ASCENSEURS_GRA (GRA_ID, GRA_LIBELLE) VALUES (1, 'GRA1')");
        Exec("INSERT INTO T_GRP_ASCENSEURS_GRA (GRA_ID, GRA_LIBELLE) VALUES (2, 'GRA2')");
        // The start date is at midnight and prints without a time, while the expiry at 17:30
        // prints with one. The three identifiers differ in type: 0 is a badge, 2 is "Autre" and
        // shows BDG_DETAIL, and 3 is a code whose number prints masked.
        Exec("UPDATE T_UTILISATEURS_UTI SET ACCOMPAGNE = 4, DATE_VALIDE = ?, DATE_EXPIRE = ?, "
             "BADG_CODE = 'O', ANTIPASB = 'N', "
             "UTI_REST_HORAIRE = 105, UTI_LECTEURS = 2, GRL_PRINCIPAL = 1, GRL_ADDITIONNEL = 2, "
             "UTI_ASCENSEURS = 2, GRA_ID = 1, "
             "UTI_STATUT_CRISE = 1, UTI_REST_HORAIRE_CRISE = 106, UTI_LECTEURS_CRISE = 2, "
             "GRL_PRINCIPAL_CRISE = 3, GRL_ADDITIONNEL_CRISE = 4, UTI_ASCENSEURS_CRISE = 2, "
             "GRA_ID_CRISE = 2, "
             "BDG_NUMERO1 = '1234', BDG_TYPE1 = 0, BDG_STATUT1 = 0, "
             "BDG_NUMERO2 = '999', BDG_TYPE2 = 2, BDG_STATUT2 = 1, BDG_DETAIL = 'Parking', "
             "BDG_NUMERO3 = '4321', BDG_TYPE3 = 3, BDG_STATUT3 = 0 WHERE NUMERO = 12",
             {QDateTime(QDate(2026, 1, 2), QTime(0, 0)),
              QDateTime(QDate(2027, 3, 4), QTime(17, 30))});
        // The picture shows in no text list; the PDF test looks for it in the written file.
        const QByteArray jpeg = SolidPhoto(120, 160, Qt::blue);
        Exec("UPDATE T_INFOS_UTILISATEURS_IFU SET IFU_PHOTO = ?, IFU_LIBRE1 = 'B12', "
             "IFU_LIBRE2 = '204', IFU_LIBRE3 = 'Achats', IFU_LIBRE4 = 'Non', IFU_LIBRE5 = 'RAS' "
             "WHERE UTI_ID = 12",
             {jpeg});
        // Runs last so that it overrides the values set above. The string is pasted into the SET
        // clause, so it must be a comma-separated list of SQL assignments on T_UTILISATEURS_UTI.
        if (!changes.isEmpty())
            Exec("UPDATE T_UTILISATEURS_UTI SET " + changes + " WHERE NUMERO = 12");
    }

    // Looks for `run` as consecutive texts, which ties a title to the value printed after it.
    static bool Contains(const QStringList& texts, const QStringList& run) {
        // The bound keeps the slice inside the list: with 5 texts and a run of 2, i stops at 3. A
        // run longer than the list never enters the loop and gives false.
        for (qsizetype i = 0; i + run.size() <= texts.size(); ++i)
            if (texts.mid(i, run.size()) == run)
                return true;
        return false;
    }
};

// The users are inserted as 7, 5, 6, 3, so the expected order 3, 5, 7 cannot come from insertion.
// User 6 has family 0 and drops out. FiltreStatut keeps its default, which lets statuses 1, 4 and
// 9 through.
TEST_F(UserReportTest, ListReportHoldsUsersWithoutDetailsOfTheFamilyInNumberOrder) {
    AddUser(7, "MAT7", 1, 2, 1, "Durand", QString::fromUtf8("Léa"));
    AddUser(5, "MAT5", 4, 2, 1, "", "", false);
    AddUser(6, "MAT6", 1, 0, 1, "Autre", "Famille");
    AddUser(3, "MAT3", 9, 2, 1, "Zola", "Emile");
    UserListSettings settings;
    settings.Tri = 0; // by name in the list, by number in the report
    settings.Critere = 1;
    settings.FiltreFamille = 2;
    const QStringList texts = ListTexts(settings, {1, -1});
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("Site : Siège"), "Utilisateurs",
                                  QString::fromUtf8("N°"), "Nom", QString::fromUtf8("Prénom"),
                                  "Matricule", "Famille", "Statut",
                                  // status 9 prints as unknown
                                  "3", "Zola", "Emile", "MAT3", "Cadres", "Inconnu",
                                  // no detail row: empty names
                                  "5", "", "", "MAT5", "Cadres", "Visiteur", "7", "Durand",
                                  QString::fromUtf8("Léa"), "MAT7", "Cadres",
                                  QString::fromUtf8("Autorisé"), kPrinted, "Page 1"}));
}

TEST_F(UserReportTest, ListReportOfANonAdministratorHoldsHisSectorsOnlyOnAsManyPagesAsNeeded) {
    // Odd numbers go to sector 2 and even ones to sector 1. Operator 2 with mask 2 should see the
    // odd users from 3 to 119, (119 - 3) / 2 + 1 = 59 of them.
    for (int n = 2; n <= 120; ++n)
        AddUser(n, QStringLiteral("MAT%1").arg(n), 1, 0, n % 2 ? 2 : 1, "Nom", "Prenom");
    UserListSettings settings;
    settings.Critere = 0;
    const ReportDocument document = UserReportPrinter::ListDocument(Db(), settings, {2, 2});
    const QList<ReportPage> pages = ReportLayout::Lay(document, kPrintedAt);
    ASSERT_EQ(pages.size(), 2); // 59 users of sector 2 on 5 mm lines
    // Page 1 begins with the site and the report title, so its column titles start at index 2.
    // Page 2 repeats the column titles but not those two texts, so there they start at index 0.
    EXPECT_EQ(pages[0].Texts().mid(2, 6), UserListReport::ColumnTitles);
    EXPECT_EQ(pages[1].Texts().mid(0, 6), UserListReport::ColumnTitles);
    EXPECT_EQ(pages[1].Texts().last(), "Page 2");
    QStringList expected;
    for (int n = 3; n <= 119; n += 2)
        expected << QStringLiteral("MAT%1").arg(n);
    // The match is case-sensitive, so the column title "Matricule" is not taken for a label.
    QStringList labels = ReportLayout::Texts(pages).filter(QRegularExpression("^MAT"));
    EXPECT_EQ(labels, expected);
}

TEST_F(UserReportTest, SheetPrintsEveryBandInOrder) {
    // The override replaces the standard schedule 105 with 100, the value just below the first
    // schedule. The crisis profile keeps 106 and still prints "Nuit", so both outcomes appear in
    // one sheet.
    AddFullUser("UTI_REST_HORAIRE = 100");
    const QStringList texts = SheetTexts(12);
    const QStringList expected{
        QString::fromUtf8("Utilisateur n° 12"), "Nom :", "Durand", QString::fromUtf8("Prénom :"),
        QString::fromUtf8("Léa"), "Matricule :", "MAT12", "Famille :", "Cadres",
        QString::fromUtf8("Date de validité :"), "02/01/2026",
        "Date d'expiration :", "04/03/2027 17:30:00", "Statut :", QString::fromUtf8("Accompagné"),
        "Accompagnateur :", "GUIDE4", "Secteurs :", "Secteur 1", "Atelier",
        QString::fromUtf8("Contrôle d'accès"), QString::fromUtf8("Mode d'accès :"),
        "2 identifiants", "Identifiants :", QString::fromUtf8("Numéro"), "Type", "Statut",
        QString::fromUtf8("Détail"), "1234", "Badge", "Actif", "999", "Autre",
        QString::fromUtf8("Bloqué"), "Parking", "****", "Code", "Actif",
        "Profil standard :", "Antipassback :", "Non",
        // a restriction of 100 is unknown and has no schedule line
        "Restrictions horaires :", "Inconnu",
        "Droits sur lecteurs :", "Groupe principal et additionnel", "Principal :", "GRL1",
        "Additionnel :", "GRL2", "Ascenseurs :", "Groupe d'ascenseurs", "Groupe :", "GRA1",
        "Profil de crise :", "Statut :", QString::fromUtf8("Autorisé"),
        "Restrictions horaires :", "Plage horaire", "Plage horaire :", "Nuit",
        "Droits sur lecteurs :", "Groupe principal et additionnel", "Principal :", "GRL3",
        "Additionnel :", "GRL4", "Ascenseurs :", "Groupe d'ascenseurs", "Groupe :", "GRA2",
        "Informations diverses", "Bureau :", "B12", "Poste :", "204", "Service :", "Achats",
        "Badge auto :", "Non", "Note :", "RAS"};
    ASSERT_FALSE(texts.isEmpty());
    // The sector names are those of the secteurs table, whatever the default label is.
    QStringList got = texts;
    // The text after this title is the name of sector 1, which SetUp does not insert. It is
    // replaced by the expected word, while "Atelier" for sector 2 stays under test.
    const qsizetype sectors = got.indexOf("Secteurs :");
    // Must stop the test on a missing title: indexOf gives -1 then, and the assignment below would
    // overwrite the first text.
    ASSERT_GE(sectors, 0);
    got[sectors + 1] = "Secteur 1";
    EXPECT_EQ(got, expected);
}

TEST_F(UserReportTest, SheetVariantsOfStatusIdentifiersAndCrisis) {
    // The row keeps ACCOMPAGNE = 4, BDG_DETAIL and the crisis groups. Their absence from the sheet
    // thus comes from the statuses, types and missing numbers, not from empty columns.
    AddFullUser("UTI_STATUT = 4, UTI_STATUT_CRISE = 0, UTI_REST_HORAIRE = 105, "
                "BDG_NUMERO2 = NULL, BDG_NUMERO3 = '', BDG_TYPE1 = 1");
    const QStringList texts = SheetTexts(12);
    EXPECT_TRUE(Contains(texts, {"Statut :", "Visiteur", "Secteurs :"}));
    EXPECT_FALSE(texts.contains("Accompagnateur :"));
    // One identifier, one line, no detail for a type other than "Autre".
    EXPECT_TRUE(Contains(
        texts, {QString::fromUtf8("Détail"), "1234", "Code PIN", "Actif", "Profil standard :"}));
    EXPECT_FALSE(texts.contains("Parking"));
    EXPECT_TRUE(
        Contains(texts, {"Restrictions horaires :", "Plage horaire", "Plage horaire :", "Jour"}));
    // A forbidden crisis profile prints no details.
    EXPECT_TRUE(
        Contains(texts, {"Profil de crise :", "Statut :", "Interdit", "Informations diverses"}));
    // The single occurrence belongs to the standard profile; a printed crisis detail block would
    // make it two.
    EXPECT_EQ(texts.count("Restrictions horaires :"), 1);
}

TEST_F(UserReportTest, SheetOfAUserOutsideANonAdministratorsSectorsIsEmpty) {
    AddFullUser();
    // User 12 has sector mask 3. Mask 4 shares no bit with it (3 & 4 = 0), so no row is read.
    EXPECT_TRUE(SheetTexts(12, {2, 4}).isEmpty());
    // An unknown number gives the same empty result, even for the administrator.
    EXPECT_TRUE(SheetTexts(99).isEmpty());
    // One shared sector is enough: 3 & 2 = 2, although the operator does not have sector 1.
    EXPECT_EQ(SheetTexts(12, {2, 2}).first(), QString::fromUtf8("Utilisateur n° 12"));
    const ReportDocument none = UserReportPrinter::SheetDocument(Db(), 12, {2, 4});
    // A document without a user still lays out as one page, which carries no texts.
    EXPECT_EQ(ReportLayout::Lay(none, kPrintedAt).size(), 1);
}

TEST_F(UserReportTest, BothReportsAreWrittenAsPdf) {
    AddFullUser();
    // Removes its files when it goes out of scope, so the PDFs do not outlive the test.
    QTemporaryDir dir;
    const ReportDocument list = UserReportPrinter::ListDocument(Db(), UserListSettings(), {1, -1});
    const ReportDocument sheet = UserReportPrinter::SheetDocument(Db(), 12, {1, -1});
    // The pairs hold pointers, so neither document is copied and the sheet can be recognised
    // further down by its address.
    for (const auto& [document, name] : {std::pair{&list, "list.pdf"}, {&sheet, "sheet.pdf"}}) {
        const QString path = dir.filePath(name);
        // Stops at the first file that cannot be written, since the checks after it need its
        // content.
        ASSERT_TRUE(ReportPainter::WritePdf(*document, path, kPrintedAt)) << name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        EXPECT_TRUE(pdf.startsWith("%PDF")) << name;
        // The photo went in as a picture.
        if (document == &sheet)
            EXPECT_TRUE(pdf.contains("/Subtype /Image"));
    }
}

TEST_F(UserReportTest, AFailedReadThrowsWithTheCursorRestored) {
    // A default-constructed QSqlDatabase has no valid driver, so the first read on it fails.
    QSqlDatabase closed;
    UserReportPrinter printer;
    int shown = 0;
    // Stands in for the preview and counts its calls. The count stays 0 because the failed read
    // throws before a document exists to show.
    printer.Show = [&shown](const ReportDocument&, bool, QWidget*) { ++shown; };
    EXPECT_THROW(printer.PrintList(closed, UserListSettings(), {1, -1}, false, nullptr),
                 TessalineError);
    EXPECT_THROW(printer.PrintSheet(closed, 1, {1, -1}, false, nullptr), TessalineError);
    EXPECT_EQ(shown, 0);
    // Checked after both throws: an override cursor left on the application's stack by either
    // print would still be there.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace tess::test
