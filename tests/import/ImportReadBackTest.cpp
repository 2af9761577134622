// What an operator meets reading files back: the suite's own user export imported whole
// whatever its line ends, a file without a user line, a preview that gives the run's verdict on
// every row, and a value outside a list named with the values accepted, in either language.
#include "common/firebird/QueryRows.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextLanguage.h"
#include "tests/import/ImportWizardFixture.h"
#include "workstation/import/IdentifierNumberSet.h"
#include "workstation/import/ImportPreviewModel.h"
#include "workstation/import/ImportRefusal.h"
#include "workstation/users/UserExportLines.h"
#include "workstation/users/UserExportQuery.h"

#include <QBrush>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>

namespace tess::test {
namespace {

using Record = InfosImportUtilisateur;

class ImportReadBackTest : public ImportWizardFixture {
protected:
    ImportPreviewModel& Preview() { return *W().PreviewModel; }
    QColor Background(int row, int column) {
        return Preview()
            .data(Preview().index(row, column), Qt::BackgroundRole)
            .value<QBrush>()
            .color();
    }
    // The file lines of the rows the preview shows red across, in row order.
    QList<int> RedRows() {
        QList<int> lines;
        for (int r = 0; r < Preview().rowCount(); ++r) {
            bool red = true;
            for (int c = 0; c < Preview().columnCount(); ++c)
                red = red && Background(r, c) == ImportPreviewModel::InvalidColour;
            if (red)
                lines << Preview().headerData(r, Qt::Vertical).toInt();
        }
        return lines;
    }
    // The site's users as "Exporter" writes them, every column checked; `rows` the user lines.
    void ExportUsers(QByteArray& file, int& rows) {
        QList<UserExportRow> users;
        ASSERT_EQ(UserExportQuery::Read(Site().IBDatabase1(), {1, -1}, users), 0);
        UserExportIdentifiers identifiers;
        ASSERT_EQ(UserExportQuery::ReadIdentifiers(Site().IBDatabase1(), identifiers), 0);
        QStringList captions;
        ASSERT_EQ(UserExportQuery::ReadFreeFieldCaptions(Site().IBDatabase1(), captions), 0);
        const QList<bool> all(UserExportLines::ColumnCount, true);
        file = UserExportLines::HeaderLine(UserExportLines::Titles(captions), all);
        for (const UserExportRow& row : users)
            file += UserExportLines::UserLine(row, identifiers, all);
        rows = int(users.size());
    }
    // The users' label, surname, first name, second free field and first badge number, by
    // label: user 1 and the copy of user 1 an import makes left out.
    QStringList Users() {
        QStringList users;
        QSqlQuery query(Db().Connection());
        query.prepare("SELECT u.UTI_LIBELLE, i.IFU_NOM, i.IFU_PRENOM, i.IFU_LIBRE2, "
                      "b.BDG_NUMERO FROM T_UTILISATEURS_UTI u "
                      "LEFT JOIN T_INFOS_UTILISATEURS_IFU i ON i.UTI_ID = u.NUMERO "
                      "LEFT JOIN T_BADGES_BDG b ON b.UTI_ID = u.NUMERO "
                      "WHERE u.NUMERO > 1 AND u.UTI_LIBELLE IS DISTINCT FROM "
                      "(SELECT UTI_LIBELLE FROM T_UTILISATEURS_UTI WHERE NUMERO = 1) "
                      "ORDER BY u.UTI_LIBELLE");
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        EXPECT_TRUE(QueryRows::Read(query, [&] {
            QStringList fields;
            for (int i = 0; i < 5; ++i)
                fields << query.value(i).toString();
            users << fields.join(QLatin1Char('|'));
        })) << QueryRows::Error(query).toStdString();
        return users;
    }
};

// The export writes every line ended by a carriage return alone; the same file with line feeds
// or both reads back the same. Each gives its users back, accents included, with the preset
// mapping the export's columns.
TEST_F(ImportReadBackTest, AUserExportReadsBackWholeWhateverItsLineEnds) {
    Exec("DELETE FROM T_BADGES_BDG");
    const struct {
        int number;
        const char* label;
        const char* surname;
        const char* firstName;
        const char* service;
        const char* badge;
    } users[] = {
        {2, "M2", "Dupont", "Jean", "Compta", "71002"},
        {3, "M3", "Durand", "Zoé", "Atelier", "71003"},
        {4, "M4", "Lefèvre", "Léa", "Accueil", "71004"},
        // No identifier: the export writes "Badge" and "Actif" for its empty slot.
        {5, "M5", "Petit", "Luc", "Accueil", ""},
    };
    for (const auto& u : users) {
        const QString badge = QString::fromLatin1(u.badge);
        if (!badge.isEmpty())
            Exec("INSERT INTO T_BADGES_BDG (BDG_NUMERO, BDG_TYPE, BDG_STATUT, BDG_SOCIETES, "
                 "UTI_ID) VALUES (?, 0, 0, 1, ?)",
                 {badge, u.number});
        Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE, BDG_NUMERO1, "
             "BDG_TYPE1, BDG_STATUT1) VALUES (?, ?, 1, ?, 0, 0)",
             {u.number, QString::fromLatin1(u.label),
              badge.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(badge)});
        Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM, IFU_LIBRE2) "
             "VALUES (?, ?, ?, ?)",
             {u.number, QString::fromUtf8(u.surname), QString::fromUtf8(u.firstName),
              QString::fromLatin1(u.service)});
    }
    const QStringList exported = Users();
    ASSERT_EQ(exported.size(), 4);

    // The file as "Exporter" writes it, every column checked.
    QByteArray file;
    int rows = 0;
    ExportUsers(file, rows);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(file.contains('\n'));
    ASSERT_EQ(file.count('\r'), 1 + rows);

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"CR alone, as exported", file},
        {"LF", QByteArray(file).replace('\r', '\n')},
        {"CR LF", QByteArray(file).replace("\r", "\r\n")},
        // A CR LF file converted again: no CR left in the last cell of a line.
        {"CR CR LF", QByteArray(file).replace("\r", "\r\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM T_BADGES_BDG");
        Exec("DELETE FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID > 1");
        Exec("DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO > 1");
        wizard_ = std::make_unique<Wizard>(nullptr, Site(), sink_);
        sink_.Clear();
        W().show();
        OpenMapping(c.bytes, Wizard::Tab);
        // The header line is shown and maps the export's columns by itself.
        EXPECT_EQ(W().AssociationCell(3, 0), "Nom");
        EXPECT_EQ(W().AssociationCell(2, 1), "Matricule");
        EXPECT_EQ(W().AssociationCell(3, 1), "Nom");
        EXPECT_EQ(W().AssociationCell(20, 1), "Service");
        W().CheckBoxEntete->setChecked(true);
        W().btnSuivantClick();
        ASSERT_EQ(W().ActivePageIndex(), Wizard::tsImportation);
        EXPECT_EQ(ColumnTitles().value(1), "Matricule");
        EXPECT_EQ(ColumnTitles().value(2), "Nom");
        EXPECT_EQ(ColumnTitles().value(3), "Prénom");
        EXPECT_EQ(ColumnTitles().value(11), "Numéro Badge 1");
        EXPECT_EQ(ColumnTitles().value(19), "Service");
        // User 1 and the four users, each written: user 1 comes back as a new user, as every
        // line of a file does.
        ASSERT_EQ(W().ImportRecords.size(), 5);
        EXPECT_FALSE(W().HasInvalidRows);
        ASSERT_TRUE(W().ButtonImport->isEnabled());
        W().ButtonImport->click();
        ASSERT_EQ(sink_.Texts().size(), 1);
        EXPECT_EQ(sink_.Texts().first(), "5" + MessageTable::Infos(79));
        EXPECT_EQ(Users(), exported);
    }
}

// The validity and expiry dates of a user export, imported with their columns chosen, come back
// with the times the file gives: a time of minutes, one of seconds, the day's first and last
// minute. A time of whole hours alone comes back a second later, the import's one rule on a
// time holding "00:00" (the README says so).
TEST_F(ImportReadBackTest, TheDatesOfAUserExportReadBackWithTheirTimes) {
    Exec("DELETE FROM T_BADGES_BDG");
    const auto at = [](const char* text) {
        return QDateTime::fromString(QString::fromLatin1(text),
                                     QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    };
    const struct {
        int number;
        const char* label;
        const char* validFrom; // nullptr: none
        const char* expiry;
        const char* validFromRead;
        const char* expiryRead;
    } users[] = {
        {2, "M2", "15/03/2027 08:30:00", "31/12/2027 17:45:12", "15/03/2027 08:30:00",
         "31/12/2027 17:45:12"},
        {3, "M3", "15/03/2027 00:01:00", "31/12/2027 23:59:59", "15/03/2027 00:01:00",
         "31/12/2027 23:59:59"},
        {4, "M4", "15/03/2027 08:00:00", "31/12/2027 10:00:00", "15/03/2027 08:00:01",
         "31/12/2027 10:00:01"},
        {5, "M5", nullptr, nullptr, nullptr, nullptr},
    };
    const QVariant none(QMetaType::fromType<QDateTime>());
    for (const auto& u : users) {
        Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE, DATE_VALIDE, "
             "DATE_EXPIRE) VALUES (?, ?, 1, ?, ?)",
             {u.number, QString::fromLatin1(u.label),
              u.validFrom ? QVariant(at(u.validFrom)) : none,
              u.expiry ? QVariant(at(u.expiry)) : none});
        Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM) VALUES (?, ?)",
             {u.number, QString::fromLatin1(u.label)});
    }
    QByteArray file;
    int rows = 0;
    ExportUsers(file, rows);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(file.contains("15/03/2027 08:30:00"));

    Exec("DELETE FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID > 1");
    Exec("DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO > 1");
    sink_.Clear();
    OpenMapping(file, Wizard::Tab);
    // The export's "Date de début" and "Date de fin", columns 7 and 8 (rows from 1).
    Choose(8, "Date de Validation");
    Choose(9, "Date d'expiration");
    W().CheckBoxEntete->setChecked(true);
    W().btnSuivantClick();
    ASSERT_EQ(W().ActivePageIndex(), Wizard::tsImportation);
    EXPECT_EQ(ColumnTitles().value(7), "Date de Validation");
    EXPECT_EQ(ColumnTitles().value(8), "Date d'expiration");
    ASSERT_TRUE(W().ButtonImport->isEnabled());
    W().ButtonImport->click();
    ASSERT_EQ(sink_.Texts().size(), 1);
    EXPECT_EQ(sink_.Texts().first(), "5" + MessageTable::Infos(79));
    for (const auto& u : users) {
        SCOPED_TRACE(u.label);
        const QString label = QString::fromLatin1(u.label);
        const QVariant from = Scalar("SELECT DATE_VALIDE FROM T_UTILISATEURS_UTI WHERE "
                                     "UTI_LIBELLE = ?",
                                     {label});
        const QVariant to = Scalar("SELECT DATE_EXPIRE FROM T_UTILISATEURS_UTI WHERE "
                                   "UTI_LIBELLE = ?",
                                   {label});
        if (!u.validFromRead) {
            EXPECT_TRUE(from.isNull());
            EXPECT_TRUE(to.isNull());
            continue;
        }
        EXPECT_EQ(from.toDateTime(), at(u.validFromRead));
        EXPECT_EQ(to.toDateTime(), at(u.expiryRead));
    }
}

// Nothing to import: said at once, and "Importer" stays disabled until a file gives users.
TEST_F(ImportReadBackTest, AFileWithoutAUserLineSaysSoAndLeavesImporterDisabled) {
    W().show();
    OpenMapping("Nom;Prénom\r");
    W().CheckBoxEntete->setChecked(true);
    W().btnSuivantClick();
    ASSERT_EQ(W().ActivePageIndex(), Wizard::tsImportation);
    EXPECT_TRUE(W().ImportRecords.isEmpty());
    EXPECT_EQ(sink_.Texts(), QStringList({Wizard::NoUserLineText}));
    EXPECT_FALSE(W().ButtonImport->isEnabled());
    // Neither the ignore box nor a click on the button runs an import of nothing.
    W().CheckBoxIgnoreErrors->click();
    EXPECT_FALSE(W().ButtonImport->isEnabled());
    W().ButtonImportClick();
    EXPECT_EQ(sink_.Texts().size(), 1);
    EXPECT_EQ(W().ActivePageIndex(), Wizard::tsImportation);

    // The same file without its header box gives one user: the button is back.
    sink_.Clear();
    W().btnPrecedentClick();
    W().CheckBoxEntete->setChecked(false);
    W().btnSuivantClick();
    EXPECT_EQ(W().ImportRecords.size(), 1);
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_TRUE(W().ButtonImport->isEnabled());
}

// A file without type and status columns: the rows the preview paints red across are the lines
// the run leaves out, and the others are the users it writes.
TEST_F(ImportReadBackTest, PreviewAndRunAgreeOnAFileWithoutTypeAndStatusColumns) {
    W().show();
    OpenMapping("Nom;Prénom;Badge\n"
                "Dupont;Jean;1001\n"
                "Durand;Zoé;\n"
                "Martin;Léa;1003\n"
                "Petit;Luc;\n");
    EXPECT_EQ(W().AssociationCell(1, 0), "Nom");
    W().CheckBoxEntete->setChecked(true);
    W().btnSuivantClick();
    ASSERT_EQ(W().ActivePageIndex(), Wizard::tsImportation);
    // "Nom" as written, "Prénom" and "Badge" by the preset: no type or status column.
    EXPECT_EQ(ColumnTitles(),
              (QMap<int, QString>{{0, "Nom"}, {1, "Prénom"}, {2, "Numéro Badge 1"}}));
    ASSERT_EQ(Preview().rowCount(), 4);
    const QList<int> red = RedRows();
    EXPECT_EQ(red, QList<int>({2, 4}));
    // The other rows are green across.
    for (const int r : {1, 3})
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Background(r, c), ImportPreviewModel::ValidColour) << r << " " << c;

    W().CheckBoxIgnoreErrors->click();
    ASSERT_TRUE(W().ButtonImport->isEnabled());
    W().ButtonImport->click();
    ASSERT_EQ(sink_.Texts().size(), 1);
    const QString report = sink_.Texts().first();
    EXPECT_TRUE(report.startsWith("2" + MessageTable::Infos(79))) << report.toStdString();
    EXPECT_TRUE(report.contains("\nLignes 2, 4 : Type Badge 1 : ")) << report.toStdString();
    EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 3);
}

// A type or status outside its list names the values accepted, in the language the records
// are read in: the French export's "Badge" and "Actif" read by a Spanish workstation.
TEST_F(ImportReadBackTest, AValueOutsideItsListNamesTheAcceptedValues) {
    struct BackToFrench {
        ~BackToFrench() { TextLanguage::SetOffset(0); }
    } backToFrench;
    const struct {
        const char* code;
        const char* type;
        const char* status;
        const char* accepted;
    } languages[] = {
        {"FR", "Carte", "Actif", "Valeurs acceptées : Badge, Code PIN, Autre."},
        {"ESP", "Badge", "Actif", "Valores aceptados : "},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        TextLanguage::SetCode(QString::fromLatin1(language.code));
        Record record;
        record.SetFieldValue(Record::IFU_NOM, "Dupont");
        record.SetFieldValue(Record::BDG_TYPE1, QString::fromUtf8(language.type));
        record.SetFieldValue(Record::BDG_STATUT1, QString::fromUtf8(language.status));
        record.SetFieldValue(Record::BDG_NUMERO1, "1001");
        IdentifierNumberSet numbers;
        numbers.Load(Site());
        const QString reason = ImportRefusal::Judge(record, numbers, {});
        ASSERT_FALSE(reason.isEmpty());
        const QString typeText = record.FieldErrorText(Record::BDG_TYPE1, "Type");
        EXPECT_TRUE(typeText.startsWith(MessageTable::Infos(85) + " ")) << typeText.toStdString();
        EXPECT_TRUE(typeText.contains(QString::fromUtf8(language.accepted)))
            << typeText.toStdString();
        EXPECT_TRUE(typeText.endsWith(ImportableTypeTexts().join(", ") + "."))
            << typeText.toStdString();
        EXPECT_TRUE(reason.contains(typeText)) << reason.toStdString();
    }
    // In Spanish the French status is refused too, naming the Spanish ones.
    TextLanguage::SetCode(QStringLiteral("ESP"));
    Record record;
    record.SetFieldValue(Record::BDG_TYPE1, MessageTable::Textes(70));
    record.SetFieldValue(Record::BDG_STATUT1, "Bloqué");
    record.SetFieldValue(Record::BDG_NUMERO1, "1001");
    IdentifierNumberSet numbers;
    numbers.Load(Site());
    record.Validate(numbers);
    EXPECT_EQ(record.Fields.at(Record::BDG_STATUT1).second, Record::StatusUnknown);
    EXPECT_TRUE(record.FieldErrorText(Record::BDG_STATUT1, "Estado")
                    .endsWith(StatusTexts().join(", ") + "."));
    EXPECT_NE(StatusTexts().first(), "Actif");
}

} // namespace
} // namespace tess::test
