// The import record as a value, error texts, the date reading and the type and status numbers.
#include "common/texts/TextLanguage.h"
#include "tests/support/TypedDateCases.h"
#include "workstation/import/IdentifierNumberSet.h"
#include "workstation/import/ImportDate.h"
#include "workstation/import/InfosImportUtilisateur.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

using Record = InfosImportUtilisateur;

// A new record already holds an entry for each of its 20 values, which is what lets the other
// tests call Fields.at() without looking first. ColumnNames has one entry fewer, so looking up a
// name for any value of the enum without a check would fail for one of them.
TEST(ImportRecordTest, NewRecordIsEmptyWithColumnNames) {
    const Record record;
    EXPECT_EQ(record.Fields.size(), 20u);
    EXPECT_TRUE(record.IsEmpty());
    for (const auto& [field, value] : record.Fields) {
        EXPECT_TRUE(value.first.isEmpty());
        EXPECT_EQ(value.second, Record::NoError);
    }
    EXPECT_EQ(record.ColumnNames.size(), 19u);
    EXPECT_EQ(record.ColumnNames.at(Record::IFU_LIBRE3), "IFU_LIBRE3");
    EXPECT_EQ(record.ColumnNames.at(Record::BDG_STATUT3), "BDG_STATUT3");
    EXPECT_EQ(record.ExistingUser, 0);
    EXPECT_FALSE(record.Imported);
}

// The text is kept as given, outer blanks included, and storing it resets the field's error to
// NoError. An empty text in NoField leaves the record empty, while a text there counts like one in
// any other field.
TEST(ImportRecordTest, SetFieldValueStoresExactlyAndClearsTheError) {
    Record record;
    record.SetFieldValue(Record::NoField, "");
    EXPECT_TRUE(record.IsEmpty());
    // The error is written straight into the map, without a validation, so that the SetFieldValue
    // below has something to clear.
    record.Fields[Record::IFU_NOM].second = Record::LongerThan32;
    record.SetFieldValue(Record::IFU_NOM, "  Dupont ");
    EXPECT_EQ(record.FieldValue(Record::IFU_NOM), "  Dupont ");
    EXPECT_EQ(record.Fields.at(Record::IFU_NOM).second, Record::NoError);
    EXPECT_FALSE(record.IsEmpty());

    // A second record is needed because the first one already stopped being empty with its
    // IFU_NOM.
    Record other;
    other.SetFieldValue(Record::NoField, "x");
    EXPECT_FALSE(other.IsEmpty());
}

// Changes made to the copy must not show in the original. KeyFields matters most here: a QList
// shares its data between copies until one of them is changed, so the append has to detach it
// first.
TEST(ImportRecordTest, CopyIsIndependent) {
    Record original;
    original.SetFieldValue(Record::UTI_LIBELLE, "A");
    original.KeyFields << Record::UTI_LIBELLE;
    Record copy = original;
    copy.SetFieldValue(Record::UTI_LIBELLE, "B");
    copy.KeyFields << Record::IFU_NOM;
    copy.ExistingUser = 5;
    copy.Imported = true;
    EXPECT_EQ(original.FieldValue(Record::UTI_LIBELLE), "A");
    EXPECT_EQ(original.KeyFields, QList<Record::Champs>{Record::UTI_LIBELLE});
    EXPECT_EQ(original.ExistingUser, 0);
    EXPECT_FALSE(original.Imported);
}

// The texts are expected in French, so this test relies on the language offset being the French
// one when it starts; tests that change it have to put it back.
TEST(ImportRecordTest, ErrorTexts) {
    EXPECT_EQ(ImportErrorText(Record::LongerThan32), "La donnée fait plus de 32 caractères.");
    EXPECT_EQ(ImportErrorText(Record::NotAnInteger), "La donnée n'est pas un entier.");
    EXPECT_EQ(ImportErrorText(Record::TypeNotImportable),
              "Cette valeur n'est pas dans le domaine des possibilités pour cette donnée.");
    EXPECT_EQ(ImportErrorText(Record::StatusUnknown), ImportErrorText(Record::TypeNotImportable));
    EXPECT_EQ(ImportErrorText(Record::NoError), "Pas d'erreur.");
    EXPECT_EQ(ImportErrorText(Record::UnknownError), "Erreur inconnue.");
    EXPECT_EQ(ImportErrorText(Record::NumberExists), "Le badge est déja existant.");
    EXPECT_EQ(ImportErrorText(Record::NoMeaning), "");
    // Numbers cast to the enum without being named errors give an empty text, not a read outside
    // the texts.
    EXPECT_EQ(ImportErrorText(Record::Erreurs(17)), "");
    EXPECT_EQ(ImportErrorText(Record::Erreurs(-1)), "");
}

// The match is on the whole text and its case: "Code" does not pass for "Code PIN", nor "badge"
// for "Badge". A text outside the list gives -1, which callers must tell apart from 0, a real type
// and a real status.
TEST(ImportRecordTest, TypeAndStatusNumbers) {
    EXPECT_EQ(BadgeTypeFromText("Badge"), 0);
    EXPECT_EQ(BadgeTypeFromText("Code PIN"), 1);
    EXPECT_EQ(BadgeTypeFromText("Autre"), 2);
    EXPECT_EQ(BadgeTypeFromText("Code"), -1);
    EXPECT_EQ(BadgeTypeFromText("badge"), -1);
    EXPECT_EQ(BadgeStatusFromText("Actif"), 0);
    EXPECT_EQ(BadgeStatusFromText("Volé"), 3);
    EXPECT_EQ(BadgeStatusFromText("Hors d'usage"), 4);
    EXPECT_EQ(BadgeStatusFromText("actif"), -1);
}

// One call of a default method with the nine identifier cells around it. Both lists need nine
// entries, three for each identifier: index 5, for example, is the status of identifier 2.
struct DefaultCase {
    const char* name;
    bool type; // ApplyDefaultBadgeType, else ApplyDefaultBadgeStatus
    // Position in the list of types or statuses, from 0: type 1 fills in "Code PIN", status 4
    // "Hors d'usage".
    int index;
    // type, number, status of identifiers 1 to 3 before and after
    QStringList before;
    QStringList after;
};

// GoogleTest finds this by the namespace of its argument, so it has to stay beside DefaultCase; a
// failure then prints the case name, not raw bytes.
void PrintTo(const DefaultCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportDefaultTest : public ::testing::TestWithParam<DefaultCase> {};

// An identifier counts as present when one of its cells has text. In TypeByNumber, identifier 2
// has only the number "12" and gets "Badge", identifier 3 keeps its "Autre", and identifier 1,
// wholly empty, stays empty. Adding BDG_TYPE1 + i needs the nine enum values to stay consecutive
// and in this order.
TEST_P(ImportDefaultTest, FillsOnlyPresentIdentifiersWithoutText) {
    const DefaultCase& c = GetParam();
    Record record;
    for (int i = 0; i < 9; ++i)
        record.SetFieldValue(Record::Champs(Record::BDG_TYPE1 + i), c.before.at(i));
    // Planted after the loop, since SetFieldValue would clear it.
    record.Fields[Record::BDG_TYPE2].second = Record::TypeMissing;
    if (c.type)
        record.ApplyDefaultBadgeType(c.index);
    else
        record.ApplyDefaultBadgeStatus(c.index);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(record.FieldValue(Record::Champs(Record::BDG_TYPE1 + i)), c.after.at(i)) << i;
    // The error is validation's to set again.
    EXPECT_EQ(record.Fields.at(Record::BDG_TYPE2).second, Record::TypeMissing);
}

// StatusKept shows the three outcomes at once: "Perdu" stays, the number "6" without a status gets
// "Actif", and the empty third identifier is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportDefaultTest,
    ::testing::Values(DefaultCase{"TypeByNumber",
                                  true,
                                  0,
                                  {"", "", "", "", "12", "", "Autre", "7", ""},
                                  {"", "", "", "Badge", "12", "", "Autre", "7", ""}},
                      DefaultCase{"TypeByStatus",
                                  true,
                                  1,
                                  {"", "", "Actif", "", "", "", "", "", ""},
                                  {"Code PIN", "", "Actif", "", "", "", "", "", ""}},
                      DefaultCase{"StatusByType",
                                  false,
                                  4,
                                  {"Badge", "", "", "", "", "", "", "", ""},
                                  {"Badge", "", "Hors d'usage", "", "", "", "", "", ""}},
                      DefaultCase{"StatusKept",
                                  false,
                                  0,
                                  {"", "5", "Perdu", "", "6", "", "", "", ""},
                                  {"", "5", "Perdu", "", "6", "Actif", "", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// The dates typed into the date fields, read from an import file: one that does not exist is
// refused with the date error in the workstation's language (the record is not written), never
// read as the nearest day; the writer reads no date from it either, so the column is left as it
// was. One that exists is read as written.
TEST(ImportRecordTest, ADateThatDoesNotExistIsRefusedInEitherLanguageNeverMadeTheNearest) {
    // The language is shared by the whole process, so the destructor restores it even if the test
    // leaves early; otherwise later tests would compare French texts with Spanish ones.
    struct BackToFrench {
        ~BackToFrench() { TextLanguage::SetOffset(TextLanguage::FrenchOffset); }
    } backToFrench;
    for (const int offset : {TextLanguage::FrenchOffset, TextLanguage::SpanishOffset}) {
        TextLanguage::SetOffset(offset);
        const QString told = offset == TextLanguage::SpanishOffset
                                 ? QStringLiteral("Formato de fecha incorrecto")
                                 : QStringLiteral("Format de date incorrect");
        for (const TypedDateCase& c : TypedDates) {
            // The first and last dates are a date field's own; a file's dates have the calendar.
            if (c.typed == Typed::OutOfRange)
                continue;
            SCOPED_TRACE(testing::Message() << c.name << ' ' << offset);
            const bool exists = c.typed == Typed::Taken;
            // Day and month are padded to two digits, as in "05/03/2021".
            const QString text = QStringLiteral("%1/%2/%3")
                                     .arg(c.day, 2, 10, QLatin1Char('0'))
                                     .arg(c.month, 2, 10, QLatin1Char('0'))
                                     .arg(c.year);
            Record record;
            record.SetFieldValue(Record::DATE_EXPIRE, text);
            // The set is never loaded: a date field gets its error without needing the site's
            // numbers.
            IdentifierNumberSet numbers;
            EXPECT_EQ(record.FieldError(Record::DATE_EXPIRE, numbers),
                      exists ? Record::NoError : Record::NotADate);
            EXPECT_EQ(record.FieldErrorText(Record::DATE_EXPIRE, "Date d'expiration"),
                      exists ? ImportErrorText(Record::NoError) : told);
            // The completion works on its own copy, so text stays as typed. A date without a time
            // takes the one passed, here 23:59:59, and a refused date gives a null QDateTime.
            QString completed = text;
            const QDateTime written = CompleteImportDate(completed, "23:59:59");
            EXPECT_EQ(written, exists ? QDateTime(QDate(c.year, c.month, c.day), QTime(23, 59, 59))
                                      : QDateTime());
        }
    }
}

// The expected value is compared only when read is true, so refused cases leave it null.
struct DateCase {
    const char* text;
    bool read;
    QDateTime expected;
};

// The quotes make leading and trailing blanks visible in a failure.
void PrintTo(const DateCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ImportDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(ImportDateTest, Reads) {
    const DateCase& c = GetParam();
    QDateTime result;
    EXPECT_EQ(ReadImportDate(c.text, result), c.read);
    if (c.read)
        EXPECT_EQ(result, c.expected);
}

// The year takes exactly four digits, so "15/03/202100:01:00" reads as 15 March 2021 at 00:01 even
// without a blank, and "15/03/21" is refused. Seconds may be left out, but an hour alone or a
// trailing colon is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportDateTest,
    ::testing::Values(
        DateCase{"15/03/2021", true, QDateTime(QDate(2021, 3, 15), QTime(0, 0))},
        DateCase{"1/3/2021", true, QDateTime(QDate(2021, 3, 1), QTime(0, 0))},
        DateCase{" 15 / 03 / 2021 ", true, QDateTime(QDate(2021, 3, 15), QTime(0, 0))},
        DateCase{"15/03/202100:01:00", true, QDateTime(QDate(2021, 3, 15), QTime(0, 1))},
        DateCase{"31/12/2021 23:59:59", true, QDateTime(QDate(2021, 12, 31), QTime(23, 59, 59))},
        DateCase{"15/03/2021 08:30", true, QDateTime(QDate(2021, 3, 15), QTime(8, 30))},
        DateCase{"29/02/2020", true, QDateTime(QDate(2020, 2, 29), QTime(0, 0))},
        DateCase{"31/02/2020", false, {}}, DateCase{"29/02/2021", false, {}},
        DateCase{"15/13/2021", false, {}}, DateCase{"15/03/21", false, {}},
        DateCase{"15-03-2021", false, {}}, DateCase{"15/03/2021 24:00", false, {}},
        DateCase{"15/03/2021 10:60", false, {}}, DateCase{"15/03/2021 10", false, {}},
        DateCase{"15/03/2021 10:00:", false, {}}, DateCase{"15/03/2021 x", false, {}},
        DateCase{"", false, {}}, DateCase{"demain", false, {}}));

} // namespace
} // namespace tess::test
