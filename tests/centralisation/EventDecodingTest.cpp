// Frames decoded and stored in a real site database, read back column by column.
#include "tests/centralisation/EventDecodingFixture.h"

#include <utility>
#include <vector>

namespace tess::test {
namespace {

// One frame to decode and the columns to check in the row it stores. Cases are written as
// aggregates, so the order of the fields is the order of the values in the list below, and a new
// field in the middle shifts them. Columns that a case does not list are not checked.
struct FrameCase {
    // Becomes the end of the test's name, so it must be unique in the list and made of letters,
    // digits or underscores, as GoogleTest requires.
    const char* name;
    // Split by EventFrame into bytes 14 and 15: 317 gives 3 and 17, which the ConnectionLost case
    // reads back as EVEN_NUMERO and EVEN_NUM_ACTION. The code needs a row in the event catalogue,
    // as the test expects it to be known.
    int code;
    // Index and value of the bytes that differ from the default frame. A vector and not
    // FrameBytes, because copying an initializer_list does not copy its elements, and a case
    // outlives the expression that builds it. For example, bytes 6 to 9 of NoObject are
    // 0x0BEBC200, or 200000000, and the site code reads back as its first eight characters,
    // 20000000.
    std::vector<std::pair<int, int>> bytes;
    // Must be true when a case sets a byte above index 21, as a short frame ends there. The
    // controller's counter also moves with the length: bytes 20 and 21 in NoObject, 32 and 33 in
    // LongFrameCounter, low byte first in both, so 0x34 then 0x12 is 0x1234, or 4660.
    bool longFrame;
    // Given to the service log before decoding: 0 yields the French texts, 1000 the Spanish ones,
    // including the catalogue's second pair of names.
    int languageOffset;
    // Column and the text it reads back.
    std::vector<std::pair<const char*, const char*>> expected;
};

// Takes its parameter through WithParamInterface, since the base fixture already derives from
// testing::Test and TestWithParam would bring in a second copy of it.
class EventDecodingTest : public EventDecodingFixture,
                          public ::testing::WithParamInterface<FrameCase> {
protected:
    // Adds the rows that the cases look up. The society value is a bit mask in which sector n is
    // bit n - 1: sectors 2 and 3 give 2 + 4 = 6 for user 5, and sector 3 gives 4 for the reader.
    // The reader's number counts 64 per controller: (2 - 1) * 64 + 6 = 70, so a frame from
    // controller 2 with byte 18 = 6 finds "Hall". Changing a row here changes what several cases
    // expect.
    void SetUp() override {
        EventDecodingFixture::SetUp();
        // session_ may still be null after a failed base set-up, and AddCatalogueRow below
        // dereferences it.
        if (HasFatalFailure())
            return;
        // User 5 since January, with a quote in his name, a detail and sectors 2 and 3;
        // user 12 created after the events' date; reader 70 (controller 2, index 6) in sector 3.
        for (const auto& [sql, values] : std::vector<std::pair<const char*, QVariantList>>{
                 {"INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE, AJOUT_UTIL, "
                  "BDG_DETAIL) VALUES (?, ?, ?, ?, ?)",
                  {5, "Cinq", 6, QDate(2026, 1, 1), "Badge bleu"}},
                 {"INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM) "
                  "VALUES (?, ?, ?)",
                  {5, "O'Brien", "Ann"}},
                 {"INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE, AJOUT_UTIL) "
                  "VALUES (?, ?, ?, ?)",
                  {12, "Douze", 8, QDate(2026, 12, 20)}},
                 {"INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM) "
                  "VALUES (?, ?, ?)",
                  {12, "Douze", "Jean"}},
                 {"INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, LIBELLE, SOCIETE) "
                  "VALUES (?, ?, ?, ?)",
                  {70, 2, "Hall", 4}}})
            ASSERT_TRUE(site_.Exec(QLatin1String(sql), values)) << site_.LastError().toStdString();
        // A module at position 1 without its controller: no installed row is like that.
        AddCatalogueRow(9001, "Module seul", "Test", "MOD", "", "");
    }
};

// Runs once for each case, on a fixture set up anew. The flags of the result are checked without
// stopping, so that a failure still shows the row count; a missing row does stop the test, because
// Stored would then have no row of this frame to read. The column name is added to a failed
// comparison, as one case can check many columns.
TEST_P(EventDecodingTest, FrameIsDecodedAndStored) {
    const FrameCase& c = GetParam();
    log_->SetLanguageOffset(c.languageOffset);
    const QByteArray frame = EventFrame(c.code, {}, c.longFrame);
    // The case's bytes are laid over the default frame here because a vector cannot be passed as
    // FrameBytes. The cast keeps the bit pattern of values above 127, such as 0xEB.
    QByteArray bytes = frame;
    for (const auto& [index, value] : c.bytes)
        bytes[index] = static_cast<char>(value);

    // Counted first so that the check is for exactly one new row, which is also the one Stored
    // picks.
    const int before = StoredRows();
    const EventProcessing::Result result = Process(bytes);
    EXPECT_TRUE(result.known);
    EXPECT_TRUE(result.stored);
    ASSERT_EQ(StoredRows(), before + 1);
    for (const auto& [column, text] : c.expected)
        EXPECT_EQ(Stored(column), QString::fromUtf8(text)) << column;
    // A row fitted to its columns on a retry is stored without a log line.
    EXPECT_EQ(LogTexts(), QStringList());
}

// Every column of an event whose catalogue row names no object.
const std::vector<std::pair<const char*, const char*>> NoObject = {
    {"EVEN_TIME_RECPT", "14.12.2026 10:21:00"},
    {"EVEN_TIME_EVEN", "14.12.2026 10:20:30"},
    {"EVEN_JXR", "2"},
    {"EVEN_COD_SITE", "20000000"},
    {"EVEN_NUMERO", "4"},
    {"EVEN_LIBELLE", "Gestion de crise"},
    {"EVEN_NUM_ACTION", "5"},
    {"EVEN_LIB_ACTION", "Activée"},
    {"EVEN_NUM_UTIL", "0"},
    {"EVEN_NOM_UTIL", ""},
    {"EVEN_NUM_BADGE", ""},
    {"EVEN_NUM_CENT", "0"},
    {"EVEN_NOM_CENT", ""},
    {"EVEN_TYP_MODUL", ""},
    {"EVEN_NUM_MODUL", "0"},
    {"EVEN_LIB_MODUL", ""},
    {"EVEN_TYP_AUTRE", ""},
    {"EVEN_NUM_AUTRE", "0"},
    {"EVEN_LIB_AUTRE", ""},
    {"EVEN_SOCIETES", "4294967295"},
    {"EVEN_CPT_CENT", "4660"},
};

// Several expected texts are shorter or plainer than the decoded ones because the store fits them
// to their columns: "Z. APB 100 erreur" has 17 characters and loses its last one, and "entrée"
// loses its accent. Badge digits are half bytes added to '0', so 0xA reads ':' and 0xF reads '?';
// a count of 40 in byte 30 still gives sixteen. Keypads count 32 per controller: index 5 on
// controller 2 is 32 + 5 = 37, whereas the VXM module with the same index is 64 + 5 = 69. A
// society value of 4294967295 has its 32 bits set.
INSTANTIATE_TEST_SUITE_P(
    Frames, EventDecodingTest,
    ::testing::Values(
        FrameCase{"NoObject",
                  405,
                  {{6, 0x0B}, {7, 0xEB}, {8, 0xC2}, {9, 0x00}, {20, 0x34}, {21, 0x12}},
                  false,
                  0,
                  NoObject},
        FrameCase{
            "NegativeSiteCodeCut", 405, {{6, 0x80}}, false, 0, {{"EVEN_COD_SITE", "-2147483"}}},
        FrameCase{"LongFrameCounter",
                  405,
                  {{32, 0x34}, {33, 0x12}},
                  true,
                  0,
                  {{"EVEN_CPT_CENT", "4660"}}},
        FrameCase{"PinCodeHidden",
                  102,
                  {{20, 0x12}, {21, 0x34}, {30, 4}, {31, 0x10}},
                  true,
                  0,
                  {{"EVEN_NUM_BADGE", "****"}, {"EVEN_NUM_UTIL", "0"}}},
        FrameCase{"PinCodeOfAnEnrolmentReader",
                  102,
                  {{19, 'A'}, {20, 0x12}, {21, 0x34}, {30, 4}, {31, 0x10}},
                  true,
                  0,
                  {{"EVEN_NUM_BADGE", "1234"}}},
        FrameCase{"NoDigitShown", 102, {{20, 0x12}, {30, 0}}, true, 0, {{"EVEN_NUM_BADGE", ""}}},
        FrameCase{"DigitCountAboveSixteen",
                  102,
                  {{20, 0x01},
                   {21, 0x23},
                   {22, 0x45},
                   {23, 0x67},
                   {24, 0x89},
                   {25, 0xAB},
                   {26, 0xCD},
                   {27, 0xEF},
                   {30, 40}},
                  true,
                  0,
                  {{"EVEN_NUM_BADGE", "0123456789:;<=>?"}}},
        FrameCase{"UserDetailOfAnOtherIdentifier",
                  102,
                  {{29, 5}, {31, 0x20}},
                  true,
                  0,
                  {{"EVEN_NUM_UTIL", "5"}, {"EVEN_NOM_UTIL", "Badge bleu"}}},
        FrameCase{"VxmModule",
                  313,
                  {{16, 2}, {17, 5}, {18, 2}},
                  false,
                  0,
                  {{"EVEN_NUM_MODUL", "69"},
                   {"EVEN_TYP_MODUL", "VXM"},
                   {"EVEN_LIB_MODUL", "Module VXM 69"},
                   {"EVEN_NUM_CENT", "2"},
                   {"EVEN_NOM_CENT", "Centrale 2"}}},
        FrameCase{
            "KeypadModule",
            313,
            {{16, 1}, {17, 5}, {18, 2}},
            false,
            0,
            {{"EVEN_NUM_MODUL", "37"}, {"EVEN_TYP_MODUL", "CLAV"}, {"EVEN_LIB_MODUL", "Clavier "}}},
        FrameCase{"KeypadAtPositionTwo",
                  202,
                  {{10, 2}, {18, 5}},
                  false,
                  0,
                  {{"EVEN_NUM_MODUL", "37"},
                   {"EVEN_TYP_MODUL", "CLAV"},
                   {"EVEN_LIB_MODUL", "Clavier 37"},
                   {"EVEN_NUM_CENT", "2"},
                   {"EVEN_NOM_CENT", "Centrale 2"}}},
        FrameCase{
            "ModuleWithoutController",
            9001,
            {{16, 2}, {17, 5}},
            false,
            0,
            {{"EVEN_LIB_MODUL", "Erreur module"}, {"EVEN_NUM_MODUL", "0"}, {"EVEN_TYP_MODUL", ""}}},
        FrameCase{"SpanishModuleErrorFitted",
                  9001,
                  {{16, 2}, {17, 5}},
                  false,
                  1000,
                  {{"EVEN_LIB_MODUL", "Error modulo"}, {"EVEN_LIBELLE", "Module seul ESP"}}},
        FrameCase{"Version",
                  401,
                  {{16, 0x02}, {17, 0x15}, {19, 2}},
                  false,
                  0,
                  {{"EVEN_LIB_AUTRE", "Version 2.105"},
                   {"EVEN_TYP_AUTRE", "VERSION"},
                   {"EVEN_NUM_AUTRE", "0"},
                   {"EVEN_LIB_MODUL", "Tessaline 6150"},
                   {"EVEN_TYP_MODUL", "CENT"}}},
        FrameCase{"UserCreatedAfterTheEvent",
                  102,
                  {{17, 12}, {18, 6}},
                  false,
                  0,
                  {{"EVEN_NUM_UTIL", "12"},
                   {"EVEN_NOM_UTIL", "Utilisateur 12 effacé"},
                   {"EVEN_NUM_MODUL", "70"},
                   {"EVEN_TYP_MODUL", "LECT"},
                   {"EVEN_LIB_MODUL", "Hall"},
                   {"EVEN_SOCIETES", "4"}}},
        FrameCase{"ClockNotSet",
                  428,
                  {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {17, 12}},
                  false,
                  0,
                  {{"EVEN_TIME_EVEN", "<null>"},
                   {"EVEN_TIME_RECPT", "14.12.2026 10:21:00"},
                   {"EVEN_NOM_UTIL", "Douze Jean"},
                   {"EVEN_SOCIETES", "8"}}},
        FrameCase{"MissingReader",
                  110,
                  {{10, 1}, {18, 12}},
                  false,
                  0,
                  {{"EVEN_LIB_MODUL", "LECT12 erreur"},
                   {"EVEN_NUM_MODUL", "12"},
                   {"EVEN_NOM_CENT", "Centrale 1"},
                   {"EVEN_SOCIETES", "4294967295"}}},
        FrameCase{"SpanishZoneNotFound",
                  410,
                  {{17, 7}},
                  false,
                  1000,
                  {{"EVEN_LIB_AUTRE", "Z. APB 7 error"},
                   {"EVEN_TYP_AUTRE", "ZONE"},
                   {"EVEN_NUM_AUTRE", "7"},
                   {"EVEN_LIBELLE", "Zona anti-passback"},
                   {"EVEN_LIB_ACTION", "Validada"}}},
        FrameCase{"ZoneAboveNinetyNineFitted",
                  410,
                  {{17, 100}},
                  false,
                  0,
                  {{"EVEN_LIB_AUTRE", "Z. APB 100 erreu"}}},
        FrameCase{"HolidayGroupNotFoundFitted",
                  418,
                  {{17, 12}},
                  false,
                  0,
                  {{"EVEN_LIB_AUTRE", "Jour ferie no12 "},
                   {"EVEN_TYP_AUTRE", "FERIE"},
                   {"EVEN_LIBELLE", "Groupe de jours fériés"}}},
        FrameCase{"ReaderEntryFitted",
                  101,
                  {{16, 3}, {18, 6}, {19, 'E'}},
                  false,
                  0,
                  {{"EVEN_LIB_AUTRE", "Lecteur entree"}, {"EVEN_LIB_MODUL", "Hall"}}},
        FrameCase{"EnrolmentReader",
                  101,
                  {{16, 3}, {18, 6}, {19, 'A'}},
                  false,
                  0,
                  {{"EVEN_LIB_AUTRE", "Lecteur enroleur"}, {"EVEN_TYP_AUTRE", "ENROL"}}},
        FrameCase{"QuotedName",
                  428,
                  {{17, 5}},
                  false,
                  0,
                  {{"EVEN_NOM_UTIL", "O'Brien Ann"}, {"EVEN_SOCIETES", "6"}}},
        FrameCase{"RefusalDetail",
                  105,
                  {{17, 5}, {18, 6}, {19, 9}},
                  false,
                  0,
                  {{"EVEN_LIB_AUTRE", "Zone APB pleine"},
                   {"EVEN_TYP_AUTRE", "LIST"},
                   {"EVEN_NUM_AUTRE", "9"},
                   {"EVEN_NOM_UTIL", "O'Brien Ann"}}},
        FrameCase{"IdentifierTypeOfAShortFrame",
                  104,
                  {{19, 1}},
                  false,
                  0,
                  {{"EVEN_NUM_BADGE", "Code PIN"}}},
        FrameCase{"ZoneCountOverThreshold",
                  413,
                  {{17, 25}, {18, 3}, {19, 1}},
                  false,
                  0,
                  {{"EVEN_NUM_BADGE", "25 alerte"},
                   {"EVEN_TYP_AUTRE", "CPT"},
                   {"EVEN_NUM_AUTRE", "3"},
                   {"EVEN_LIB_AUTRE", "Z. APB 3 erreur"}}},
        FrameCase{
            "ModuleCount",
            402,
            {{17, 12}},
            false,
            0,
            {{"EVEN_LIB_AUTRE", "Nb : 12"}, {"EVEN_TYP_AUTRE", "NB_MOD"}, {"EVEN_NUM_AUTRE", "0"}}},
        FrameCase{
            "Family", 416, {}, false, 0, {{"EVEN_LIB_AUTRE", "Famille 0"}, {"EVEN_SOCIETES", "1"}}},
        FrameCase{"Operator",
                  403,
                  {{17, 1}},
                  false,
                  0,
                  {{"EVEN_NUM_UTIL", "1"},
                   {"EVEN_NOM_UTIL", "Administrateur"},
                   {"EVEN_SOCIETES", "4294967295"}}},
        FrameCase{"ConnectionLost",
                  317,
                  {{10, 3}, {18, 3}},
                  false,
                  0,
                  {{"EVEN_NUMERO", "3"},
                   {"EVEN_NUM_ACTION", "17"},
                   {"EVEN_NUM_CENT", "3"},
                   {"EVEN_NOM_CENT", "Centrale 3"},
                   {"EVEN_CPT_CENT", "0"}}},
        FrameCase{"ConnectionMade",
                  318,
                  {{10, 3}, {18, 3}},
                  false,
                  0,
                  {{"EVEN_NUMERO", "3"},
                   {"EVEN_NUM_ACTION", "18"},
                   {"EVEN_NUM_CENT", "3"},
                   {"EVEN_CPT_CENT", "0"}}}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

} // namespace
} // namespace tess::test
