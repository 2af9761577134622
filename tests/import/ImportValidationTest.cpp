// Validation of import records against a real site database, and the two existence tests.
#include "tests/sitedb/OpenSiteFixture.h"
#include "workstation/import/IdentifierNumberSet.h"
#include "workstation/import/InfosImportUtilisateur.h"
#include "workstation/import/SiteIdentifierNumberCheck.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

using Record = InfosImportUtilisateur;

// Numbers of the site: held by user 1, free, and one of the full 16 characters.
constexpr const char* HeldNumber = "1234";
// Held by no user, but still present in the site: an import is refused this number with
// NumberExists just as it is HeldNumber.
constexpr const char* FreeNumber = "5678";
// Sixteen characters is the longest number accepted, so one blank added makes it too long as well
// as existing; a case below uses this to show which error wins.
constexpr const char* LongNumber = "1234567890123456";

// The texts go into a new record, and errors lists the fields expected to fail. An empty errors
// list also means that IsValid must return true.
struct ValidationCase {
    const char* name;
    std::vector<std::pair<Record::Champs, QString>> texts;
    // Every field not named here expects no error.
    std::vector<std::pair<Record::Champs, Record::Erreurs>> errors;
};

void PrintTo(const ValidationCase& c, std::ostream* os) {
    *os << c.name;
}

// The two ways to ask whether a number exists: Site asks the open site at each check, Set answers
// from numbers loaded beforehand. Both must give the same errors.
enum class CheckKind { Site, Set };

void PrintTo(CheckKind kind, std::ostream* os) {
    *os << (kind == CheckKind::Set ? "Set" : "Site");
}

// WithParamInterface is used and not TestWithParam, because OpenSiteFixture already brings in
// testing::Test and a second copy of that base would be ambiguous.
class ImportValidationTest
    : public OpenSiteFixture,
      public ::testing::WithParamInterface<std::tuple<ValidationCase, CheckKind>> {
protected:
    // The base class goes first, as the inserts need its open site. A failed insert is fatal here
    // and keeps the test body from running on incomplete data.
    void SetUp() override {
        OpenSiteFixture::SetUp();
        ASSERT_TRUE(Site().InsertUserIdentifier(HeldNumber, 0, 0, 1, 1));
        ASSERT_TRUE(Site().InsertIdentifier(FreeNumber, 1, 1));
        ASSERT_TRUE(Site().InsertIdentifier(LongNumber, 0, 1));
    }
};

// Each field is compared, not just those the case names, so an error that spills over to a
// neighbouring field is caught too.
TEST_P(ImportValidationTest, GivesEachFieldItsError) {
    const auto& [c, kind] = GetParam();
    Record record;
    for (const auto& [field, text] : c.texts)
        record.SetFieldValue(field, text);
    SiteIdentifierNumberCheck site(Site());
    IdentifierNumberSet set;
    // An unloaded set answers number checks with UnknownError, so a failed load has to stop the
    // test here.
    if (kind == CheckKind::Set)
        ASSERT_TRUE(set.Load(Site()));
    // The cast gives both branches of the conditional a common type; two different derived classes
    // would not compile.
    IdentifierNumberCheck& numbers =
        kind == CheckKind::Set ? static_cast<IdentifierNumberCheck&>(set) : site;

    // Twice: a second validation gives the same errors.
    for (int run = 0; run < 2; ++run) {
        record.Validate(numbers);
        for (int f = 0; f < Record::FieldCount; ++f) {
            Record::Erreurs expected = Record::NoError;
            for (const auto& [field, error] : c.errors)
                if (field == f)
                    expected = error;
            EXPECT_EQ(record.Fields.at(Record::Champs(f)).second, expected) << "field " << f;
        }
    }
    // Validation judges the texts without tidying them: "42 " still has its blank afterwards.
    for (const auto& [field, text] : c.texts)
        EXPECT_EQ(record.FieldValue(field), text);
    // A record is valid exactly when the case expects no error at all.
    EXPECT_EQ(record.IsValid(numbers), c.errors.empty());
    // Asking for one field alone must give the same error as the full pass, including errors that
    // depend on another field, such as DatesOutOfOrder.
    for (const auto& [field, error] : c.errors)
        EXPECT_EQ(record.FieldError(field, numbers), error);
}

// Each pair is a text of exactly the limit and one a character longer. They must stay above Cases:
// globals of one source file are initialised from top to bottom, and the table copies these
// strings.
const QString S16(16, 'a'), S17(17, 'a'), S32(32, 'b'), S33(33, 'b'), S64(64, 'c'), S65(65, 'c');

// Where several rules apply to a number, the cases fix their order. Existence comes first:
// LongNumber plus a blank is 17 characters and not all digits, yet gives NumberExists. Then come
// the digits: "1234567890123456x" is NotAnInteger, and only 17 plain digits give LongerThan16.
// Missing parts are reported beside the number's own error, so FreeNumber alone gives three
// errors. Dates are compared only if both can be read, and equal ones pass. When a record repeats
// a number, the later field gets the error.
const ValidationCase Cases[] = {
    {"NewRecord", {}, {}},
    {"Lengths",
     {{Record::UTI_LIBELLE, S16},
      {Record::IFU_NOM, S32},
      {Record::IFU_PRENOM, S32},
      {Record::IFU_LIBRE1, S64},
      {Record::IFU_LIBRE5, S64}},
     {}},
    {"TooLong",
     {{Record::UTI_LIBELLE, S17},
      {Record::IFU_NOM, S33},
      {Record::IFU_PRENOM, S33},
      {Record::IFU_LIBRE1, S65},
      {Record::IFU_LIBRE5, S65}},
     {{Record::UTI_LIBELLE, Record::LongerThan16},
      {Record::IFU_NOM, Record::LongerThan32},
      {Record::IFU_PRENOM, Record::LongerThan32},
      {Record::IFU_LIBRE1, Record::LongerThan64},
      {Record::IFU_LIBRE5, Record::LongerThan64}}},
    {"NotADateSkipsTheOrder",
     {{Record::DATE_VALIDE, "31/02/2020"}, {Record::DATE_EXPIRE, "01/01/2019"}},
     {{Record::DATE_VALIDE, Record::NotADate}}},
    {"DatesOutOfOrder",
     {{Record::DATE_VALIDE, "02/01/2020"}, {Record::DATE_EXPIRE, "01/01/2020"}},
     {{Record::DATE_VALIDE, Record::DatesOutOfOrder},
      {Record::DATE_EXPIRE, Record::DatesOutOfOrder}}},
    {"DatesEqual", {{Record::DATE_VALIDE, "01/01/2020"}, {Record::DATE_EXPIRE, "01/01/2020"}}, {}},
    {"TimesOutOfOrder",
     {{Record::DATE_VALIDE, "01/01/2020 10:00"}, {Record::DATE_EXPIRE, "01/01/2020 09:59:59"}},
     {{Record::DATE_VALIDE, Record::DatesOutOfOrder},
      {Record::DATE_EXPIRE, Record::DatesOutOfOrder}}},
    {"ValidIdentifiers",
     {{Record::BDG_TYPE1, "Badge"},
      {Record::BDG_NUMERO1, "42"},
      {Record::BDG_STATUT1, "Actif"},
      {Record::BDG_TYPE3, "Code PIN"},
      {Record::BDG_NUMERO3, "0042"},
      {Record::BDG_STATUT3, "Hors d'usage"}},
     {}},
    {"LowerCaseTypeAndStatus",
     {{Record::BDG_TYPE1, "badge"}, {Record::BDG_NUMERO1, "42"}, {Record::BDG_STATUT1, "actif"}},
     {{Record::BDG_TYPE1, Record::TypeNotImportable},
      {Record::BDG_STATUT1, Record::StatusUnknown}}},
    {"PersonalCodeType",
     {{Record::BDG_TYPE2, "Code"}, {Record::BDG_NUMERO2, "42"}, {Record::BDG_STATUT2, "Volé"}},
     {{Record::BDG_TYPE2, Record::TypeNotImportable}}},
    {"NumberAlone",
     {{Record::BDG_NUMERO2, "42"}},
     {{Record::BDG_TYPE2, Record::TypeMissing}, {Record::BDG_STATUT2, Record::StatusMissing}}},
    {"TypeAlone",
     {{Record::BDG_TYPE1, "Autre"}},
     {{Record::BDG_NUMERO1, Record::NumberMissing}, {Record::BDG_STATUT1, Record::StatusMissing}}},
    {"Letter",
     {{Record::BDG_TYPE1, "Badge"}, {Record::BDG_NUMERO1, "12a4"}, {Record::BDG_STATUT1, "Actif"}},
     {{Record::BDG_NUMERO1, Record::NotAnInteger}}},
    {"SeventeenDigits",
     {{Record::BDG_TYPE1, "Badge"},
      {Record::BDG_NUMERO1, "12345678901234567"},
      {Record::BDG_STATUT1, "Actif"}},
     {{Record::BDG_NUMERO1, Record::LongerThan16}}},
    {"SeventeenWithALetter",
     {{Record::BDG_TYPE1, "Badge"},
      {Record::BDG_NUMERO1, "1234567890123456x"},
      {Record::BDG_STATUT1, "Actif"}},
     {{Record::BDG_NUMERO1, Record::NotAnInteger}}},
    {"TrailingBlank",
     {{Record::BDG_TYPE1, "Badge"}, {Record::BDG_NUMERO1, "42 "}, {Record::BDG_STATUT1, "Actif"}},
     {{Record::BDG_NUMERO1, Record::NotAnInteger}}},
    {"NonAsciiNumber",
     {{Record::BDG_TYPE1, "Badge"}, {Record::BDG_NUMERO1, "4é"}, {Record::BDG_STATUT1, "Actif"}},
     {{Record::BDG_NUMERO1, Record::NotAnInteger}}},
    {"HeldNumberExists",
     {{Record::BDG_TYPE1, "Badge"},
      {Record::BDG_NUMERO1, HeldNumber},
      {Record::BDG_STATUT1, "Actif"}},
     {{Record::BDG_NUMERO1, Record::NumberExists}}},
    {"FreeNumberExists",
     {{Record::BDG_TYPE2, "Badge"},
      {Record::BDG_NUMERO2, FreeNumber},
      {Record::BDG_STATUT2, "Actif"}},
     {{Record::BDG_NUMERO2, Record::NumberExists}}},
    {"ExistingWithTrailingBlankAndTooLong",
     {{Record::BDG_TYPE3, "Badge"},
      {Record::BDG_NUMERO3, QString(LongNumber) + " "},
      {Record::BDG_STATUT3, "Actif"}},
     {{Record::BDG_NUMERO3, Record::NumberExists}}},
    {"ExistingNumberAlone",
     {{Record::BDG_NUMERO1, FreeNumber}},
     {{Record::BDG_TYPE1, Record::TypeMissing},
      {Record::BDG_NUMERO1, Record::NumberExists},
      {Record::BDG_STATUT1, Record::StatusMissing}}},
    {"LeadingBlankIsAnotherNumber",
     {{Record::BDG_TYPE1, "Badge"}, {Record::BDG_NUMERO1, " 1234"}, {Record::BDG_STATUT1, "Actif"}},
     {{Record::BDG_NUMERO1, Record::NotAnInteger}}},
    {"Value19NeverAnError", {{Record::NoField, "anything"}}, {}},
    // The details row holds ISO 8859-1, the label ASCII; a length rule that fires comes first.
    {"LatinOneLettersFit",
     {{Record::IFU_NOM, "Dœuf"},
      {Record::IFU_PRENOM, "Çécile"},
      {Record::IFU_LIBRE1, "Œuvres Sociales"},
      {Record::IFU_LIBRE5, "Ağ"},
      {Record::UTI_LIBELLE, "Agent-12"}},
     {{Record::IFU_NOM, Record::NotStorable},
      {Record::IFU_LIBRE1, Record::NotStorable},
      {Record::IFU_LIBRE5, Record::NotStorable}}},
    {"AccentedLabelAndLongName",
     {{Record::UTI_LIBELLE, "Agent-é"}, {Record::IFU_PRENOM, S33 + "œ"}},
     {{Record::UTI_LIBELLE, Record::NotStorable}, {Record::IFU_PRENOM, Record::LongerThan32}}},
    // One number twice in a record would give the user the same identifier twice.
    {"OneNumberTwiceInARecord",
     {{Record::BDG_TYPE1, "Badge"},
      {Record::BDG_NUMERO1, "42"},
      {Record::BDG_STATUT1, "Actif"},
      {Record::BDG_TYPE3, "Autre"},
      {Record::BDG_NUMERO3, "42"},
      {Record::BDG_STATUT3, "Actif"}},
     {{Record::BDG_NUMERO3, Record::NumberExists}}},
};

// Combine runs every case of the table once with each kind of check, so a new case needs no second
// entry.
INSTANTIATE_TEST_SUITE_P(Table, ImportValidationTest,
                         ::testing::Combine(::testing::ValuesIn(Cases),
                                            ::testing::Values(CheckKind::Site, CheckKind::Set)),
                         [](const auto& info) {
                             // The suffix keeps the two runs of a case apart, since test names
                             // must be unique. GoogleTest accepts only letters, digits and
                             // underscores here, which also limits the case names.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == CheckKind::Set ? "_Set" : "_Site");
                         });

using ImportValidationSiteTest = OpenSiteFixture;

// When the existence of a number can't be established, the field gets UnknownError and the record
// is not valid; the number is never taken as free. Type, number and status are all good otherwise,
// so the failed check alone decides the result.
TEST_F(ImportValidationSiteTest, AFailingExistenceQueryGivesAnUnknownError) {
    Record record;
    record.SetFieldValue(Record::BDG_TYPE1, "Badge");
    record.SetFieldValue(Record::BDG_NUMERO1, "42");
    record.SetFieldValue(Record::BDG_STATUT1, "Actif");
    IdentifierNumberSet notLoaded;
    EXPECT_EQ(record.FieldError(Record::BDG_NUMERO1, notLoaded), Record::UnknownError);
    EXPECT_FALSE(record.IsValid(notLoaded));

    // With the site closed, the direct check fails when asked, while the set fails earlier, in
    // Load, and must go on reporting UnknownError afterwards.
    Site().CloseSite();
    SiteIdentifierNumberCheck site(Site());
    EXPECT_EQ(record.FieldError(Record::BDG_NUMERO1, site), Record::UnknownError);
    IdentifierNumberSet set;
    EXPECT_FALSE(set.Load(Site()));
    EXPECT_EQ(record.FieldError(Record::BDG_NUMERO1, set), Record::UnknownError);
}

// Add makes a number known without another Load, so a number written during a run is found by the
// checks that follow. Trailing blanks are ignored in the comparison and leading ones are not: "777
// " is the number added, " 777" is another.
TEST_F(ImportValidationSiteTest, TheSetFollowsWhatTheWriterAdds) {
    IdentifierNumberSet set;
    ASSERT_TRUE(set.Load(Site()));
    // Starts as true so that the false expected below can only come from Exists itself. The return
    // value says whether the question could be answered, and the answer goes into this variable.
    bool exists = true;
    ASSERT_TRUE(set.Exists("777", exists));
    EXPECT_FALSE(exists);
    set.Add("777");
    ASSERT_TRUE(set.Exists("777  ", exists));
    EXPECT_TRUE(exists);
    ASSERT_TRUE(set.Exists(" 777", exists));
    EXPECT_FALSE(exists);
}

} // namespace
} // namespace tess::test
