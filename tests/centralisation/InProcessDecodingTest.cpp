// The decoding of the workstation's in-process server against the service's, on the same frames
// and databases: the labels the in-process server words otherwise, and the catalogue's labels
// in the workstation's language with the identifier type always in French.
#include "tests/centralisation/EventDecodingFixture.h"
#include "workstation/events/TFormCentralisation.h"

#include <QListWidget>

#include <utility>
#include <vector>

namespace tess::test {
namespace {

struct LabelCase {
    const char* name;
    int code;
    std::vector<std::pair<int, int>> bytes;
    const char* column;
    const char* service;
    const char* inProcess;
};

// Frames of controller 2 (see EventFrame); user 12 was created after the frames' date; there is
// no reader 73, zone 3 or sector 7.
const LabelCase LabelCases[] = {
    {"KeypadModule", 313, {{16, 1}, {17, 5}, {18, 2}}, "EVEN_LIB_MODUL", "Clavier ", "Centrale 37"},
    {"ReaderNotFound",
     104,
     {{18, 9}, {19, 1}},
     "EVEN_LIB_MODUL",
     "LECT73 erreur",
     "Lect. 73 erreur"},
    {"ReaderTypeWord", 104, {{18, 9}, {19, 1}}, "EVEN_TYP_MODUL", "LECT", "LECT"},
    {"UserCreatedLater",
     104,
     {{17, 12}, {18, 9}, {19, 1}},
     "EVEN_NOM_UTIL",
     "Utilisateur 12 effacé",
     "Ancien utilisateur 12 effacé"},
    {"ZoneNotFound", 410, {{17, 3}}, "EVEN_LIB_AUTRE", "Z. APB 3 erreur", "Z. APB 3 erreur(s)"},
    {"SectorNotFound",
     9002,
     {{17, 7}},
     "EVEN_LIB_AUTRE",
     "Secteur n°7 erreur",
     " Secteur n°7 erreur"},
};

class InProcessDecodingTest : public EventDecodingFixture,
                              public ::testing::WithParamInterface<LabelCase> {
protected:
    void SetUp() override {
        EventDecodingFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(site_.Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, "
                               "UTI_SOCIETE, AJOUT_UTIL) VALUES (12, 'Douze', 8, ?)",
                               {QDate(2026, 12, 20)}));
        ASSERT_TRUE(site_.Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, "
                               "IFU_PRENOM) VALUES (12, 'Douze', 'Jean')"));
        // No installed row names a sector at position 1.
        AddCatalogueRow(9002, "Secteur", "Test", "SOC", "", "");
    }

    // The in-process server's log and texts, the workstation in `languageOffset`.
    void UseInProcessTexts(int languageOffset) {
        QListWidget list;
        TFormCentralisation::FillListBoxCentralisation(list);
        log_ = std::make_unique<ServiceLog>(DataFolder(),
                                            TFormCentralisation::Variant(languageOffset, list));
    }

    DecodedEvent Decode(int code, const std::vector<std::pair<int, int>>& bytes) {
        QByteArray frame = EventFrame(code);
        for (const auto& [index, value] : bytes)
            frame[index] = static_cast<char>(value);
        const EventProcessing::Result result = Process(frame);
        EXPECT_TRUE(result.known);
        return result.event;
    }

    static QString Column(const DecodedEvent& event, const char* column) {
        const QString name = QLatin1String(column);
        if (name == "EVEN_LIB_MODUL")
            return event.EVEN_LIB_MODUL;
        if (name == "EVEN_TYP_MODUL")
            return event.EVEN_TYP_MODUL;
        if (name == "EVEN_NOM_UTIL")
            return event.EVEN_NOM_UTIL;
        return event.EVEN_LIB_AUTRE;
    }
};

TEST_P(InProcessDecodingTest, LabelIsWordedAsTheServerItIsIn) {
    const LabelCase& c = GetParam();
    EXPECT_EQ(Column(Decode(c.code, c.bytes), c.column), QString::fromUtf8(c.service));
    // The same in either language of the workstation: these labels are the server's French.
    for (int language : {0, 1000}) {
        UseInProcessTexts(language);
        EXPECT_EQ(Column(Decode(c.code, c.bytes), c.column), QString::fromUtf8(c.inProcess))
            << language;
    }
}

INSTANTIATE_TEST_SUITE_P(Labels, InProcessDecodingTest, ::testing::ValuesIn(LabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A Spanish workstation: the event's class and action in Spanish, the identifier type of a
// short frame in French; a French one: all French. The service in Spanish names the type in
// Spanish.
TEST_F(InProcessDecodingTest, CatalogueLabelsFollowTheWorkstationButTheIdentifierTypeIsFrench) {
    UseInProcessTexts(1000);
    DecodedEvent event = Decode(104, {{18, 9}, {19, 1}});
    EXPECT_EQ(event.EVEN_LIBELLE, "Acceso rechazado");
    EXPECT_EQ(event.EVEN_LIB_ACTION, "Identificador no válido");
    EXPECT_EQ(event.EVEN_NUM_BADGE, "Code PIN");

    UseInProcessTexts(0);
    event = Decode(104, {{18, 9}, {19, 1}});
    EXPECT_EQ(event.EVEN_LIBELLE, "Accès refusé");
    EXPECT_EQ(event.EVEN_LIB_ACTION, "Identifiant non valide");
    EXPECT_EQ(event.EVEN_NUM_BADGE, "Code PIN");

    log_ = std::make_unique<ServiceLog>(DataFolder());
    log_->SetLanguageOffset(1000);
    EXPECT_EQ(Decode(104, {{18, 9}, {19, 1}}).EVEN_NUM_BADGE, "Codigo PIN");
}

// The in-process server's log is French whatever the catalogue's language, with its own words
// where they differ from the service's.
TEST_F(InProcessDecodingTest, LogTextsAreFrenchWithTheServersOwnWords) {
    UseInProcessTexts(1000);
    log_->SetLanguageOffset(0);
    EXPECT_EQ(log_->Text(202), "Service Tessaline lancé");
    EXPECT_EQ(log_->Text(200), "Erreur lecture identifications BD");
    EXPECT_EQ(log_->Text(207), "Erreur lors du rafraichissement des centrales");
    EXPECT_EQ(log_->Text(221), " BD erreur lecteurs :");
    EXPECT_EQ(log_->Text(245), "BD erreur secteurs :");
    EXPECT_EQ(log_->Text(249), "BD erreur groupe ascenseurs :");
    EXPECT_EQ(log_->Text(260), "BD erreur événements :");
    EXPECT_EQ(log_->Text(273), "Socket tessaline, erreur client :\n");
    EXPECT_EQ(log_->Text(269), "Socket monitoring erreur client :\n");
    EXPECT_EQ(log_->Text(211), "Erreur lors du chargement du fichier .ini :\n");
    EXPECT_EQ(log_->Text(255), "Lecteur entrée");
}

} // namespace
} // namespace tess::test
