#include "workstation/events/TFormCentralisation.h"

#include "centralisation/TService_Tessaline.h"
#include "common/texts/MessageTable.h"
#include "common/texts/StringResources.h"
#include "workstation/core/HomeWindowFactory.h"

namespace tess {

namespace {

constexpr int French = 0;
constexpr int FirstStartDelayMs = 1000;

// One item of the window's list: the service text it stands for and, where they differ, its
// own words (else the service's French words). `lineFeed`: the code adds a line feed.
struct ListItem {
    int item;
    int serviceText;
    const char* words;
    bool lineFeed = false;
};

const ListItem ListItems[] = {
    {0, 200, "Erreur lecture identifications BD"},
    {1, 201, nullptr},
    {2, 202, nullptr},
    {3, 203, nullptr},
    {4, 263, nullptr},
    {5, 264, nullptr},
    {6, 265, nullptr},
    {7, 266, nullptr},
    {8, 267, nullptr},
    {9, 268, nullptr},
    {10, 273, "Socket tessaline, erreur client :", true},
    {11, 270, nullptr},
    {12, 271, nullptr},
    {13, 272, nullptr},
    {14, 269, "Socket monitoring erreur client :", true},
    {15, 204, nullptr},
    {16, 205, nullptr},
    {17, 206, nullptr},
    {18, 207, "Erreur lors du rafraichissement des centrales"},
    {19, 208, nullptr},
    {20, 210, nullptr},
    {21, 209, nullptr},
    {22, 211, "Erreur lors du chargement du fichier .ini :\n"},
    {23, 212, nullptr},
    {24, 213, nullptr},
    {25, 214, nullptr},
    {26, 215, nullptr},
    {27, 217, nullptr},
    {28, 218, nullptr},
    {29, 219, nullptr},
    {30, 220, nullptr},
    {31, 221, " BD erreur lecteurs :"},
    {33, 232, nullptr},
    {34, 224, nullptr},
    {35, 225, nullptr},
    {36, 226, "Ancien utilisateur "},
    {37, 227, nullptr},
    {38, 233, nullptr},
    {40, 235, nullptr},
    {41, 237, nullptr},
    {42, 239, nullptr},
    {43, 241, nullptr},
    {44, 242, nullptr},
    {46, 243, nullptr},
    {47, 244, nullptr},
    {48, 245, "BD erreur secteurs :"},
    {49, 246, " Secteur n°"},
    {50, 247, nullptr},
};
constexpr int ListItemCount = 51;

// Item 45: text 222 (" erreur") as the suffix of the sector's not-found label.
constexpr int SectorSuffixItem = 45;
constexpr int SectorPrefixText = 246;
constexpr int NotFoundSuffixText = 222;

// Texts of the workstation's message table, by the service text they stand for.
struct MessageText {
    int serviceText;
    bool infos;
    int index;
};

const MessageText MessageTexts[] = {
    {249, true, 58},   {260, true, 59},   {261, true, 60},   {262, true, 61},   {255, false, 212},
    {256, false, 213}, {257, false, 214}, {258, false, 215}, {259, false, 216},
};

// The labels whose not-found suffix is `lstInfos` 75 (" erreur(s)"), by their prefix text:
// anti-passback zones, user and automation schedules, families, holidays, output and lift
// groups.
constexpr int PluralSuffixInfo = 75;
const int PluralSuffixPrefixes[] = {234, 236, 238, 240, 242, 248, 250};

} // namespace

TFormCentralisation::TFormCentralisation(QWidget* owner, int catalogueLanguageOffset,
                                         ServiceParameters parameters)
    : QWidget(owner) {
    setObjectName(QStringLiteral("FormCentralisation"));
    setWindowTitle(QStringLiteral("Centralisation Tessaline"));
    setWindowFlags(Qt::Window);

    ListBoxCentralisation = new QListWidget(this);
    ListBoxCentralisation->setObjectName(QStringLiteral("ListBoxCentralisation"));
    ListBoxCentralisation->setVisible(false);
    FillListBoxCentralisation(*ListBoxCentralisation);

    server_ = std::make_unique<TService_Tessaline>(
        std::move(parameters), nullptr, Variant(catalogueLanguageOffset, *ListBoxCentralisation));
    // The service's start: the log line, the registry read and deciphered, the status reset and
    // the first start sequence armed.
    server_->ServiceStart();
    hide();
}

TFormCentralisation::~TFormCentralisation() {
    FormDestroy();
}

void TFormCentralisation::FormDestroy() {
    if (!server_)
        return;
    server_->ServiceStop();
    // The database thread ends first, its queued steps run while everything they use is there.
    if (!server_->StopDatabaseThread()) {
        // A step still waits on a database server that does not answer, and uses the server's
        // log, outage and forwarding when it returns: the server is left to it (logged), its
        // command port closed so that the next site's server may listen.
        server_->CommandPort().Close();
        (void)server_.release();
        return;
    }
    // Its command port closes with it.
    server_.reset();
}

void TFormCentralisation::FillListBoxCentralisation(QListWidget& list) {
    list.clear();
    for (int i = 0; i < ListItemCount; ++i)
        list.addItem(QString());
    for (const ListItem& item : ListItems)
        list.item(item.item)->setText(item.words
                                          ? QString::fromUtf8(item.words)
                                          : StringResources::Localised(item.serviceText, French));
    list.item(SectorSuffixItem)->setText(StringResources::Localised(NotFoundSuffixText, French));
}

ServiceParameters TFormCentralisation::InProcessParameters() {
    ServiceParameters parameters = ServiceParameters::Defaults();
    parameters.startDelayMs = FirstStartDelayMs;
    return parameters;
}

ServerVariant TFormCentralisation::Variant(int catalogueLanguageOffset, const QListWidget& texts) {
    ServerVariant variant = ServerVariant::InProcess(catalogueLanguageOffset);
    const auto item = [&texts](int index) {
        const QListWidgetItem* found = texts.item(index);
        return found ? found->text() : QString();
    };
    for (const ListItem& listItem : ListItems)
        variant.texts.insert(listItem.serviceText,
                             item(listItem.item) +
                                 (listItem.lineFeed ? QStringLiteral("\n") : QString()));
    variant.notFoundSuffixes.insert(SectorPrefixText, item(SectorSuffixItem));
    for (const MessageText& text : MessageTexts)
        variant.texts.insert(text.serviceText, text.infos
                                                   ? MessageTable::Infos(text.index, French)
                                                   : MessageTable::Textes(text.index, French));
    for (int prefix : PluralSuffixPrefixes)
        variant.notFoundSuffixes.insert(prefix, MessageTable::Infos(PluralSuffixInfo, French));
    return variant;
}

void TFormCentralisation::Register(HomeWindowFactory& factory, std::function<int()> languageOffset,
                                   ServiceParameters parameters) {
    factory.Register(QStringLiteral("TFormCentralisation"),
                     [languageOffset, parameters](QWidget* owner, Session*, int) -> QWidget* {
                         return new TFormCentralisation(
                             owner, languageOffset ? languageOffset() : 0, parameters);
                     });
}

} // namespace tess
