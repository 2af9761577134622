// What the service runs for each frame: the unknown code, the triggers fed by the stored row,
// the refusals of the store, and the hand-over from the service to its database thread.
#include "centralisation/EventStore.h"
#include "common/firebird/FirebirdUnavailableError.h"
#include "tests/centralisation/EventDecodingFixture.h"

#include <QSqlQuery>

namespace tess::test {
namespace {

using EventProcessingTest = EventDecodingFixture;

QStringList StartingWith(const QStringList& texts, const QString& head) {
    QStringList found;
    for (const QString& text : texts)
        if (text.startsWith(head))
            found << text;
    return found;
}

TEST_F(EventProcessingTest, UnknownCodeIsNeitherDecodedNorStored) {
    const EventProcessing::Result result = Process(EventFrame(9999));
    EXPECT_FALSE(result.known);
    EXPECT_FALSE(result.stored);
    EXPECT_EQ(StoredRows(), 0);
    EXPECT_EQ(LogTexts(), QStringList());
}

// The default user of a new site has his supervision row: his zone follows his events.
TEST_F(EventProcessingTest, ZoneEventsOfTheDefaultUserMoveHim) {
    const auto zone = [this] {
        return site_.Scalar("SELECT COALESCE(APB_ID, -1) FROM T_UTILISATEURS_SUP WHERE UTI_ID = 1")
            .toInt();
    };
    ASSERT_EQ(zone(), -1);
    // Created before the frames' date (14/12/2026), whatever the day the site was made.
    ASSERT_TRUE(site_.Exec("UPDATE T_UTILISATEURS_UTI SET AJOUT_UTIL = '2026-01-01' "
                           "WHERE NUMERO = 1"))
        << site_.LastError().toStdString();
    ASSERT_TRUE(Process(EventFrame(124, {{17, 1}, {18, 4}})).stored);
    EXPECT_EQ(Stored("EVEN_NUM_AUTRE"), "4");
    EXPECT_EQ(Stored("EVEN_NOM_UTIL"), "Administrateur");
    EXPECT_EQ(zone(), 4);
    ASSERT_TRUE(Process(EventFrame(125, {{17, 1}, {18, 4}})).stored);
    EXPECT_EQ(zone(), -1);
}

// With the site database gone, the event is given up whole at its first statement (the reader
// lookup): nothing is stored and nothing is logged for it, so that the service neither
// acknowledges it nor writes a line per event while the database is away.
TEST_F(EventProcessingTest, UnreachableSiteDatabaseGivesTheEventUpWithoutALogLine) {
    session_->IBDatabase1().close();
    try {
        Process(EventFrame(102, {{17, 5}, {18, 6}}));
        ADD_FAILURE() << "the event was not given up";
    } catch (const FirebirdUnavailableError& error) {
        EXPECT_EQ(error.Failure(), FirebirdFailure::Unavailable);
        EXPECT_FALSE(error.Message().isEmpty());
    }
    EXPECT_EQ(LogTexts(), QStringList());
    EXPECT_EQ(StoredRows(), 0);
}

// The operator's name of an operator's event, its one row read cut short (a computed column
// that cannot be evaluated for that operator fails the fetch as a lost attachment does): the
// read's failure is logged with the database's words, as a failed statement is, instead of
// being taken for an operator the application database does not have. The event is stored.
TEST_F(EventProcessingTest, AnOperatorsNameReadCutShortIsLoggedNotTakenForNone) {
    ASSERT_TRUE(ApplicationExec({"ALTER TABLE T_OPERATEURS_OPR DROP SECTEURS",
                                 "ALTER TABLE T_OPERATEURS_OPR ADD SECTEURS COMPUTED BY "
                                 "(1 / (OPR_ID - 1))"}))
        << applicationError_.toStdString();
    const EventProcessing::Result result = Process(EventFrame(403, {{17, 1}}));
    EXPECT_TRUE(result.stored);
    EXPECT_EQ(Stored("EVEN_NUM_UTIL"), "1");
    const QStringList lines = LogTexts();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().contains("divide by zero", Qt::CaseInsensitive))
        << lines.first().toStdString();
}

// A refusal that fitting cannot mend is not tried again; the store writes no line of its own
// but words the refusal in the service's language, and the processing throws it, so that
// nothing of the event is committed (the service keeps the frame instead).
TEST_F(EventProcessingTest, RowRefusedForAnotherReasonIsWordedAndThrown) {
    // Both before the insert is first prepared.
    ASSERT_TRUE(site_.Exec("ALTER TABLE T_EVENEMENTS_EVEN ADD CONSTRAINT TEST_NO_99 "
                           "CHECK (EVEN_JXR <> 99)"))
        << site_.LastError().toStdString();
    ASSERT_TRUE(site_.Exec("ALTER TABLE T_EVENEMENTS_EVEN ADD CONSTRAINT TEST_NO_CLASS_1 "
                           "CHECK (EVEN_NUMERO <> 1)"));
    log_->SetLanguageOffset(1000);
    DecodedEvent event;
    event.EVEN_TIME_RECPT = "14.12.2026 10:21:00";
    event.EVEN_TIME_EVEN = "14.12.2026 10:20:30";
    event.EVEN_JXR = 99;
    event.EVEN_COD_SITE = "1";
    event.EVEN_LIBELLE = "Classe";
    event.EVEN_LIB_ACTION = "Action";
    EventStore store(session_->SiteStatements(), *log_);
    EXPECT_FALSE(store.StoreEvent(event));
    EXPECT_EQ(StoredRows(), 0);
    EXPECT_EQ(LogTexts(), QStringList());
    EXPECT_FALSE(store.LastError().isEmpty());
    EXPECT_EQ(store.Refusal(), "BD error eventos: " + store.LastError());

    log_->SetLanguageOffset(0);
    try {
        Process(EventFrame(102, {{17, 5}, {18, 6}}));
        ADD_FAILURE() << "the refused row was not thrown";
    } catch (const RefusedRowError& error) {
        EXPECT_TRUE(error.Message().startsWith("BD erreur événements : "));
        EXPECT_TRUE(error.Message().contains("TEST_NO_CLASS_1"));
    }
    EXPECT_EQ(StoredRows(), 0);
    EXPECT_EQ(LogTexts(), QStringList());
}

struct FitCase {
    const char* name;
    QString DecodedEvent::*field;
    const char* decoded;
    const char* fitted;
};

class FittedValuesTest : public ::testing::TestWithParam<FitCase> {};

// Column order of the insert, for the fitted field.
int ColumnOf(QString DecodedEvent::*field) {
    using E = DecodedEvent;
    const std::pair<QString E::*, int> columns[] = {
        {&E::EVEN_COD_SITE, 3},   {&E::EVEN_LIBELLE, 5},    {&E::EVEN_LIB_ACTION, 7},
        {&E::EVEN_NOM_UTIL, 9},   {&E::EVEN_NUM_BADGE, 10}, {&E::EVEN_NOM_CENT, 12},
        {&E::EVEN_TYP_MODUL, 13}, {&E::EVEN_LIB_MODUL, 15}, {&E::EVEN_TYP_AUTRE, 16},
        {&E::EVEN_LIB_AUTRE, 18}};
    for (const auto& [member, column] : columns)
        if (member == field)
            return column;
    return -1;
}

TEST_P(FittedValuesTest, TextIsFittedToItsColumn) {
    const FitCase& c = GetParam();
    DecodedEvent event;
    event.EVEN_TIME_RECPT = "14.12.2026 10:21:00";
    event.EVEN_TIME_EVEN = "14.12.2026 10:20:30";
    event.*c.field = QString::fromUtf8(c.decoded);
    const QVariantList values = EventStore::Fitted(event);
    ASSERT_EQ(values.size(), 21);
    EXPECT_EQ(values.at(ColumnOf(c.field)).toString(), QString::fromUtf8(c.fitted));
    EXPECT_FALSE(values.at(ColumnOf(c.field)).isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Store, FittedValuesTest,
    ::testing::Values(
        FitCase{"HolidayGroup", &DecodedEvent::EVEN_LIB_AUTRE, "Jour ferié n°12 erreur",
                "Jour ferie no12 "},
        FitCase{"SpanishHolidayGroup", &DecodedEvent::EVEN_LIB_AUTRE, "Día festivo n°3 error",
                "Dia festivo no3 "},
        FitCase{"LongZone", &DecodedEvent::EVEN_LIB_AUTRE, "Z. APB 100 erreur", "Z. APB 100 erreu"},
        FitCase{"ReaderDirection", &DecodedEvent::EVEN_LIB_AUTRE, "Lecteur entrée",
                "Lecteur entree"},
        FitCase{"SpanishModuleError", &DecodedEvent::EVEN_LIB_MODUL, "Error módulo",
                "Error modulo"},
        FitCase{"SpanishKeypadType", &DecodedEvent::EVEN_TYP_MODUL, "TELC", "TELC"},
        FitCase{"NoBaseLetter", &DecodedEvent::EVEN_NOM_CENT, "Centrale €", "Centrale ?"},
        FitCase{"LatinColumnKeepsAccents", &DecodedEvent::EVEN_NOM_UTIL, "Utilisateur 12 effacé",
                "Utilisateur 12 effacé"},
        FitCase{"LatinColumnOutsideLatin1", &DecodedEvent::EVEN_NOM_UTIL, "Łukasz Dvořák",
                "?ukasz Dvorák"},
        FitCase{"LatinColumnCut", &DecodedEvent::EVEN_LIBELLE,
                "Groupe de jours fériés du personnel", "Groupe de jours fériés du person"},
        FitCase{"EmptyStaysText", &DecodedEvent::EVEN_TYP_AUTRE, "", ""}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; });

TEST(EventStoreTest, TimeThatIsNoDateIsLeftOutOfTheFittedRow) {
    DecodedEvent event;
    event.EVEN_TIME_RECPT = "14.12.2026 10:21:00";
    event.EVEN_TIME_EVEN = "00.00.2000 00:00:00";
    QString error;
    EXPECT_FALSE(EventStore::AsDecoded(event, error).has_value());
    EXPECT_TRUE(error.contains("00.00.2000")) << error.toStdString();
    const QVariantList fitted = EventStore::Fitted(event);
    EXPECT_EQ(fitted.at(0).toDateTime(), QDateTime(QDate(2026, 12, 14), QTime(10, 21)));
    EXPECT_TRUE(fitted.at(1).isNull());
}

// The service hands its frames to the decoding and storage on its database thread, in the
// language of its StrLangue.
TEST_F(EventProcessingTest, ServiceStoresTheFramesItIsHanded) {
    session_.reset();
    WriteLanguage("ESP");
    TService_Tessaline& service = MakeService();
    ASSERT_TRUE(WaitForSequences(1));

    std::optional<bool> processed;
    service.ProcessEvent(EventFrame(410, {{17, 7}}), 1, [&](bool ok) { processed = ok; });
    ASSERT_TRUE(WaitFor([&] { return processed.has_value(); }));
    EXPECT_TRUE(*processed);
    EXPECT_EQ(StoredRows(), 1);
    EXPECT_EQ(Stored("EVEN_LIBELLE"), "Zona anti-passback");
    EXPECT_EQ(Stored("EVEN_LIB_AUTRE"), "Z. APB 7 error");

    processed.reset();
    service.ProcessEvent(EventFrame(9999), 1, [&](bool ok) { processed = ok; });
    ASSERT_TRUE(WaitFor([&] { return processed.has_value(); }));
    EXPECT_TRUE(*processed);
    EXPECT_EQ(StoredRows(), 1);
}

} // namespace
} // namespace tess::test
