/*
 * Runs the workstation's home window: it connects the application database, opens the operator's
 * session and leads to the windows of one site through tiles, boards and popups. The first show
 * posts a message whose handler connects and opens the session; later changes of session or site
 * end in a refresh that reads the rights again and sets the tiles. Tile clicks pass through a
 * guard that turns an exception into an error box. A factory creates the windows behind the tiles
 * by name. Closing a site asks its child windows first, and one that refuses keeps site and
 * session open.
 */
#include "workstation/core/TfrmAccueil.h"

#include "common/LanguageSettings.h"
#include "common/TextHelpers.h"
#include "common/platform/DataFolder.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "common/texts/StringResources.h"
#include "common/texts/TextTranslation.h"
#include "workstation/core/ApplicationConnectionError.h"
#include "workstation/core/ConstantEnabler.h"
#include "workstation/core/HomeBanner.h"
#include "workstation/core/HomeRefreshRules.h"
#include "workstation/core/PlaceholderSiteDialogs.h"
#include "workstation/core/PlaceholderWindows.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteArchiveActions.h"
#include "workstation/core/SiteDefinition.h"
#include "workstation/core/SiteLifeCycle.h"
#include "workstation/core/SupervisorActions.h"
#include "workstation/core/TAboutBox.h"
#include "workstation/core/TdlgBasedeDonnees.h"
#include "workstation/core/TdlgLangues.h"
#include "workstation/core/TdlgOperateurIdentification.h"
#include "workstation/core/TdlgOperateurSelection.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/core/TfrmMessages.h"
#include "workstation/core/TfrmParentChild.h"
#include "workstation/core/WorkstationLockFolder.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tess {

// The destructor resets this pointer when it still designates the window being destroyed, so a
// second window that took its place is left alone.
TfrmAccueil* frmAccueil = nullptr;

// MajAccueil looks each name up with Tile and uses the result without a null test, so a name added
// here must belong to a tile that BuildBoards creates. The tile command_personsPresent is left out
// because it copies the state of command_APBAreas.
const QStringList TfrmAccueil::GatedTiles = {
    QStringLiteral("command_readerGroups"),
    QStringLiteral("command_outputGroups"),
    QStringLiteral("command_families"),
    QStringLiteral("command_userSchedule"),
    QStringLiteral("command_areas"),
    QStringLiteral("command_APBAreas"),
    QStringLiteral("command_automationScheduler"),
    QStringLiteral("command_users"),
    QStringLiteral("command_elevatorGroups"),
    QStringLiteral("command_closedDays"),
    QStringLiteral("command_accessPoint"),
    QStringLiteral("command_log"),
    QStringLiteral("command_crysisManagement"),
    QStringLiteral("settings_families"),
    QStringLiteral("settings_readerGroups"),
    QStringLiteral("settings_automationSchedules"),
    QStringLiteral("settings_usersSchedules"),
    QStringLiteral("settings_IDs"),
    QStringLiteral("settings_closedDays"),
    QStringLiteral("settings_areas"),
    QStringLiteral("settings_users"),
    QStringLiteral("settings_APBAreas"),
    QStringLiteral("connection_settings"),
    QStringLiteral("connection_time"),
    QStringLiteral("connection_diagnostic"),
    QStringLiteral("connection_search"),
    QStringLiteral("connection_equipment"),
};

namespace {

// The window's hidden texts, by index.
const QStringList HomeTexts = {
    QStringLiteral("Lors de la connexion à la base de données"),
    QStringLiteral("Accueil"),
    QStringLiteral("Exploitation"),
    QStringLiteral("Paramétrage"),
    QStringLiteral("Maintenance"),
    QStringLiteral("Identifiez-vous"),
    QStringLiteral("Lors de l'activation des tuiles"),
    QStringLiteral("Nom du site vide."),
    QStringLiteral("Une erreur est survenue lors de l'ouverture du site"),
    QStringLiteral("Une erreur est survenue lors de la modification du site"),
    QStringLiteral("Une erreur est survenue lors de la fermeture du site"),
    QStringLiteral("Suppression du site en cours..."),
    QStringLiteral("Veuillez patienter SVP..."),
    QStringLiteral("Arrêt centralisation, importation en cours..."),
    QStringLiteral("Importation terminée."),
    QStringLiteral("Une erreur est survenue lors de l'importation :"),
    QStringLiteral("Exportation terminée."),
    QString(),
    QString(),
};

// Indexes used here.
constexpr int TextHome = 1;
constexpr int TextOperation = 2;
constexpr int TextSettings = 3;
constexpr int TextMaintenance = 4;
constexpr int TextLogin = 5;
constexpr int TextTileActivation = 6;
// These indexes count from 0 in HomeTexts: 10 is the text about a failure while closing the site.
// A text inserted earlier in that list shifts the ones behind it, and these constants must move
// with them.
constexpr int TextSiteCloseFailed = 10;

// lstTextes used here.
constexpr int TextSaveError = 5;
// These belong to MessageTable::Textes, which has its own numbering: 5 is the save error there,
// while 5 in HomeTexts is the login prompt. The two sets must not be mixed.
constexpr int TextDeleteError = 6;
constexpr int TextQuit = 29;
constexpr int TextManualMissing = 33;
constexpr int TextDeleteAdministratorPassword = 51;
constexpr int TextDeleteOperator = 52;

// The operator whose session opens without a login when no operator holds a password. Deleting
// this operator clears the password and keeps the record, so the record stays there to be loaded.
constexpr qint32 AdministratorId = 1;

// String resource: the lock folder lost, the databases closed (the folder follows).
constexpr int TextLockFolderLost = 296;

// Tiles keep these sizes in pixels whatever the window's size; the width also decides where a
// caption is broken into lines.
const QSize HomeTileSize(230, 150);
const QSize BoardTileSize(180, 110);
const QSize PopupTileSize(180, 58);
// The navigation bar takes its own width from this one, with 8 pixels more for its margins.
const QSize NavigationTileSize(176, 64);
// The blank inside a tile's border, around its caption.
constexpr int TilePadding = 6;

// One board: its component name, its navigation tab, its title and its help context.
struct BoardTile {
    // Serves three uses: the object name Tile searches for, the key BoardTileClick chooses by, and
    // the name the factory receives to create the window.
    const char* name;
    // Read as UTF-8, unlike the two other fields, which are read as Latin-1. A line break given
    // here survives the wrapping.
    const char* caption;
    // Put as it stands into the tile's style sheet as the background while the tile is enabled.
    const char* colour;
};

// The order gives the place on the board, filled row by row with four columns: command_users is
// entry 7 counted from 0, so it lands in row 1, column 3. The 14 entries make three full rows and
// one of two.
const BoardTile CommandTiles[] = {
    {"command_readerGroups", "GROUPE DE\nLECTEURS", "#1f6fb2"},
    {"command_outputGroups", "GROUPE DE\nSORTIES", "#1f6fb2"},
    {"command_families", "FAMILLES", "#2e8b57"},
    {"command_userSchedule", "HORLOGES\nUTILISATEURS", "#2e8b57"},
    {"command_areas", "SECTEURS", "#6a4c9c"},
    {"command_APBAreas", "ZONES\nANTI-PASSBACK", "#6a4c9c"},
    {"command_automationScheduler", "HORLOGES\nAUTOMATISMES", "#b8860b"},
    {"command_users", "UTILISATEURS", "#2e8b57"},
    {"command_elevatorGroups", "GROUPE\nD'ASCENSEURS", "#1f6fb2"},
    {"command_closedDays", "JOURS FERIES", "#b8860b"},
    {"command_accessPoint", "COMMANDE\nPOINTS D'ACCES", "#c0392b"},
    {"command_log", "HISTORIQUE", "#4a5a6a"},
    {"command_crysisManagement", "GESTION DE CRISE", "#c0392b"},
    {"command_personsPresent", "PRESENTS ZONES\nANTI-PASSBACK", "#6a4c9c"},
};

// Nine entries over three columns fill a square of three rows. Their common prefix matters:
// IsListWindowTile recognises these tiles by it.
const BoardTile SettingsTiles[] = {
    {"settings_families", "FAMILLES\nD'UTILISATEURS", "#2e8b57"},
    {"settings_readerGroups", "GROUPES DE\nLECTEURS", "#1f6fb2"},
    {"settings_automationSchedules", "HORAIRES\nAUTOMATISMES", "#b8860b"},
    {"settings_usersSchedules", "HORAIRES\nUTILISATEURS", "#b8860b"},
    {"settings_IDs", "IDENTIFIANTS,\nBADGES, CODES", "#c0392b"},
    {"settings_closedDays", "JOURS FERIES", "#b8860b"},
    {"settings_areas", "SECTEURS", "#6a4c9c"},
    {"settings_users", "UTILISATEURS", "#2e8b57"},
    {"settings_APBAreas", "ZONES\nANTI-PASSBACK", "#6a4c9c"},
};

// Qt reads a single ampersand in a button's text as the mark of a shortcut key, so a visible one
// is written twice. Of these five tiles, connection_equipment opens a list window and the others
// open a modal dialog.
const BoardTile ConnectionTiles[] = {
    {"connection_settings", "CONNEXION && PARAMETRAGES", "#1f6fb2"},
    {"connection_time", "MISE A L'HEURE CENTRALES", "#b8860b"},
    {"connection_diagnostic", "DIAGNOSTIC EQUIPEMENTS SITE", "#c0392b"},
    {"connection_search", "RECHERCHE AUTOMATIQUE CENTRALES", "#2e8b57"},
    {"connection_equipment", "EQUIPEMENTS", "#4a5a6a"},
};

// The validation command windows of the operation board and the object kind of each.
int CommandKindOf(const QString& tile) {
    // Built at the first call and kept for the later ones.
    static const QHash<QString, int> kinds = {
        {QStringLiteral("command_readerGroups"), 6},
        {QStringLiteral("command_families"), 7},
        {QStringLiteral("command_areas"), 8},
        {QStringLiteral("command_userSchedule"), 9},
        {QStringLiteral("command_automationScheduler"), 10},
        {QStringLiteral("command_closedDays"), 11},
        {QStringLiteral("command_outputGroups"), 12},
        {QStringLiteral("command_elevatorGroups"), 13},
    };
    // A tile without an entry, such as command_users or command_log, gets 0, and the factory still
    // receives that value as its argument.
    return kinds.value(tile, 0);
}

bool IsListWindowTile(const QString& tile) {
    // The prefix test covers the whole settings board, so a tile added there under that prefix
    // opens as a list window without a change here.
    return tile.startsWith(QLatin1String("settings_")) ||
           tile == QLatin1String("connection_equipment");
}

// A tile's caption broken into lines at its blanks where a line would not fit the tile: the
// tiles have a fixed size and their captions come in several languages. The explicit line
// breaks stay; a single word wider than the tile stays whole.
QString WrapTileCaption(const QString& caption, const QFont& font, int width) {
    // Measured in the weight the tile is drawn with: its style sheet asks for 600, and the normal
    // weight would give widths that are too small and lines that overflow.
    QFont bold = font;
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    // The room left for text: for a board tile 180 pixels wide, 180 less 12 of padding gives 168,
    // and the width of two blanks is taken off as a reserve.
    const int available = width - TilePadding * 2 - metrics.horizontalAdvance(QLatin1Char(' ')) * 2;
    QStringList lines;
    // Each given line is wrapped by itself, so the explicit breaks hold. Runs of blanks shrink to
    // one because empty parts are skipped, and an empty given line comes out as an empty line.
    for (const QString& given : caption.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : given.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // The size is taken with the mnemonic flag so that a doubled ampersand counts as the
            // one that is shown. The test for an empty line lets the first word in at any width;
            // without it a word that is too wide would push out an empty line first.
            if (!line.isEmpty() && metrics.size(Qt::TextShowMnemonic, longer).width() > available) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        // The loop stores a line when the next word overflows it, so the last one is still pending
        // here.
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString WithoutLastSeparator(QString folder) {
    // The size test keeps the root folder: "/data//" becomes "/data", while "/" stays as it is and
    // does not turn into an empty path. Callers append "/name" to the result.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace

// ------------------------------------------------------------------------------- the form

TfrmAccueil::TfrmAccueil(TdmApplication& application, SiteOpener& sites, MessageSink& messages,
                         QWidget* parent)
    : QMainWindow(parent), application_(application), sites_(sites), messages_(messages),
      placeholderDialogs_(std::make_unique<PlaceholderSiteDialogs>(messages)) {
    setObjectName(QStringLiteral("frmAccueil"));
    // Receives the placeholder dialogs by reference, which is why the initialiser list creates
    // them beforehand. SetSiteDialogs can put others in their place later.
    lifeCycle_ = std::make_unique<SiteLifeCycle>(application_, sites_, messages_, *this,
                                                 *placeholderDialogs_);
    setWindowTitle(QStringLiteral("TESSALINE"));
    // Site file names draw on QRandomGenerator, which seeds itself.
    dataFolder_ = WithoutLastSeparator(tess::DataFolder());
    // The database is looked for beside the data; ConnectApplicationDatabase falls back to the
    // same folder when this one is empty.
    databaseFolder_ = dataFolder_;
    documentsFolder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    languageCode_ = LanguageSettings::Read(LanguageSettings::ProgramPath());
    helpFile_ =
        dataFolder_ + (languageCode_ == QLatin1String("ESP") ? QStringLiteral("/Tessaline_ENG.chm")
                                                             : QStringLiteral("/Tessaline_FR.chm"));
    helpContext_ = HelpHome;
    // The property holds the starting value. F1 reads the member helpContext_, which follows the
    // pointer, the open popup and the chosen board.
    setProperty("HelpContext", helpContext_);

    // Comes before the sizing and the application-wide event filter below: the resize and filter
    // code uses the labels, boards and navigation bar without testing that they exist.
    BuildForm();

    resize(1044, 786);
    setMinimumSize(1024, 768);
    // Qt gives no primary screen when none is attached; the window then keeps its size and the
    // position the system picks.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        // Puts the window's middle on the middle of the area free of task bars. With 1920 x 1080
        // available from 0,0 the middles are 959,539 and 521,392, so the window goes to 438,147.
        move(desktop.center() - rect().center());
        const QSize full = screen->size();
        // The whole screen is tested here, task bar included, and one side that is too small is
        // enough: 1366 x 768 is maximised, while 1280 x 1024 keeps the normal size.
        if (full.height() < 1024 || full.width() < 1280) {
            setWindowState(Qt::WindowMaximized);
            // This test takes the free height instead: a 768 pixel screen with a 40 pixel task bar
            // leaves 728 and sets the flag.
            if (desktop.height() <= 740)
                stylePaintsNothing_ = true;
        }
    }

    // The folder is captured by value because the handler runs through a stored function. Having
    // this window as context ends the connection when the window is destroyed.
    connect(&WorkstationLockFolder::Instance(), &WorkstationLockFolder::LockFolderLost, this,
            [this](const QString& folder) { Guarded([this, folder] { LockFolderLost(folder); }); });
    // The database server back after an outage: the tiles read the rights again, and a window
    // that started while it did not answer goes on as after its first connection.
    connect(&application_.Outage(), &WorkstationOutage::Ended, this, [this] {
        // The waiting flag tells a window that never had its first connection from one whose
        // server came back. The refresh follows in both cases, since the tiles went off without a
        // read during the outage.
        Guarded([this] {
            if (awaitingServer_)
                ApplicationDatabaseBack();
            MajAccueil();
        });
    });

    // F1 anywhere in the program opens the help at this window's context.
    qApp->installEventFilter(this);
    // The desktop announces the end of its session with this signal; the handler sets the flags
    // that let the window close without a question.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { QueryEndSession(); });
}

TfrmAccueil::~TfrmAccueil() {
    // Removed first: the filter covers the whole application, and an event delivered during the
    // steps below would reach a window that is half taken down.
    qApp->removeEventFilter(this);
    // Makes CloseSite skip the closing of child windows and the refresh of the tiles, which have
    // no place in a window that is going away.
    closing_ = true;
    // An exception that left a destructor would end the program, so a failed close of the site is
    // reported here and the clean-up goes on.
    try {
        CloseSite();
    } catch (const std::exception& e) {
        messages_.Error(ExceptionMessages(e));
    }
    // The enablers were built on tiles and on the application object, so they go while both still
    // exist.
    enablers_.clear();
    if (application_.IsConnected()) {
        // The session ends while its journal can still be written: ended after the connection
        // is closed, its "Fermeture de la session." would be lost at every end of the program.
        application_.SetCurrentSession(nullptr);
        application_.CloseApplicationDatabase();
    } else if (awaitingServer_) {
        // No attempt goes on for a window that is gone.
        application_.CloseApplicationDatabase();
        application_.Outage().Abandon();
    }
    // Another window may have taken the global pointer in the meantime; that one must keep it.
    if (frmAccueil == this)
        frmAccueil = nullptr;
}

void TfrmAccueil::BuildForm() {
    QFont font = this->font();
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(16);
    // Set before the first tile is made: SetTileCaption measures captions with this window's font,
    // and a later change would leave line breaks computed for another one. The size is in pixels,
    // like the tiles.
    setFont(font);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    auto* row = new QHBoxLayout(client);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The bar is built before the tiles and popups because eventFilter reads its hidden state, and
    // the home tiles and popups install that filter on themselves while they are built.
    BuildNavigation();
    panelNavigation->setParent(client);
    row->addWidget(panelNavigation);

    auto* stackHost = new QWidget(client);
    auto* stack = new QStackedLayout(stackHost);
    // Both layers stay shown, one above the other. Hiding PanelFond is what uncovers the area of
    // the child windows, and showing it again covers them.
    stack->setStackingMode(QStackedLayout::StackAll);
    mdiArea = new QMdiArea(stackHost);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    mdiArea->setBackground(QColor(0x1b, 0x1e, 0x23));
    PanelFond = new QWidget(stackHost);
    PanelFond->setObjectName(QStringLiteral("PanelFond"));
    PanelFond->setAutoFillBackground(true);
    PanelFond->setStyleSheet(QStringLiteral(
        "#PanelFond { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #20252c, "
        "stop:1 #0d0f12); }"));
    stack->addWidget(mdiArea);
    stack->addWidget(PanelFond);
    // With this stacking mode the current widget is the one raised to the top, so the boards start
    // in front.
    stack->setCurrentWidget(PanelFond);
    row->addWidget(stackHost, 1);
    setCentralWidget(client);

    imgLogo = new QLabel(QStringLiteral("TESSALINE"), PanelFond);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setStyleSheet(
        QStringLiteral("color: #e8eef4; font-size: 44px; font-weight: 300; letter-spacing: 12px;"));
    // PanelFond has no layout: its labels and boards are sized by hand and placed by
    // AdvMetroFormResize, and the banner's place is computed from this size.
    imgLogo->adjustSize();
    LabelChoix = new QLabel(PanelFond);
    LabelChoix->setObjectName(QStringLiteral("LabelChoix"));
    LabelChoix->setStyleSheet(QStringLiteral("color: #8a939c; font-size: 37px;"));
    LabelChoix->move(24, 16);
    LabelConnectionState = new QLabel(PanelFond);
    LabelConnectionState->setObjectName(QStringLiteral("LabelConnectionState"));
    LabelConnectionState->setWordWrap(true);
    LabelConnectionState->setAlignment(Qt::AlignCenter);
    LabelConnectionState->setStyleSheet(QStringLiteral("color: #ffc46b; font-size: 15px;"));
    LabelConnectionState->hide();
    // Stays hidden and serves as a table of texts: ListBoxText reads its rows, whose order is that
    // of HomeTexts.
    ListBoxFormAccueil = new QListWidget(PanelFond);
    ListBoxFormAccueil->setObjectName(QStringLiteral("ListBoxFormAccueil"));
    ListBoxFormAccueil->addItems(HomeTexts);
    ListBoxFormAccueil->hide();

    BuildHomeBoard();
    BuildBoards();
    BuildPopups();
}

// Makes the tiles of the home board, the boards, the popups and the navigation bar alike, so a
// change of style here reaches them all. The tile belongs to the given parent, and the caller
// connects its click.
QToolButton* TfrmAccueil::MakeTile(QWidget* parent, const QString& name, const QString& caption,
                                   const QSize& size, const QString& colour) {
    auto* tile = new QToolButton(parent);
    tile->setObjectName(name);
    tile->setFixedSize(size);
    // Comes after the fixed size, because the caption is broken to the tile's present width.
    SetTileCaption(tile, caption);
    tile->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The padding is the same constant that WrapTileCaption subtracts; with a different number
    // here, captions would be broken for a width they do not have.
    tile->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; color: white; border: none; "
                       "font-weight: 600; padding: %2px; text-align: left; }"
                       "QToolButton:hover { border: 2px solid #e8eef4; }"
                       "QToolButton:disabled { background: #3a3f46; color: #7c838b; }")
            .arg(colour)
            .arg(TilePadding));
    return tile;
}

void TfrmAccueil::SetTileCaption(QToolButton* tile, const QString& caption) {
    // As in the captions, "&&" shows one ampersand. The caption is put into the process
    // language before it is broken into lines: the lines of a broken caption are no text of
    // their own that the window's translation would find.
    tile->setText(WrapTileCaption(TextTranslation::Localised(caption), font(), tile->width()));
}

void TfrmAccueil::BuildHomeBoard() {
    panelCentrage = new QWidget(PanelFond);
    panelCentrage->setObjectName(QStringLiteral("panelCentrage"));
    auto* grid = new QGridLayout(panelCentrage);
    grid->setSpacing(8);
    grid->setContentsMargins(0, 0, 0, 0);
    home_sites = MakeTile(panelCentrage, QStringLiteral("home_sites"), QStringLiteral("SITES"),
                          HomeTileSize, QStringLiteral("#1f6fb2"));
    home_session = MakeTile(panelCentrage, QStringLiteral("home_session"),
                            QStringLiteral("SESSION"), HomeTileSize, QStringLiteral("#2e8b57"));
    home_settings =
        MakeTile(panelCentrage, QStringLiteral("home_settings"), QStringLiteral("PREFERENCES"),
                 HomeTileSize, QStringLiteral("#b8860b"));
    home_operators =
        MakeTile(panelCentrage, QStringLiteral("home_operators"), QStringLiteral("OPERATEURS"),
                 HomeTileSize, QStringLiteral("#6a4c9c"));
    home_help = MakeTile(panelCentrage, QStringLiteral("home_help"), QStringLiteral("AIDE"),
                         HomeTileSize, QStringLiteral("#4a5a6a"));
    grid->addWidget(home_sites, 0, 0);
    grid->addWidget(home_session, 0, 1);
    grid->addWidget(home_settings, 0, 2);
    grid->addWidget(home_operators, 1, 0);
    grid->addWidget(home_help, 1, 1);
    panelCentrage->adjustSize();
    // As the form defines them, until the first refresh.
    home_sites->setEnabled(false);
    // The tiles for preferences and help are left enabled, so both can be reached before any
    // database answers.
    home_session->setEnabled(false);
    home_operators->setEnabled(false);

    // The click handlers run inside Guarded, so an exception from one of them ends as a message
    // here and does not travel through Qt's signal code.
    connect(home_sites, &QToolButton::clicked, this,
            [this] { Guarded([this] { home_sitesClick(); }); });
    connect(home_session, &QToolButton::clicked, this,
            [this] { Guarded([this] { home_sessionClick(); }); });
    connect(home_settings, &QToolButton::clicked, this,
            [this] { Guarded([this] { home_settingsClick(); }); });
    connect(home_operators, &QToolButton::clicked, this,
            [this] { Guarded([this] { home_operatorsClick(); }); });
    connect(home_help, &QToolButton::clicked, this,
            [this] { Guarded([this] { home_helpClick(); }); });
    // Watched for the pointer entering and leaving, which moves the help context to the tile under
    // it.
    for (QToolButton* tile : {home_sites, home_session, home_settings, home_operators, home_help})
        tile->installEventFilter(this);
}

void TfrmAccueil::BuildBoards() {
    // Builds one board from its table and returns it hidden; tileNavigationClick shows it when its
    // tab is chosen. The count travels beside the pointer because the array's length is lost in
    // the parameter.
    const auto build = [this](const QString& name, const BoardTile* tiles, int count, int columns) {
        auto* board = new QWidget(PanelFond);
        board->setObjectName(name);
        auto* grid = new QGridLayout(board);
        grid->setSpacing(6);
        grid->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < count; ++i) {
            const QString tileName = QString::fromLatin1(tiles[i].name);
            QToolButton* tile = MakeTile(board, tileName, QString::fromUtf8(tiles[i].caption),
                                         BoardTileSize, QString::fromLatin1(tiles[i].colour));
            // Off until MajAccueil has read the rights, so a board never offers a command before
            // the operator's rights are known.
            tile->setEnabled(false);
            // The name is captured by value: the string lives for one turn of the loop, the
            // connection as long as the tile.
            connect(tile, &QToolButton::clicked, this,
                    [this, tileName] { Guarded([this, tileName] { BoardTileClick(tileName); }); });
            // Division gives the row and the remainder the column: entry 5 on a board of four
            // columns goes to row 1, column 1.
            grid->addWidget(tile, i / columns, i % columns);
        }
        // Fixes the size that the centring reads, since no layout gives the board one.
        board->adjustSize();
        board->hide();
        return board;
    };
    panelCentrageCommandes = build(QStringLiteral("panelCentrageCommandes"), CommandTiles,
                                   int(std::size(CommandTiles)), 4);
    panelCentrageParametrage = build(QStringLiteral("panelCentrageParametrage"), SettingsTiles,
                                     int(std::size(SettingsTiles)), 3);
    panelCentrageConnexion = build(QStringLiteral("panelCentrageConnexion"), ConnectionTiles,
                                   int(std::size(ConnectionTiles)), 3);
}

// Gives back the frame and hands the inner panel out through the reference. The tiles go into that
// panel, so that its height can follow the number of tiles shown.
QFrame* TfrmAccueil::MakePopup(const QString& name, const QString& panelName, QWidget*& panel) {
    // A Qt popup closes by itself on a click outside it, without a call from this code. That is
    // why the end of a popup is noticed through its Hide event.
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setObjectName(name);
    popup->setStyleSheet(QStringLiteral("QFrame#%1 { background: #15181c; }").arg(name));
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    panel = new QWidget(popup);
    panel->setObjectName(panelName);
    auto* flow = new QVBoxLayout(panel);
    flow->setContentsMargins(0, 0, 0, 0);
    // FitPanelHeight adds this one pixel for each shown tile, so the two values belong together.
    flow->setSpacing(1);
    flow->setAlignment(Qt::AlignTop);
    layout->addWidget(panel);
    popup->installEventFilter(this);
    return popup;
}

void TfrmAccueil::BuildPopups() {
    // The handler is copied into the connection and outlives this function. What it captures must
    // do the same, hence names by value and this window.
    const auto add = [this](QWidget* panel, const QString& name, const QString& caption,
                            const QString& colour, const std::function<void()>& handler) {
        QToolButton* tile = MakeTile(panel, name, caption, PopupTileSize, colour);
        panel->layout()->addWidget(tile);
        connect(tile, &QToolButton::clicked, this, [this, handler] { Guarded(handler); });
        return tile;
    };
    popupSites = MakePopup(QStringLiteral("popupSites"), QStringLiteral("panelSites"), panelSites);
    const QString siteColour = QStringLiteral("#1f6fb2");
    const std::pair<const char*, const char*> siteTiles[] = {
        {"tileSiteNouveau", "Ajouter"},     {"tileSiteOuvrir", "Ouvrir"},
        {"tileSiteModifier", "Modifier"},   {"tileSiteFermer", "Fermer"},
        {"tileSiteSupprimer", "Supprimer"}, {"tileSiteImporter", "Importer"},
        {"tileSiteExporter", "Exporter"},
    };
    for (const auto& [name, caption] : siteTiles) {
        const QString tileName = QString::fromLatin1(name);
        // Closing has a handler of its own because its failure is shown under its own heading; the
        // other six names are told apart in SiteAction.
        add(panelSites, tileName, QString::fromUtf8(caption), siteColour, [this, tileName] {
            if (tileName == QLatin1String("tileSiteFermer"))
                tileSiteFermerClick();
            else
                SiteAction(tileName);
        });
    }

    popupOperateurs = MakePopup(QStringLiteral("popupOperateurs"),
                                QStringLiteral("panelOperateurs"), panelOperateurs);
    const QString operatorColour = QStringLiteral("#6a4c9c");
    add(panelOperateurs, QStringLiteral("operators_add"), QStringLiteral("Ajouter"), operatorColour,
        [this] { operators_addClick(); });
    add(panelOperateurs, QStringLiteral("operators_modify"), QStringLiteral("Modifier"),
        operatorColour, [this] { operators_modifyClick(); });
    add(panelOperateurs, QStringLiteral("operators_delete"), QStringLiteral("Supprimer"),
        operatorColour, [this] { operators_deleteClick(); });

    popupPreferences = MakePopup(QStringLiteral("popupPreferences"),
                                 QStringLiteral("panelPreferences"), panelPreferences);
    const QString preferenceColour = QStringLiteral("#b8860b");
    add(panelPreferences, QStringLiteral("tilePrefBD"), QStringLiteral("Base de\ndonnées"),
        preferenceColour, [this] { tilePrefBDClick(); });
    add(panelPreferences, QStringLiteral("tilePerfLangues"), QStringLiteral("Langues"),
        preferenceColour, [this] { tilePerfLanguesClick(); });

    popupAide = MakePopup(QStringLiteral("popupAide"), QStringLiteral("panelAide"), panelAide);
    const QString helpColour = QStringLiteral("#4a5a6a");
    add(panelAide, QStringLiteral("tileAideManuel"), QStringLiteral("Aide\ndu logiciel"),
        helpColour, [this] { tileAideManuelClick(); });
    add(panelAide, QStringLiteral("tileAideAbout"), QStringLiteral("A propos ..."), helpColour,
        [this] { tileAideAboutClick(); });

    // A first height with the tiles as built; the refreshes fit the panels again once they have
    // hidden what does not apply.
    for (QWidget* panel : {panelSites, panelOperateurs, panelPreferences, panelAide})
        FitPanelHeight(panel);
}

void TfrmAccueil::BuildNavigation() {
    panelNavigation = new QWidget(this);
    panelNavigation->setObjectName(QStringLiteral("panelNavigation"));
    panelNavigation->setAutoFillBackground(true);
    panelNavigation->setStyleSheet(QStringLiteral("#panelNavigation { background: #101316; }"));
    // 176 pixels of tile and the margins of 4 on both sides make 184, which the layout below
    // depends on.
    panelNavigation->setFixedWidth(NavigationTileSize.width() + 8);
    auto* column = new QVBoxLayout(panelNavigation);
    column->setContentsMargins(4, 8, 4, 8);
    column->setSpacing(4);
    navigationGroup_ = new QButtonGroup(this);
    // Checking one tab unchecks the others, so a test on the home tab alone tells whether another
    // board is selected.
    navigationGroup_->setExclusive(true);
    const auto tab = [this, column](const QString& name, const QString& caption) {
        QToolButton* button =
            MakeTile(panelNavigation, name, caption, NavigationTileSize, QStringLiteral("#262b31"));
        button->setCheckable(true);
        // Added to the sheet that MakeTile set; replacing it would lose the colours, the padding
        // and the disabled look.
        button->setStyleSheet(button->styleSheet() +
                              QStringLiteral("QToolButton:checked { background: #1f6fb2; }"));
        navigationGroup_->addButton(button);
        column->addWidget(button);
        return button;
    };
    nav_home = tab(QStringLiteral("nav_home"), QStringLiteral("ACCUEIL"));
    nav_exploitation = tab(QStringLiteral("nav_exploitation"), QStringLiteral("EXPLOITATION"));
    nav_siteSettings = tab(QStringLiteral("nav_siteSettings"), QStringLiteral("PARAMETRAGE"));
    nav_events = tab(QStringLiteral("nav_events"), QStringLiteral("FIL DE L'EAU"));
    nav_supervision = tab(QStringLiteral("nav_supervision"), QStringLiteral("SUPERVISION"));
    nav_video = tab(QStringLiteral("nav_video"), QStringLiteral("VIDEO"));
    nav_siteConnectionSettings =
        tab(QStringLiteral("nav_siteConnectionSettings"), QStringLiteral("MAINTENANCE"));
    column->addStretch(1);
    // No supervisor program and no video here: these two stay disabled.
    nav_supervision->setEnabled(false);
    nav_video->setEnabled(false);
    nav_home->setChecked(true);
    // This signal comes from a click, not from setChecked. Code that selects a tab itself must
    // therefore call tileNavigationClick as well, as ShowConnectionState does.
    connect(navigationGroup_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
        Guarded([this, button] {
            if (button == nav_supervision)
                nav_supervisionClick();
            else
                tileNavigationClick(button);
        });
    });
    // The bar belongs to an open site; UpdateNavigationBar shows it once there is one.
    panelNavigation->hide();
}

// Sums the shown tiles with one pixel each: three popup tiles of 58 give 177. The test reads each
// tile's own hidden flag, because isVisible is false for every tile while the popup is closed.
// With no tile shown the height is 0.
void TfrmAccueil::FitPanelHeight(QWidget* panel) {
    int height = 0;
    for (QToolButton* tile : panel->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (!tile->isHidden())
            height += tile->height() + 1;
    panel->setFixedHeight(height);
    // The frame around the panel must shrink or grow with it, as ShowPopup places the frame by its
    // width.
    if (QWidget* popup = panel->parentWidget())
        popup->adjustSize();
}

// ------------------------------------------------------------------------- accessors

QToolButton* TfrmAccueil::Tile(const QString& name) const {
    // The search goes through the whole tree below the window, so tile names have to be unique
    // across boards and popups.
    if (QToolButton* tile = findChild<QToolButton*>(name))
        return tile;
    // The popups are windows of their own, still children of this one.
    for (QFrame* popup : {popupSites, popupOperateurs, popupPreferences, popupAide})
        if (QToolButton* tile = popup->findChild<QToolButton*>(name))
            return tile;
    // Callers such as MajAccueil use the result directly, so null here means that a name does not
    // match what was built.
    return nullptr;
}

TfrmParentChild* TfrmAccueil::ListWindow(const QString& tileName) const {
    return listWindows_.value(tileName);
}

QString TfrmAccueil::ListBoxText(int index) const {
    // A row outside the list gives no item, and the caller gets an empty text.
    const QListWidgetItem* item = ListBoxFormAccueil->item(index);
    return item ? item->text() : QString();
}

bool TfrmAccueil::HasSession() const {
    return application_.CurrentSession() != nullptr;
}

bool TfrmAccueil::HasOpenSite() const {
    const Session* session = application_.CurrentSession();
    // Two steps, because a session can exist without a site while the reverse has no meaning here:
    // the site belongs to the session.
    return session && session->GetSiteDefinition();
}

int TfrmAccueil::ClientHeight() const {
    return centralWidget()->height();
}

void TfrmAccueil::Guarded(const std::function<void()>& handler) {
    // The last stop for an exception from a handler. A std::exception shows its own message with
    // those nested in it by RethrowNested, anything else a fixed text; the handler's remaining
    // steps are skipped either way.
    try {
        handler();
    } catch (const std::exception& e) {
        messages_.Error(ExceptionMessages(e));
    } catch (...) {
        messages_.Error(MessageTable::Infos(8));
    }
}

int TfrmAccueil::ExecModal(QDialog& dialog) {
    return dialog.exec();
}

// ------------------------------------------------------------------ first show and messages

void TfrmAccueil::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window appears; the first connection and the message
    // window must be set up once.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TfrmAccueil::FormShow() {
    // The message window is shared through a global pointer and has no parent, so it is created
    // just when there is none and does not go with this window.
    if (!frmMessages) {
        frmMessages = new TfrmMessages(nullptr);
        frmMessages->hide();
    }
    FormCentralisation_.clear();
    Form_Cde_Centralisation_.clear();
    AdvMetroFormResize();
    // The database is connected once the window is on screen, so that a slow or failing
    // connection shows over the home window.
    PostWindowMessage(this, WM_MDP_FORM);
}

bool TfrmAccueil::event(QEvent* event) {
    // An event that carries none of these messages falls to the default branch and is handled by
    // Qt as usual.
    switch (WindowMessageEvent::MessageOf(event)) {
    case WM_LISTWINDOW_OPENED:
        // A list takes the whole client area: the bar gives its width to it, and hiding the top
        // layer uncovers the area of child windows underneath.
        panelNavigation->hide();
        PanelFond->hide();
        return true;
    case WM_LISTWINDOW_CLOSED:
        // The boards are not simply shown again, since closing some lists leads back to the
        // equipment list. RestoreNavigation decides between them.
        Guarded([this] { RestoreNavigation(); });
        return true;
    case WM_CENTRALISATION_DONE:
        Guarded([this] { CentralisationCommandDone(); });
        return true;
    case WM_MDP_FORM:
        Guarded([this] { WM_Mdp_Form(); });
        return true;
    default:
        return QMainWindow::event(event);
    }
}

bool TfrmAccueil::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on the application, so this sees the key before the focused widget does.
    // Returning true consumes it, and no other widget gets F1.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        // Whatever window has the focus, the help follows the home window's context.
        Guarded([this] { ShowHelp(helpContext_); });
        return true;
    }
    if (watched == PanelFond && event->type() == QEvent::Resize) {
        // The background narrows when the navigation bar shows (a site opens) and widens when
        // it hides: the boards are centred again in what remains.
        AdvMetroFormResize();
        // The panel must still receive its own resize event, so the filter lets it pass.
        return false;
    }
    // The home tiles and popups are filtered both directly and through the application, so an
    // event of theirs can pass here twice. What follows sets values and must stay harmless when
    // repeated.
    const bool navigation = !panelNavigation->isHidden();
    if (event->type() == QEvent::Enter) {
        if (watched == home_session)
            helpContext_ = HelpSessionTile;
        else if (watched == home_help)
            helpContext_ = HelpHelpPopup;
        else if (watched == home_operators)
            helpContext_ = HelpOperatorsPopup;
        else if (watched == home_settings)
            helpContext_ = HelpPreferencesPopup;
        else if (watched == home_sites)
            helpContext_ = navigation ? HelpSitesPopupWithNavigation : HelpSitesPopup;
    } else if (event->type() == QEvent::Leave) {
        // Leaving a tile puts the general context back unless a popup is open: the pointer leaves
        // the tile on its way into the popup, whose context must stay until the popup hides.
        const bool homeTile = watched == home_session || watched == home_help ||
                              watched == home_operators || watched == home_settings ||
                              watched == home_sites;
        const bool popupShown = popupSites->isVisible() || popupOperateurs->isVisible() ||
                                popupPreferences->isVisible() || popupAide->isVisible();
        if (homeTile && !popupShown)
            helpContext_ = navigation ? HelpHomeWithNavigation : HelpHome;
    } else if (event->type() == QEvent::Hide &&
               (watched == popupSites || watched == popupOperateurs ||
                watched == popupPreferences || watched == popupAide)) {
        // Covers every way a popup ends, whether ClosePopups hid it or a click outside did.
        PopupClosed();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmAccueil::WM_Mdp_Form() {
    try {
        // A session that already exists is kept when the database is connected again;
        // OuvrirSession would end it first.
        if (ConnectApplicationDatabase() && !HasSession())
            OuvrirSession();
        update();
    } catch (...) {
        // Adds this method's name to the chain and passes the failure on, so the box shown by
        // Guarded tells the path as well as the cause.
        RethrowNested(QStringLiteral("TfrmAccueil::WM_Mdp_Form"));
    }
}

bool TfrmAccueil::ConnectApplicationDatabase() {
    // The folder may be empty; the path below would then point at the root of the disk.
    if (databaseFolder_.isEmpty())
        databaseFolder_ = dataFolder_;
    applicationDatabaseFile_ = databaseFolder_ + QStringLiteral("/Tessaline.fdb");
    QString driverMessage;
    // Zero is success. The code, the driver's text and the refusal kept by the application
    // together make up the two messages below.
    const qint32 code = application_.ConnectApplicationDatabase(driverMessage);
    // A server that does not answer is named, with what to run.
    const QString away = code != 0 && application_.ServerAway()
                             ? application_.ApplicationTarget().database
                             : QString();
    // The home window keeps saying why its boards stay closed, the refusal's remedy included,
    // for an operator who started it from a launcher and sees no standard error.
    ShowConnectionState(
        code == 0 ? QString()
                  : ApplicationConnectionError::State(application_.ConnectionRefusal(), away));
    // The outage attaches it once the server answers (`ApplicationDatabaseBack`), as it does
    // for a running workstation whose server went away. It is under way before the box below
    // is shown: the box says that Tessaline connects by itself, and an operator may leave it
    // open for a long while.
    if (code != 0 && application_.ServerAway()) {
        awaitingServer_ = true;
        application_.Outage().Await();
    }
    // The box is modal and comes last, so the state on the home board and the waiting for the
    // server are in place while it is open.
    if (code != 0)
        messages_.Error(ApplicationConnectionError::Message(
            code, driverMessage, application_.ConnectionRefusal(), away));
    // True lets WM_Mdp_Form go on to open a session, which needs the database.
    return code == 0;
}

void TfrmAccueil::ShowConnectionState(const QString& state) {
    // An empty text hides the label. The text is set before the placing, because the label's
    // height depends on how its lines wrap.
    LabelConnectionState->setText(state);
    LabelConnectionState->setVisible(!state.isEmpty());
    PlaceConnectionState();
    // The label lies on the background of the boards, so the home board is selected to bring the
    // message into its proper setting. Checking the tab sends no click, hence the explicit call.
    nav_home->setChecked(true);
    tileNavigationClick(nav_home);
}

void TfrmAccueil::ApplicationDatabaseBack() {
    // Cleared first, so that the next end of an outage counts as that of a running workstation and
    // does not come back here.
    awaitingServer_ = false;
    if (!application_.IsConnected())
        return;
    ShowConnectionState(QString());
    // Opening a session begins by ending the current one, so a session that survived must not get
    // there.
    if (!HasSession())
        OuvrirSession();
}

// ------------------------------------------------------------------------- the session

void TfrmAccueil::OuvrirSession() {
    try {
        // The current session ends first, and its site with it. It can survive this call when an
        // edition window refuses to close, and then no new session may replace it.
        EndSession();
        if (HasSession())
            return;
        // As soon as one operator holds a password a login is required, and the dialog takes over.
        // With none, the administrator's session opens directly below.
        if (application_.CountOperatorsWithPassword() > 0) {
            ShowLoginDialog();
            return;
        }
        // The session is installed before the operator is read, because LoadOperator fills the
        // record that the session itself owns.
        application_.SetCurrentSession(std::make_unique<Session>(application_, sites_));
        Session* session = application_.CurrentSession();
        application_.LoadOperator(AdministratorId, session->OperatorRecord());
        // The journal line follows the loading of the operator, so the session already has its
        // operator's record when it is written.
        session->WriteJournalAction(application_.LanguageOffset() + Session::ActionSessionOpened);
        session->CheckAndConnectLinkedSite();
        // The linked site may not have been opened, and without one there is no workspace to
        // build.
        if (session->GetSiteDefinition())
            OpenSiteWorkspace(QLatin1Char('O'));
        MajAccueil();
    } catch (...) {
        RethrowNested(QStringLiteral("TfrmAccueil::OuvrirSession"));
    }
}

void TfrmAccueil::EndSession() {
    // Returning without a session makes the call harmless for callers that do not know whether one
    // exists, such as OuvrirSession at the first start.
    Session* session = application_.CurrentSession();
    if (!session)
        return;
    // The site goes through this window's own close path first, so that no list window, live
    // event window or in-process server outlives it.
    if (session->GetSiteDefinition()) {
        CloseSite();
        // An edition window kept open keeps its site, and so the session.
        if (session->GetSiteDefinition())
            return;
    }
    // Reached when there is no site or its close went through; callers that need certainty test
    // HasSession afterwards.
    application_.SetCurrentSession(nullptr);
}

void TfrmAccueil::ShowLoginDialog() {
    // The dialog gets this window and the site opener, so it can open the session itself; what it
    // decided is read from the application by the refresh, not from the dialog's result.
    TdlgOperateurIdentification dialog(*this, application_, sites_, messages_);
    ExecModal(dialog);
    // After "Annuler" too: the session tile must offer the login again.
    MajAccueil();
}

bool TfrmAccueil::SelectOperator(int mode, qint32& operatorId) {
    // Mode 1 (deletion) leaves the administrator out while others hold a password.
    TdlgOperateurSelection dialog(this, application_, mode == 1);
    // On a cancelled dialog the caller's variable stays as it was, so its value counts just when
    // this method returns true.
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    operatorId = dialog.SelectedOperatorId;
    return true;
}

// Sends a tile of the site popup to its action. The order matters: the four names of the life
// cycle are tried first, and a name that is left over meets the placeholder text when no archive
// actions are set, before export and import are looked at.
void TfrmAccueil::SiteAction(const QString& tileName) {
    // The popup goes before any dialog opens, so it does not stay in front of it.
    ClosePopups();
    if (tileName == QLatin1String("tileSiteNouveau"))
        lifeCycle_->NewSite();
    else if (tileName == QLatin1String("tileSiteOuvrir"))
        lifeCycle_->OpenChosenSite();
    else if (tileName == QLatin1String("tileSiteModifier"))
        lifeCycle_->ModifySite();
    else if (tileName == QLatin1String("tileSiteSupprimer"))
        lifeCycle_->DeleteSite();
    else if (!archives_)
        messages_.Information(PlaceholderText);
    else if (tileName == QLatin1String("tileSiteExporter"))
        archives_->ExportSite();
    else if (tileName == QLatin1String("tileSiteImporter"))
        archives_->ImportSite();
}

void TfrmAccueil::PrepareCentralisation(const QString& siteFile, QChar mode) {
    lifeCycle_->PrepareCentralisation(siteFile, mode);
}

void TfrmAccueil::CentralisationCommandDone() {
    lifeCycle_->CentralisationCommandDone();
}

void TfrmAccueil::OpenSiteWorkspace(QChar mode) {
    lifeCycle_->OpenSiteWorkspace(mode);
}

// Replaces the placeholder dialogs given at construction. The life cycle gets a reference, and
// this window does not take ownership.
void TfrmAccueil::SetSiteDialogs(SiteDialogs& dialogs) {
    lifeCycle_->SetDialogs(dialogs);
}

void TfrmAccueil::SetSiteDatabaseActions(SiteDatabaseActions* actions) {
    lifeCycle_->SetDatabaseActions(actions);
}

void TfrmAccueil::SetWorkspaceProcesses(WorkspaceProcesses processes) {
    lifeCycle_->SetProcesses(std::move(processes));
}

void TfrmAccueil::CloseAllChildren() {
    // Each child once: a list closes its edition windows with it, which the area's own
    // `closeAllSubWindows` would close again, asking about their changes twice.
    TfrmParentChild::CloseChildren(mdiArea->subWindowList());
}

bool TfrmAccueil::HasOpenChildren() const {
    // A closed child is hidden at once and freed later; one that refused its close is not.
    for (const QMdiSubWindow* child : mdiArea->subWindowList())
        if (!child->isHidden())
            return true;
    return false;
}

void TfrmAccueil::RecreateLiveEventWindow() {
    Session* session = application_.CurrentSession();
    // The former window goes before its successor is made, so two of them never read the site at
    // once. Deleting a null pointer does nothing, which covers the first call.
    delete frmEvenements_;
    // Without a session the factory receives 0 as the operator's number.
    frmEvenements_ = factory_.Create(QStringLiteral("TfrmEvenements"), this, session,
                                     session ? session->OperatorRecord().Id : 0);
    // Hidden until the "FIL DE L'EAU" tab is pressed.
    if (frmEvenements_)
        frmEvenements_->hide();
}

void TfrmAccueil::CreateCentralisationServer() {
    // Kept in a member until CloseSite deletes it, after the session has closed the site.
    FormCentralisation_ =
        factory_.Create(QStringLiteral("TFormCentralisation"), this, application_.CurrentSession());
}

bool TfrmAccueil::CreateCentralisationCommandWindow(char command) {
    // The factory may have no such window; the result tells the caller whether a command was
    // started at all.
    Form_Cde_Centralisation_ = factory_.Create(QStringLiteral("TForm_Cde_Centralisation"), this,
                                               application_.CurrentSession(), command);
    if (Form_Cde_Centralisation_)
        Form_Cde_Centralisation_->hide();
    return !Form_Cde_Centralisation_.isNull();
}

void TfrmAccueil::FreeCentralisationCommandWindow() {
    if (!Form_Cde_Centralisation_)
        return;
    QWidget* window = Form_Cde_Centralisation_;
    // The member is emptied before the window closes, so a call that arrives during the close
    // finds nothing and returns, and the window is not closed twice.
    Form_Cde_Centralisation_.clear();
    window->close();
    // Freed once back in the message loop: the message that ends it may come from inside one
    // of its own handlers.
    window->deleteLater();
}

void TfrmAccueil::ShowTransientMessage(const QString& caption, const QString& text) {
    // A child of this window and no dialog: it blocks nothing and asks for no answer.
    auto* panel = new QLabel(caption + QStringLiteral("\n\n") + text, this);
    panel->setObjectName(QStringLiteral("AdvSmoothMessageDialog"));
    panel->setAlignment(Qt::AlignCenter);
    panel->setStyleSheet(
        QStringLiteral("background: #15181c; color: #e8eef4; padding: 24px; font-size: 18px;"));
    panel->adjustSize();
    panel->move((width() - panel->width()) / 2, (height() - panel->height()) / 2);
    panel->show();
    // Paints at once without waiting for the message loop, so the text is on screen even when the
    // caller goes straight into long work.
    panel->repaint();
    // The timer needs the message loop, so the panel stays at least five seconds and longer while
    // the program is busy. With the panel as its context the timer is dropped if the window
    // deletes the panel earlier.
    QTimer::singleShot(5000, panel, &QObject::deleteLater);
}

void TfrmAccueil::nav_supervisionClick() {
    const Session* session = application_.CurrentSession();
    const SiteDefinition* site = session ? session->GetSiteDefinition() : nullptr;
    // Without a supervisor or an open site the click has no effect; the path to start with comes
    // from the site.
    if (supervisor_ && site)
        supervisor_->Launch(site->GetPath());
}

// Closes in a fixed order: child windows, supervisor, the session's site, the live event window,
// then the refresh and the centralisation server. A child that stays open stops it before anything
// has been taken down, so callers must check afterwards whether the site is still there.
void TfrmAccueil::CloseSite() {
    try {
        if (!closing_) {
            // The list and edition windows close while their site is still open: a save or the
            // removal of an unsaved new row answered at their close must reach their own site,
            // not a closed one. One kept open (the operator went back to his edit) keeps the
            // site open under it.
            CloseAllChildren();
            // Returning here is no failure: the site is unchanged, and EndSession sees it still
            // open and keeps the session.
            if (HasOpenChildren())
                return;
            // The database server away: the site still closes, its journal line lost, and the
            // tiles go off without a read until the server is back (`Ended`). Attached again
            // first when it already is.
            application_.Outage().Available();
        }
        // The supervisor this workstation started goes first.
        if (supervisor_)
            supervisor_->EndSupervisor();
        if (Session* session = application_.CurrentSession())
            session->CloseSite();
        delete frmEvenements_;
        frmEvenements_.clear();
        // The refresh runs after the session has let the site go, so the title, the site tiles and
        // the navigation bar show the state without it.
        if (!closing_)
            MajAccueil();
        delete FormCentralisation_;
        FormCentralisation_.clear();
    } catch (...) {
        RethrowNested(QStringLiteral("TfrmAccueil::CloseSite"));
    }
}

// --------------------------------------------------------------------------- the refresh

void TfrmAccueil::MajAccueil() {
    try {
        // Off before anything is read: if a read below fails, these two tiles stay closed and
        // offer nothing the rights might forbid.
        home_operators->setEnabled(false);
        home_sites->setEnabled(false);
        // Keeps a failure of the first part until the site and operator tiles, the title and the
        // bar have been refreshed too. It is thrown again at the end, so the operator still sees
        // it.
        std::exception_ptr failure;
        try {
            const SessionTileState session = HomeRefreshRules::SessionTile(application_);
            // When the rules reach no decision the tile keeps the state it had; the caption is set
            // in both cases.
            if (session.decided)
                home_session->setEnabled(session.enabled);
            SetTileCaption(home_session, session.caption);

            // The old enablers go before new ones are made for the same tiles, so no tile is
            // driven by two of them.
            enablers_.clear();
            // Detached (a lock folder lost ends the session this way): the gated tiles are off
            // without a read, which would only fail.
            for (const QString& name : GatedTiles) {
                // An enabler reads its right from the database. Creation and the first read are
                // separate loops, so the whole set exists before one read can fail.
                if (application_.IsConnected())
                    enablers_.push_back(
                        std::make_unique<ConstantEnabler>(Tile(name), application_, true));
                else
                    Tile(name)->setEnabled(false);
            }
            try {
                for (const auto& enabler : enablers_)
                    enabler->Update();
            } catch (...) {
                // The cause is nested under the text about the activation of the tiles, and the
                // box shows both.
                std::throw_with_nested(TessalineError(ListBoxText(TextTileActivation)));
            }
            // Who may command the anti-passback zones may count the persons inside them.
            Tile(QStringLiteral("command_personsPresent"))
                ->setEnabled(Tile(QStringLiteral("command_APBAreas"))->isEnabled());
        } catch (...) {
            failure = std::current_exception();
        }
        UpdateSitesTile();
        UpdateOperatorsTile();
        MajTitre();
        UpdateNavigationBar();
        // Follows the operator tile, so it must stay after UpdateOperatorsTile; placed earlier it
        // would copy the value switched off at the top.
        home_settings->setEnabled(home_operators->isEnabled());
        // Thrown late on purpose: the window is consistent by now, and just the report is missing.
        if (failure)
            std::rethrow_exception(failure);
    } catch (...) {
        RethrowNested(QStringLiteral("TfrmAccueil::MajAccueil"));
    }
}

void TfrmAccueil::UpdateSitesTile() {
    home_sites->setEnabled(false);
    // The order must match the array of states further down: position 3 is tileSiteFermer here and
    // state.fermer there. A name added to one list needs its partner at the same place in the
    // other.
    const QStringList names = {
        QStringLiteral("tileSiteNouveau"),   QStringLiteral("tileSiteOuvrir"),
        QStringLiteral("tileSiteModifier"),  QStringLiteral("tileSiteFermer"),
        QStringLiteral("tileSiteSupprimer"), QStringLiteral("tileSiteImporter"),
        QStringLiteral("tileSiteExporter"),
    };
    for (const QString& name : names)
        Tile(name)->setVisible(false);
    // Fits the preferences and help panels as well, which is why the clicks on those two tiles
    // call this method before they open their popup.
    const auto fit = [this] {
        FitPanelHeight(panelSites);
        FitPanelHeight(panelAide);
        FitPanelHeight(panelPreferences);
    };
    SiteTilesState state;
    try {
        state = HomeRefreshRules::SiteTiles(application_);
    } catch (...) {
        // The seven tiles are hidden at this point, so the site panel shrinks to height 0. The
        // failure then goes on to the caller, and the home tile stays disabled.
        fit();
        throw;
    }
    const bool shown[] = {state.nouveau,   state.ouvrir,   state.modifier, state.fermer,
                          state.supprimer, state.importer, state.exporter};
    // Applied after the rules have answered in full, so a failure cannot leave a mix of old and
    // new tiles.
    for (int i = 0; i < names.size(); ++i)
        Tile(names.at(i))->setVisible(shown[i]);
    home_sites->setEnabled(state.homeSites);
    fit();
}

void TfrmAccueil::UpdateOperatorsTile() {
    // Works as UpdateSitesTile does: everything off, then the rules are asked, then the result is
    // applied. MajAccueil takes the state of the preferences tile from this one.
    home_operators->setEnabled(false);
    QToolButton* add = Tile(QStringLiteral("operators_add"));
    QToolButton* modify = Tile(QStringLiteral("operators_modify"));
    QToolButton* remove = Tile(QStringLiteral("operators_delete"));
    for (QToolButton* tile : {add, modify, remove})
        tile->setVisible(false);
    OperatorTilesState state;
    try {
        state = HomeRefreshRules::OperatorTiles(application_);
    } catch (...) {
        // With its three tiles hidden the panel is fitted to height 0 before the failure is passed
        // on.
        FitPanelHeight(panelOperateurs);
        throw;
    }
    home_operators->setEnabled(state.homeOperators);
    add->setVisible(state.add);
    modify->setVisible(state.modify);
    remove->setVisible(state.remove);
    FitPanelHeight(panelOperateurs);
}

void TfrmAccueil::MajTitre() {
    try {
        // The login prompt comes from the window's hidden texts and is handed over with the
        // program's title; the rules choose what to show from the state of the application.
        setWindowTitle(
            HomeRefreshRules::Title(application_, ListBoxText(TextLogin), ApplicationTitle));
    } catch (...) {
        RethrowNested(QStringLiteral("TfrmAccueil::MajTitre"));
    }
}

void TfrmAccueil::UpdateNavigationBar() {
    // A hidden background means that a list window fills the client area. The bar must not come
    // back over it; RestoreNavigation shows both when the list closes.
    if (PanelFond->isHidden())
        return;
    const bool shown = HasOpenSite();
    panelNavigation->setVisible(shown);
    // Without a site no board of a site stays shown (a site that failed to open, one closed):
    // the home board is back, as at the start.
    if (!shown && !nav_home->isChecked()) {
        // Checking the tab alone would leave the old board on screen, so the board is switched as
        // well.
        nav_home->setChecked(true);
        tileNavigationClick(nav_home);
    }
    // Set last, because switching to the home board has just set the context for a window with a
    // site.
    helpContext_ = shown ? HelpHomeWithNavigation : HelpHome;
}

// -------------------------------------------------------------------- boards and layout

void TfrmAccueil::tileNavigationClick(QAbstractButton* sender) {
    struct Board {
        QAbstractButton* tab;
        QWidget* panel;
        // An index into the window's hidden texts.
        int title;
        int context;
    };
    const Board boards[] = {
        {nav_home, panelCentrage, TextHome, HelpHomeWithNavigation},
        {nav_exploitation, panelCentrageCommandes, TextOperation, HelpOperation},
        {nav_siteSettings, panelCentrageParametrage, TextSettings, HelpSettings},
        {nav_siteConnectionSettings, panelCentrageConnexion, TextMaintenance, HelpMaintenance},
    };
    // Goes through the four boards and shows the one whose tab was pressed. The tab nav_events has
    // no board: the four panels are hidden, the title stays and the live event window appears
    // below.
    for (const Board& board : boards) {
        board.panel->setVisible(sender == board.tab);
        if (sender == board.tab) {
            LabelChoix->setText(ListBoxText(board.title));
            LabelChoix->adjustSize();
            // The banner keeps clear of the new title.
            imgLogo->move(
                HomeBanner::Place(PanelFond->width(), imgLogo->size(), LabelChoix->geometry()));
            helpContext_ = board.context;
        }
    }
    // The window exists once a site workspace has made it. It is shown for its own tab and hidden
    // for the others, and placed each time because the layout may have changed while it was
    // hidden.
    if (frmEvenements_) {
        frmEvenements_->setVisible(sender == nav_events);
        ArrangeChildren();
    }
}

void TfrmAccueil::ArrangeChildren() {
    const QWidget* client = centralWidget();
    if (frmEvenements_) {
        // Over the client area, right of the navigation bar.
        const int navigation = panelNavigation->isHidden() ? 0 : panelNavigation->width();
        // The live event window is placed in screen coordinates, so the corner of the free area
        // has to be converted. With the bar of 184 pixels in a client 1044 wide, it starts 184 to
        // the right and is 860 wide.
        const QPoint origin = client->mapToGlobal(QPoint(navigation, 0));
        frmEvenements_->setGeometry(origin.x(), origin.y(), client->width() - navigation,
                                    client->height());
    }
    // Lists follow the height of the area and keep their width; edition windows are left at their
    // own size.
    for (QMdiSubWindow* child : mdiArea->subWindowList())
        if (TfrmParentChild::TagOf(child) != TfrmParentChild::EditionWindowTag)
            child->resize(child->width(), mdiArea->height());
}

void TfrmAccueil::PlaceConnectionState() {
    // Leaves 48 pixels free on both sides: a background of 1044 gives 948. The lower limit of 200
    // keeps the text readable and the height within reason when the window has no real width yet.
    const int width = std::max(200, PanelFond->width() - 96);
    // The text wraps, so its height follows from the width just chosen; the label is then set 24
    // pixels above the lower edge and grows upwards.
    const int height = LabelConnectionState->heightForWidth(width);
    LabelConnectionState->setGeometry((PanelFond->width() - width) / 2,
                                      PanelFond->height() - height - 24, width, height);
}

void TfrmAccueil::AdvMetroFormResize() {
    // Without a title an empty rectangle is passed, so the banner does not make room for a label
    // that shows nothing.
    imgLogo->move(
        HomeBanner::Place(PanelFond->width(), imgLogo->size(),
                          LabelChoix->text().isEmpty() ? QRect() : LabelChoix->geometry()));
    PlaceConnectionState();
    // The boards are centred whether shown or not, so that switching tabs needs no new placing.
    // The operation board is 4 x 180 and 3 x 6 = 738 pixels wide; in a background of 860 it starts
    // at 61.
    for (QWidget* board :
         {panelCentrage, panelCentrageCommandes, panelCentrageParametrage, panelCentrageConnexion})
        board->move((PanelFond->width() - board->width()) / 2,
                    (PanelFond->height() - board->height()) / 2);
    // The live event window and the lists depend on the same sizes, so they follow at once.
    ArrangeChildren();
}

void TfrmAccueil::RestoreNavigation() {
    if (!HasOpenSite()) {
        // The list windows of a closed site leave the home board reachable: without this the
        // background stayed hidden after closing a site with a list open.
        PanelFond->show();
        // Must come after the background is shown: the method returns at once while it is hidden,
        // and the bar of the closed site would not be put away.
        UpdateNavigationBar();
        AdvMetroFormResize();
        return;
    }
    // The lists of output groups and elevator groups lead back to the equipment list when they
    // close; other lists lead back to the boards.
    bool reopenEquipment = false;
    for (QWidget* window : mdiArea->findChildren<QWidget*>()) {
        const QString name = window->objectName();
        // The closing list is still there: the message is handled before it is freed.
        if ((name == QLatin1String("frmGroupeSorties") ||
             name == QLatin1String("frmGroupeAscenseurs")) &&
            window->property("Tag").isValid() && TfrmParentChild::TagOf(window) == 0) {
            reopenEquipment = true;
            // The mark keeps a later closing message from finding the same window again while it
            // waits to be freed, which would open the equipment list a second time.
            window->setProperty("Tag", -1); // answered once
            break;
        }
    }
    // The background and the bar stay hidden in this case, because another list takes the place of
    // the one that closed.
    if (reopenEquipment) {
        OpenListWindow(QStringLiteral("connection_equipment"));
    } else {
        panelNavigation->show();
        PanelFond->show();
    }
    AdvMetroFormResize();
}

void TfrmAccueil::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    AdvMetroFormResize();
}

void TfrmAccueil::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The live event window stands at a screen position and does not move with this window by
    // itself.
    ArrangeChildren();
}

// -------------------------------------------------------------------------- the tiles

void TfrmAccueil::BoardTileClick(const QString& tileName) {
    // What is no list is a command window, opened with its object kind or with 0 when it has none.
    if (IsListWindowTile(tileName))
        OpenListWindow(tileName);
    else
        OpenCommandWindow(tileName, CommandKindOf(tileName));
}

void TfrmAccueil::OpenListWindow(const QString& tileName) {
    QWidget* window = factory_.Create(tileName, this, application_.CurrentSession());
    // The factory may answer with nothing or with a window of another type. Neither can be used as
    // a list, and the window is deleted here because nobody else would own it.
    auto* list = qobject_cast<TfrmParentChild*>(window);
    if (!list) {
        delete window;
        return;
    }
    // A list opened again for the same tile replaces the earlier entry, so ListWindow gives the
    // latest one.
    listWindows_.insert(tileName, list);
    // A list inside the area of child windows is sized and shown through its frame; one without a
    // frame is shown by itself.
    if (QMdiSubWindow* frame = list->SubWindow()) {
        frame->resize(frame->width(), ClientHeight());
        frame->show();
    } else {
        list->show();
    }
}

void TfrmAccueil::OpenCommandWindow(const QString& tileName, int argument) {
    // Owned here for the time of the call: the window is destroyed on each way out, the early
    // return for a window that is no dialog included. Its parent would otherwise keep it until the
    // program ends.
    std::unique_ptr<QWidget> window(
        factory_.Create(tileName, this, application_.CurrentSession(), argument));
    auto* dialog = qobject_cast<QDialog*>(window.get());
    if (!dialog)
        return;
    if (tileName == QLatin1String("command_log")) {
        // Placed over the client area like the live event window.
        const QWidget* client = centralWidget();
        const int navigation = panelNavigation->isHidden() ? 0 : panelNavigation->width();
        const QPoint origin = client->mapToGlobal(QPoint(navigation, 0));
        dialog->setGeometry(origin.x(), origin.y(), client->width() - navigation, client->height());
    }
    // Returns when the dialog has closed, so the owner above may free it straight away.
    ExecModal(*dialog);
}

void TfrmAccueil::ShowPopup(QFrame* popup, QWidget* tile, bool leftOfTile, int context) {
    // The width is needed for a place to the left of the tile, so the popup takes its final size
    // first.
    popup->adjustSize();
    // To the left, the popup starts its own width before the tile and ends at the tile's edge; to
    // the right, it starts where the tile ends.
    const QPoint at = leftOfTile ? tile->mapToGlobal(QPoint(-popup->width(), 0))
                                 : tile->mapToGlobal(QPoint(tile->width(), 0));
    popup->move(at);
    // The popup's context replaces that of the tile and holds until its Hide event.
    helpContext_ = context;
    popup->show();
}

void TfrmAccueil::ClosePopups() {
    // Hiding a popup sends the event that resets the help context, so nothing more is needed here.
    for (QFrame* popup : {popupSites, popupOperateurs, popupPreferences, popupAide})
        if (popup->isVisible())
            popup->hide();
}

void TfrmAccueil::PopupClosed() {
    // The general context depends on whether the navigation bar is there, as it is while a site is
    // open.
    helpContext_ = panelNavigation->isHidden() ? HelpHome : HelpHomeWithNavigation;
}

void TfrmAccueil::home_sitesClick() {
    // The rights are read again at each opening. If that fails the exception leaves before the
    // popup is shown, and Guarded reports it.
    UpdateSitesTile();
    ShowPopup(popupSites, home_sites, true,
              panelNavigation->isHidden() ? HelpSitesPopup : HelpSitesPopupWithNavigation);
}

void TfrmAccueil::home_settingsClick() {
    UpdateSitesTile();
    ShowPopup(popupPreferences, home_settings, false, HelpPreferencesPopup);
}

void TfrmAccueil::home_helpClick() {
    UpdateSitesTile();
    ShowPopup(popupAide, home_help, false, HelpHelpPopup);
}

void TfrmAccueil::home_operatorsClick() {
    // Asked again here because operators may have changed since the last refresh; the panel is
    // fitted before the popup is placed.
    UpdateOperatorsTile();
    ShowPopup(popupOperateurs, home_operators, false, HelpOperatorsPopup);
}

void TfrmAccueil::LockFolderLost(const QString& folder) {
    // Every connection is closed already: the session and the site end here without writing,
    // and the home window shows no session until the operator opens one again (through a lock
    // folder that passes the checks).
    // The live event window reads the site on its own timer: it goes before anything else, and
    // the session and the site end before the box, so that nothing behind it still reads.
    delete frmEvenements_;
    frmEvenements_.clear();
    // With the connections closed, the refresh that follows switches the gated tiles off without
    // reading.
    EndSession();
    MajAccueil();
    // Comes after the refresh, which may have set this tile otherwise: it is the operator's way to
    // attach again.
    home_session->setEnabled(true);
    messages_.Error(StringResources::Localised(TextLockFolderLost) + folder);
}

void TfrmAccueil::home_sessionClick() {
    // Detached (a lock folder lost, a database that was not there at the start): the tile
    // attaches again first.
    if (!application_.IsConnected()) {
        // Connects and, on success, opens a session. The return below is needed: going on would
        // find that session and end it at once.
        WM_Mdp_Form();
        MajAccueil();
        return;
    }
    // The same tile ends a session that is open and opens one when there is none. The refresh
    // afterwards renews its caption.
    if (HasSession())
        EndSession();
    else
        OuvrirSession();
    MajAccueil();
}

void TfrmAccueil::operators_addClick() {
    ClosePopups();
    // The editor receives 0 where the modification passes the number of the chosen operator. The
    // owner frees it on return, and a result that is no dialog is dropped without a message.
    std::unique_ptr<QWidget> editor(factory_.Create(QStringLiteral("TdlgOperateurEdition"), this,
                                                    application_.CurrentSession(), 0));
    if (auto* dialog = qobject_cast<QDialog*>(editor.get()))
        ExecModal(*dialog);
}

void TfrmAccueil::operators_modifyClick() {
    ClosePopups();
    // The selection needs the database, so the reason for the missing connection is shown in place
    // of the dialog.
    if (!application_.IsConnected()) {
        messages_.Error(ApplicationConnectionError::State(application_.ConnectionRefusal()));
        return;
    }
    qint32 id = 0;
    if (SelectOperator(0, id)) {
        Session* session = application_.CurrentSession();
        std::unique_ptr<QWidget> editor(
            factory_.Create(QStringLiteral("TdlgOperateurEdition"), this, session, id));
        auto* dialog = qobject_cast<QDialog*>(editor.get());
        // No dialog counts as a refusal, so an accepted result also proves that the dialog exists
        // for the lookup of its name field.
        const int result = dialog ? ExecModal(*dialog) : QDialog::Rejected;
        // Only the administrator's own session takes the administrator's new name: another
        // operator editing operator 1 keeps his own name and rights.
        if (id == AdministratorId && result == QDialog::Accepted && session &&
            session->OperatorRecord().Id == AdministratorId) {
            // The name is read from the dialog's field while the dialog is still alive, so the
            // session shows the new name without loading the operator again.
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("edOperateur")))
                session->OperatorRecord().Name = name->text();
            session->OperatorRecord().Type = 1;
            MajAccueil();
            MajTitre();
        }
    }
    // Runs after a cancelled choice too, so the popup's tiles match the operators as they are now.
    UpdateOperatorsTile();
}

void TfrmAccueil::operators_deleteClick() {
    ClosePopups();
    qint32 id = 0;
    if (!SelectOperator(1, id))
        return;
    // Stays false for the administrator, whose record is kept: that session goes on after the
    // password is cleared.
    bool deleted = false;
    // The password is cleared after a Yes, and the error appears just when the clearing reports a
    // failure; a No ends the test before the call.
    if (id == AdministratorId) {
        if (messages_.Question(MessageTable::Textes(TextDeleteAdministratorPassword),
                               MessageButtons::YesNo) == MessageAnswer::Yes &&
            !application_.ClearAdministratorPassword())
            messages_.Error(MessageTable::Textes(TextSaveError));
    } else if (messages_.Question(MessageTable::Textes(TextDeleteOperator),
                                  MessageButtons::YesNo) == MessageAnswer::Yes) {
        // A refused deletion is told as information and leaves the session alone, even when the
        // operator had chosen himself.
        deleted = application_.DeleteOperator(id);
        if (!deleted)
            messages_.Information(MessageTable::Textes(TextDeleteError));
    }
    // An operator who deleted himself has no session left; one who kept himself keeps it.
    const Session* session = application_.CurrentSession();
    // The session is looked up after the questions and the deletion, and its operator compared by
    // number. EndSession closes an open site on its way.
    if (deleted && session && session->OperatorRecord().Id == id)
        EndSession();
    MajAccueil();
    MajTitre();
}

void TfrmAccueil::tileAideManuelClick() {
    ClosePopups();
    ShowHelp(HelpManual);
}

void TfrmAccueil::tileAideAboutClick() {
    ClosePopups();
    TAboutBox about(this);
    ExecModal(about);
}

void TfrmAccueil::tilePrefBDClick() {
    ClosePopups();
    QString user;
    QString password;
    QString folder;
    application_.GetDatabaseSettings(user, password, folder);
    // The dialog starts from the stored user and password, read afresh at each opening.
    TdlgBasedeDonnees dialog(this, user, password, messages_);
    ExecModal(dialog);
}

void TfrmAccueil::tilePerfLanguesClick() {
    ClosePopups();
    TdlgLangues dialog(this);
    ExecModal(dialog);
}

void TfrmAccueil::tileSiteFermerClick() {
    ClosePopups();
    // Catches before Guarded does, to put the text about the failed close above the chain of
    // messages. What is no std::exception still goes on to Guarded.
    try {
        CloseSite();
    } catch (const std::exception& e) {
        messages_.Error(ListBoxText(TextSiteCloseFailed) + QStringLiteral(":\n") +
                        FormatExceptionMessages(e, QString()));
    }
}

// ------------------------------------------------------------------------- help and close

void TfrmAccueil::ShowHelp(int context) {
    // Tested before a viewer is called, so a missing manual is named with its full path in the
    // system's own notation.
    if (!QFile::exists(helpFile_)) {
        messages_.Error(MessageTable::Textes(TextManualMissing) + QStringLiteral("\n") +
                        QDir::toNativeSeparators(helpFile_));
        return;
    }
    // The desktop's viewer opens the file; a compiled help file has no context to jump to
    // outside its own viewer.
    const bool opened = helpViewer_ ? helpViewer_(helpFile_, context)
                                    : QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile_));
    // A viewer that could not be started ends in the same message as a missing file.
    if (!opened)
        messages_.Error(MessageTable::Textes(TextManualMissing) + QStringLiteral("\n") +
                        QDir::toNativeSeparators(helpFile_));
}

void TfrmAccueil::QueryEndSession() {
    // The end of the desktop session allows no question, so closeEvent passes over its whole
    // asking part, pending edits included. The second flag makes a later CloseSite skip the child
    // windows and the refresh.
    noQuestion_ = true;
    closing_ = true;
}

void TfrmAccueil::closeEvent(QCloseEvent* event) {
    if (!noQuestion_) {
        if (messages_.Question(MessageTable::Textes(TextQuit), MessageButtons::YesNo) !=
            MessageAnswer::Yes) {
            // An ignored close event keeps the window open; the operator's session and site are
            // untouched.
            event->ignore();
            return;
        }
        // Pending edits are asked about (and saved) while their site is still open; one the
        // operator goes back to keeps the program open.
        CloseAllChildren();
        // A child still open means that the operator went back to an edit, so the program stays.
        if (HasOpenChildren()) {
            event->ignore();
            return;
        }
        // Set after the children have agreed, not before: the destructor's CloseSite skips them on
        // this flag, and they are already closed by then.
        closing_ = true;
    }
    event->accept();
    ClosePopups();
    // Sent after the close is accepted; the site and the session are still there at this moment
    // and end in the destructor.
    emit Closed();
}

} // namespace tess
