// Every window the operator reaches from the home window, opened as he opens it, on the
// program's own style, with a site holding rows, at 1600 x 1000: each board of the home
// window, every tile of the boards, the windows the home window asks for by name (the reach of
// WindowRegistrationTest), the edition windows of every list (a new row and an existing one),
// the windows of the lists' tool bars and menus, the dialogs of the home window's menus and the
// login dialog. Each window is read once shown (WindowAudit): its size, its title, its captions
// and their ampersands, its combo boxes' items, its contrasts, on every page of its tabs; modal
// windows are read and closed from inside their own event loop. The whole reach is read once in
// French and once with the program's language set up in Spanish, whose texts are longer.
#include "common/LanguageSettings.h"
#include "common/ProgramLanguage.h"
#include "common/TessalineBlackStyle.h"
#include "common/texts/MessageTable.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "tests/program/HomeWindowNames.h"
#include "tests/program/WindowAudit.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "workstation/access/ListWindowBase.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdlgLangues.h"
#include "workstation/core/TdlgOperateurIdentification.h"
#include "workstation/core/TfrmAccueil.h"
#include "workstation/core/TfrmParentChild.h"
#include "workstation/core/WorkspaceProcesses.h"
#include "workstation/import/ImportPreviewModel.h"
#include "workstation/import/TwizImportUtilisateur.h"
#include "workstation/program/WorkstationProgram.h"
#include "workstation/schedules/TdlgJoursFeries.h"
#include "workstation/sitedb/EquipmentNumber.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/sitedb/TdmSiteOpener.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <memory>

namespace tess::test {
namespace {

// The least client area of the windows whose designed size is known; the list windows not
// named here take the list base's 294 x 310.
const QHash<QString, QSize> DesignedClients = {
    {QStringLiteral("TfrmUtilisateurs"), {324, 612}},
    {QStringLiteral("TfrmBadges"), {294, 428}},
    {QStringLiteral("TfrmEquipement"), {294, 330}},
    {QStringLiteral("TfrmHorAutoEdition"), {750, 553}},
    {QStringLiteral("TfrmHorAutoEditionM"), {750, 553}},
    {QStringLiteral("TfrmHUtilEdition"), {750, 553}},
    {QStringLiteral("TfrmHUtilEditionM"), {750, 553}},
    {QStringLiteral("TfrmBadgeEdition"), {452, 354}},
    {QStringLiteral("TAboutBox"), {304, 249}},
    {QStringLiteral("TForm_Cde_Lecteurs"), {670, 617}},
    {QStringLiteral("TForm_Cde_APB"), {605, 477}},
    {QStringLiteral("TForm_Cde_Divers"), {500, 473}},
    {QStringLiteral("TForm_Cde_Util"), {597, 564}},
    {QStringLiteral("TForm_Cde_Crise"), {445, 312}},
    {QStringLiteral("TForm_Cde_Usine"), {445, 262}},
    {QStringLiteral("TForm_Cde_Centrales"), {643, 344}},
    {QStringLiteral("TForm_Diagnostic_Equipements"), {610, 434}},
    {QStringLiteral("TwizImportUtilisateur"), {1600, 700}},
};
const QSize ListBaseClient(294, 310);

QString ShortClassName(const QObject* object) {
    return QString::fromLatin1(object->metaObject()->className()).section(QStringLiteral("::"), -1);
}

// The window a shown widget stands for: the MDI frame's inner window, else the widget.
QWidget* ClientOf(QWidget* window) {
    auto* frame = qobject_cast<QMdiSubWindow*>(window);
    return frame && frame->widget() ? frame->widget() : window;
}

QSize DesignedClient(const QWidget* client) {
    const QString name = ShortClassName(client);
    if (DesignedClients.contains(name))
        return DesignedClients.value(name);
    return qobject_cast<const TfrmParentChild*>(client) &&
                   TfrmParentChild::TagOf(client) == TfrmParentChild::ListWindowTag
               ? ListBaseClient
               : QSize();
}

// Reads every window once it has been shown for a round of events, and closes a modal window
// once read, from inside its own event loop.
class ShownWindowReader : public QObject {
public:
    ShownWindowReader() {
        qApp->installEventFilter(this);
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start(15);
    }
    ~ShownWindowReader() override { qApp->removeEventFilter(this); }

    void Read(QWidget* window) {
        QWidget* client = ClientOf(window);
        read << ShortClassName(client);
        faults << WindowAudit::Faults(window, DesignedClient(client));
        // A Spanish window shows no French text that has its Spanish wording.
        if (ProgramLanguage::Code() == QLatin1String("ESP"))
            faults << WindowAudit::FrenchTexts(window);
    }

    // Nothing shown waits to be read.
    bool Idle() const { return shown_.isEmpty() && waiting_.isEmpty(); }

    QStringList read;
    QStringList faults;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            const bool window = (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip &&
                                 !qobject_cast<QMenu*>(widget)) ||
                                qobject_cast<QMdiSubWindow*>(widget);
            if (window)
                shown_ << widget;
        }
        return false;
    }

private:
    void Tick() {
        if (busy_)
            return;
        busy_ = true;
        // A menu popped up by an action ("Outils") waits for a choice: none is made.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // A modal window shown before its event loop started showed no more when it started.
        if (QWidget* modal = QApplication::activeModalWidget())
            if (!shown_.contains(modal) && !waiting_.contains(modal) && !done_.contains(modal))
                shown_ << modal;
        const QList<QPointer<QWidget>> ready = std::exchange(waiting_, shown_);
        shown_.clear();
        for (const QPointer<QWidget>& window : ready) {
            if (!window || !window->isVisible())
                continue;
            // Qt's own print preview is not ours to lay out.
            if (!done_.contains(window.data()) && !window->inherits("QPrintPreviewDialog")) {
                done_ << window;
                Read(window);
            }
            // Closed without its own close question, which would keep it open.
            auto* dialog = qobject_cast<QDialog*>(window.data());
            if (dialog && (dialog->isModal() || QApplication::activeModalWidget() == dialog))
                dialog->QDialog::done(QDialog::Rejected);
            else if (window->isWindow() && window->isModal())
                window->close();
        }
        busy_ = false;
    }

    QTimer timer_;
    QList<QPointer<QWidget>> shown_;
    QList<QPointer<QWidget>> waiting_;
    // Read already; a freed window drops out, so a new one at its address is read too.
    QList<QPointer<QWidget>> done_;
    bool busy_ = false;
};

class LayoutHome : public TfrmAccueil {
public:
    using TfrmAccueil::CloseAllChildren;
    using TfrmAccueil::TfrmAccueil;

protected:
    // No centralisation service to tell anything.
    void PrepareCentralisation(const QString&, QChar) override {}
    void ShowTransientMessage(const QString&, const QString&) override {}
};

// The program's language: "FR" or "ESP".
class WindowLayoutTest : public ApplicationDatabaseTest,
                         public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        QApplication::setQuitOnLastWindowClosed(false);
        previousStyle_ = QApplication::style()->name();
        ASSERT_TRUE(TessalineBlackStyle::Apply(*qApp));
        // The language set up as at the program's start, before its first window.
        const QString program = QString::fromLatin1(ProgramPath);
        LanguageSettings::Write(program, QString::fromLatin1(GetParam()));
        ProgramLanguage::SetUp(program);
        ASSERT_EQ(ProgramLanguage::Code(), QString::fromLatin1(GetParam()));
        Connect();
        MakeSite();
        settings_ = {siteFile_.Location(), TempSiteDatabase::User, TempSiteDatabase::Password, 0};
        site_ =
            std::make_unique<TdmSite>([this] { return settings_; }, SiteSchemaSettings::Defaults());
        opener_ = std::make_unique<TdmSiteOpener>(*site_);
        home_ = std::make_unique<LayoutHome>(*app_, *opener_, sink_);
        WorkspaceProcesses processes = WorkspaceProcesses::Defaults();
        processes.serviceInstalled = [] { return false; };
        processes.endNotificationProgram = [] {};
        processes.startNotificationProgram = [] {};
        home_->SetWorkspaceProcesses(processes);
        ServiceParameters centralisation = TFormCentralisation::InProcessParameters();
        centralisation.commandAddress = QHostAddress::LocalHost;
        centralisation.commandPort = 0;
        centralisation.controllerAddress = QHostAddress::LocalHost;
        WorkstationProgram::RegisterWindows(home_->WindowFactory(), sink_, *app_, *site_, {},
                                            centralisation);
        home_->showNormal();
        home_->setGeometry(0, 0, 1600, 1000);
        Pump();
        ASSERT_NE(app_->CurrentSession(), nullptr);
    }
    void TearDown() override {
        reader_.reset();
        if (home_) {
            home_->CloseAllChildren();
            Pump();
        }
        home_.reset();
        opener_.reset();
        site_.reset();
        ApplicationDatabaseTest::TearDown();
        // Back to French for the tests that follow, in this process and the next ones.
        LanguageSettings::Write(QString::fromLatin1(ProgramPath), QStringLiteral("FR"));
        ProgramLanguage::Apply(QStringLiteral("FR"));
        QApplication::setStyle(QStyleFactory::create(previousStyle_));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    // The site: a sector, a family, users, both kinds of schedule, a holiday group, a reader
    // group, an anti-passback zone, controller 1 with a reader module, an identifier. The
    // controller is reached on a loopback port where nothing listens.
    void MakeSite() {
        ASSERT_TRUE(siteFile_.Create(0)) << siteFile_.LastError().toStdString();
        SiteConnectionSettings settings{siteFile_.Location(), TempSiteDatabase::User,
                                        TempSiteDatabase::Password, 0};
        TdmSite site([&] { return settings; }, SiteSchemaSettings::Defaults());
        ASSERT_EQ(site.OpenSite(siteFile_.FileName()), 1);
        qint32 id = 0;
        EXPECT_EQ(site.CreateSector(id), 0);
        EXPECT_TRUE(site.CreateFamily(id));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(site.CreateUser(id));
        // Enough users for the user list to scroll, numbered up to the site's five digits: the
        // widest notes line in the narrowest list. The next numbers are drawn from the
        // candidates the procedure reads.
        QSqlQuery candidates(site.ConnexionSite());
        EXPECT_TRUE(candidates.exec("DELETE FROM T_UTILISATEURS_LIBRES"));
        EXPECT_TRUE(candidates.exec("INSERT INTO T_UTILISATEURS_LIBRES (UTI_ID) VALUES (9990)"));
        for (int i = 0; i < 11; ++i)
            EXPECT_TRUE(site.CreateUser(id));
        EXPECT_EQ(id, 10000);
        EXPECT_TRUE(site.CreateUserSchedule(id));
        EXPECT_TRUE(site.CreateAutomationSchedule(id));
        EXPECT_TRUE(site.CreateHolidayGroup(id));
        EXPECT_EQ(site.CreateApbZone(id, 64), 0);
        EXPECT_EQ(site.AddController(ControllerNumber{1}, "6150"), 0);
        EXPECT_TRUE(site.AddReader(ReaderModuleKind(1), ControllerNumber(1), BusNumber(1),
                                   ReaderNumber(0), QStringLiteral("Entree")));
        EXPECT_TRUE(site.AddReader(ReaderModuleKind(1), ControllerNumber(1), BusNumber(1),
                                   ReaderNumber(1), QStringLiteral("Sortie")));
        EXPECT_TRUE(site.CreateReaderGroup(id, 64));
        EXPECT_TRUE(site.InsertIdentifier("12345678", 1, -1));
        site.ConnexionSite().commit();
        site.CloseSite();
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        ASSERT_TRUE(siteFile_.Exec("DELETE FROM IDENTIFICATION"));
        ASSERT_TRUE(siteFile_.Exec(
            "INSERT INTO IDENTIFICATION (NUM_CENT, COD_DISTANT, COD_UTIL, REFERENCE, VERSION_, "
            "ENCRYPT, ADRESSE_IP, PORT, ADRESSE_LAN, PORT_LAN) VALUES (1, '596302', '803417', "
            "'6150', '100.000', 'clef', '127.0.0.1', ?, '127.0.0.1', ?)",
            {port, port}))
            << siteFile_.LastError().toStdString();
        ASSERT_TRUE(siteFile_.Exec("UPDATE CENTRALES SET CONFIG_ADR_IP='127.0.0.1', "
                                   "RES_ADR_IP='127.0.0.1', CENT_ADR_IP='127.0.0.1'"));
        // The identifier held by user 1, whose name its list item shows beside the number.
        ASSERT_TRUE(siteFile_.Exec("UPDATE T_BADGES_BDG SET UTI_ID = 1"));
        ASSERT_TRUE(siteFile_.Exec("UPDATE T_INFOS_UTILISATEURS_IFU SET IFU_NOM = 'LEFEBVRE', "
                                   "IFU_PRENOM = 'Anne-Sophie' WHERE UTI_ID = 1"));
    }

    void OpenSite() {
        AddSite(QStringLiteral("Siege"), siteFile_.FileName());
        app_->CurrentSession()->OpenSite(QStringLiteral("Siege"), siteFile_.FileName());
        home_->OpenSiteWorkspace(QLatin1Char('O'));
        home_->MajAccueil();
        Pump();
    }

    // Long enough for the reader to see, read and close what was shown, on a loaded machine
    // too.
    void Pump() {
        QTest::qWait(60);
        if (reader_)
            QTest::qWaitFor([this] { return reader_->Idle(); }, 5000);
    }

    void ShowBoard(QToolButton* tab) {
        tab->click();
        Pump();
        reader_->Read(home_.get());
    }

    // The list's actions that open windows: every action of its tool bars and menus but those
    // that delete.
    static QList<QAction*> OpeningActions(QWidget* list) {
        QList<QAction*> actions;
        for (QToolBar* bar : list->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                actions << action;
        for (QMenu* menu : list->findChildren<QMenu*>())
            for (QAction* action : menu->actions())
                actions << action;
        QList<QAction*> opening;
        for (QAction* action : actions) {
            const QString name = action->objectName() + action->text();
            // "Ajouter" of the controllers shows its choice dialog, which the reader closes
            // unanswered: no controller is added.
            if (action->menu() || action->isSeparator() || opening.contains(action) ||
                name.contains(QLatin1String("Supprimer")))
                continue;
            opening << action;
        }
        return opening;
    }

    // A list window from its tile, what its actions open, and its edition windows.
    void ReachList(const QString& tile) {
        TfrmParentChild* list = home_->ListWindow(tile);
        ASSERT_TRUE(list) << tile.toStdString();
        QPointer<TfrmParentChild> guard(list);
        for (QAction* action : OpeningActions(list)) {
            if (!guard)
                return;
            if (action->isEnabled() && action->isVisible()) {
                if (auto* rows = qobject_cast<ListWindowBase*>(list))
                    rows->SelectedIndex = rows->Rows().isEmpty() ? -1 : 0;
                action->trigger();
                Pump();
            }
        }
    }

    TempSiteDatabase siteFile_;
    SiteConnectionSettings settings_;
    std::unique_ptr<TdmSite> site_;
    std::unique_ptr<TdmSiteOpener> opener_;
    std::unique_ptr<LayoutHome> home_;
    std::unique_ptr<ShownWindowReader> reader_ = std::make_unique<ShownWindowReader>();
    QString previousStyle_;
};

TEST_P(WindowLayoutTest, EveryWindowReachedFromTheHomeWindowFitsItsTextsAndReadsWell) {
    // The home board, then each board of a session with an open site.
    reader_->Read(home_.get());
    OpenSite();
    ASSERT_FALSE(home_->panelNavigation->isHidden());
    for (QToolButton* tab : {home_->nav_home, home_->nav_exploitation, home_->nav_siteSettings,
                             home_->nav_siteConnectionSettings})
        ShowBoard(tab);
    // The live event window, where its tab shows it: over the home window's client area.
    home_->nav_events->click();
    Pump();
    // The boards sit in the middle of what the navigation bar leaves.
    for (QWidget* board : {home_->panelCentrage, home_->panelCentrageCommandes,
                           home_->panelCentrageParametrage, home_->panelCentrageConnexion}) {
        EXPECT_EQ(board->x(), (home_->PanelFond->width() - board->width()) / 2)
            << board->objectName().toStdString();
        EXPECT_GE(board->x(), 0) << board->objectName().toStdString();
    }

    // Every tile of the boards, and what the list windows reach.
    for (const NamedWindow& named : HomeWindows) {
        const QString name = QString::fromLatin1(named.name);
        QToolButton* tile = home_->Tile(name);
        if (!tile)
            continue;
        SCOPED_TRACE(named.name);
        EXPECT_TRUE(tile->isEnabled());
        tile->click();
        Pump();
        if (home_->ListWindow(name))
            ReachList(name);
        home_->CloseAllChildren();
        Pump();
    }

    // The windows the home window and its lists ask for by name, beside the tiles.
    for (const NamedWindow& named : HomeWindows) {
        const QString name = QString::fromLatin1(named.name);
        // The live event window was read where its tab showed it.
        if (home_->Tile(name) || name == QLatin1String("TfrmEvenements"))
            continue;
        SCOPED_TRACE(named.name);
        QPointer<QWidget> window(home_->WindowFactory().Create(
            name, home_.get(), app_->CurrentSession(), named.argument));
        ASSERT_TRUE(window);
        if (auto* list = qobject_cast<TfrmParentChild*>(window.data())) {
            if (QMdiSubWindow* frame = list->SubWindow()) {
                frame->resize(frame->width(), home_->MdiArea()->height());
                frame->show();
            }
            Pump();
            home_->CloseAllChildren();
        } else if (auto* dialog = qobject_cast<QDialog*>(window.data())) {
            dialog->exec();
        } else if (!window->isWindow() || name == QLatin1String("TFormCentralisation")) {
            // The hidden centralisation server: nothing the operator sees.
        } else {
            window->show();
            Pump();
        }
        Pump();
        delete window.data();
    }

    // The dialogs of the home window's menus.
    for (const char* tile :
         {"operators_add", "operators_modify", "tilePrefBD", "tilePerfLangues", "tileAideAbout"}) {
        SCOPED_TRACE(tile);
        if (QToolButton* button = home_->Tile(QString::fromLatin1(tile)))
            button->click();
        Pump();
    }

    // The login dialog, as a session with passwords opens it.
    {
        TdlgOperateurIdentification login(*home_, *app_, *opener_, sink_);
        login.exec();
        Pump();
    }

    // The period dialog of the holiday group editor, as its "Ajouter" opens it.
    {
        TdlgJoursFeries period(home_.get(), std::nullopt, std::nullopt, &sink_);
        period.exec();
        Pump();
    }

    // Every window of the shared reach was read.
    for (const NamedWindow& named : HomeWindows)
        if (QString::fromLatin1(named.windowClass) != QLatin1String("TFormCentralisation"))
            EXPECT_TRUE(reader_->read.contains(QString::fromLatin1(named.windowClass)))
                << named.windowClass;
    for (const char* editor :
         {"TdlgOperateurIdentification", "TdlgCentraleChoix", "TfrmCentraleEdition",
          "TfrmFamilleEditionM", "TfrmSocieteEdition", "TfrmZoneAPBEdition",
          "TfrmGroupeLecteursEditionM", "TfrmHorAutoEditionM", "TfrmHUtilEditionM",
          "TfrmJFeriesEditionM", "TfrmUtilisateurEditionM", "TfrmBadgeEdition", "TAboutBox",
          "TdlgJoursFeries"})
        EXPECT_TRUE(reader_->read.contains(QString::fromLatin1(editor))) << editor;

    reader_->faults.removeDuplicates();
    EXPECT_TRUE(reader_->faults.isEmpty()) << reader_->faults.size() << " faults:\n"
                                           << reader_->faults.join('\n').toStdString();
    std::cout << "windows read: " << reader_->read.size() << "\n";
}

// The least contrast of a text the operator reads at its normal size (WCAG AA).
constexpr double ReadingContrast = 4.5;

// The contrast of the text painted in `area` of an image: the colour painted most there is
// the background, the text's own colour the one that stands out most from it (the middle of a
// glyph's stroke, not its smoothed edge).
double PaintedTextContrast(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double contrast = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        contrast =
            std::max(contrast, WindowAudit::ContrastRatio(QColor(it.key()), QColor(background)));
    return contrast;
}

// The day names beside the lines of both schedule editors (the seven days and the holidays),
// read in an image of the window as shown.
TEST_P(WindowLayoutTest, TheScheduleEditorsDayNamesReadAtLeastFourAndAHalfToOne) {
    OpenSite();
    for (const char* name : {"TfrmHUtilEdition", "TfrmHorAutoEdition"}) {
        SCOPED_TRACE(name);
        QPointer<QWidget> window(home_->WindowFactory().Create(
            QString::fromLatin1(name), home_.get(), app_->CurrentSession(), 1));
        ASSERT_TRUE(window);
        window->show();
        Pump();
        const QList<QLabel*> days =
            window->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^lbJour[1-8]$")));
        ASSERT_EQ(days.size(), 8);
        // The image of the window that holds them, as shown.
        QWidget* top = days.first()->window();
        const QImage image = top->grab().toImage();
        for (QLabel* day : days) {
            SCOPED_TRACE(day->text().toStdString());
            ASSERT_TRUE(day->isVisible());
            const QRect area = day->contentsRect().translated(day->mapTo(top, QPoint()));
            ASSERT_TRUE(image.rect().contains(area));
            EXPECT_GE(PaintedTextContrast(image, area), ReadingContrast);
        }
        home_->CloseAllChildren();
        Pump();
        delete window.data();
    }
}

// The separator choices of the import wizard's file page: each whole in its column, inside
// its box, the last one ending before the edit of the other separator.
TEST_P(WindowLayoutTest, TheImportWizardsSeparatorChoicesAreWhole) {
    OpenSite();
    QPointer<QWidget> window(home_->WindowFactory().Create(QStringLiteral("TwizImportUtilisateur"),
                                                           home_.get(), app_->CurrentSession(), 0));
    auto* wizard = qobject_cast<TwizImportUtilisateur*>(window.data());
    ASSERT_TRUE(wizard);
    wizard->show();
    wizard->ParameterGroupBox->show();
    Pump();
    QStringList texts;
    for (QRadioButton* choice : wizard->SeparatorButtons) {
        SCOPED_TRACE(choice->text().toStdString());
        texts << choice->text();
        EXPECT_TRUE(choice->isVisible());
        EXPECT_GE(choice->width(), choice->sizeHint().width());
        EXPECT_TRUE(wizard->RadioGroupSeparator->contentsRect().contains(choice->geometry()));
        for (QRadioButton* other : wizard->SeparatorButtons)
            if (other != choice)
                EXPECT_FALSE(choice->geometry().intersects(other->geometry()))
                    << other->text().toStdString();
    }
    QRadioButton* last = wizard->SeparatorButtons[TwizImportUtilisateur::Other];
    const QPoint lastEnd =
        last->mapTo(wizard->ParameterGroupBox, QPoint(last->sizeHint().width(), 0));
    EXPECT_LE(lastEnd.x(), wizard->EditSeparator->x());
    EXPECT_FALSE(
        wizard->RadioGroupSeparator->geometry().intersects(wizard->HeadGroupBox->geometry()));
    // The choices are shown in the program's language.
    EXPECT_EQ(texts.first().startsWith(QStringLiteral("Tabulaci\u00f3n")),
              QString::fromLatin1(GetParam()) == QLatin1String("ESP"))
        << texts.join(QLatin1Char('|')).toStdString();
    wizard->close();
    delete window.data();
}

// The preview grid of the import wizard at its designed size, with a refused record: every
// column title and every cell shows whole, the refusal column's reasons too, and every cell's
// text reads at 4.5:1 at least on its state's colour (green, blue, red).
TEST_P(WindowLayoutTest, TheImportPreviewShowsItsColumnsWholeAndReadable) {
    OpenSite();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("import.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The header line names the fields; the first record's type and status are those of the
    // program's language; the second record's type is unknown, so it is refused, and the third's
    // type and status both, whose reasons, naming the values accepted, wrap in their column.
    const QString type = MessageTable::Textes(70);
    const QString status = MessageTable::Textes(74);
    file.write(("Nom;Prénom;Numéro Badge 1;Type Badge 1;Statut Badge 1\n"
                "Dupont;Jean;41001;" +
                type + ";" + status + "\n" + "Durand;Paul;41002;Inconnu;" + status + "\n" +
                "Martin;Léa;41003;Carte;Perdue\n")
                   .toUtf8());
    file.close();
    QPointer<QWidget> window(home_->WindowFactory().Create(QStringLiteral("TwizImportUtilisateur"),
                                                           home_.get(), app_->CurrentSession(), 0));
    auto* wizard = qobject_cast<TwizImportUtilisateur*>(window.data());
    ASSERT_TRUE(wizard);
    wizard->show();
    Pump();
    wizard->ComboBoxType->setCurrentIndex(0);
    wizard->ComboBoxTypeChange();
    wizard->PathTEdit->setText(file.fileName());
    wizard->SeparatorButtons[TwizImportUtilisateur::Semicolon]->setChecked(true);
    ASSERT_TRUE(wizard->btnSuivant->isEnabled());
    wizard->btnSuivantClick();
    wizard->CheckBoxEntete->setChecked(true);
    wizard->btnSuivantClick();
    ASSERT_EQ(wizard->ActivePageIndex(), TwizImportUtilisateur::tsImportation);
    Pump();

    QTableView* grid = wizard->sgPreImport;
    ImportPreviewModel* preview = wizard->PreviewModel;
    ASSERT_TRUE(grid->isVisible());
    ASSERT_EQ(preview->rowCount(), 3);
    ASSERT_TRUE(preview->HasRefusalColumn());
    const int columns = preview->columnCount();
    EXPECT_EQ(preview->headerData(columns - 1, Qt::Horizontal).toString(),
              ImportPreviewModel::RefusalTitle());
    // The audit's reading of the grid: column titles whole, contrasts.
    const QStringList faults = WindowAudit::Faults(wizard, DesignedClient(wizard));
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    if (QString::fromLatin1(GetParam()) == QLatin1String("ESP"))
        EXPECT_EQ(WindowAudit::FrenchTexts(wizard), QStringList());

    // Every cell whole in its column, and readable on its colour.
    const QImage image = wizard->grab().toImage();
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    QSet<int> states;
    for (int row = 0; row < preview->rowCount(); ++row)
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = preview->index(row, column);
            const QString text = index.data().toString();
            if (text.isEmpty())
                continue;
            SCOPED_TRACE(text.toStdString());
            states.insert(preview->State(row, column));
            const QRect cell = grid->visualRect(index);
            ASSERT_TRUE(grid->viewport()->rect().contains(cell));
            // Whole on its line, or wrapped within the row's height.
            const QRect needed = grid->fontMetrics().boundingRect(
                QRect(0, 0, cell.width() - 2 * margin, 10000), Qt::TextWordWrap, text);
            EXPECT_LE(needed.width() + 2 * margin, cell.width());
            EXPECT_LE(needed.height(), cell.height());
            const QRect area = cell.adjusted(margin, 1, -margin, -1)
                                   .translated(grid->viewport()->mapTo(wizard, QPoint()));
            EXPECT_GE(PaintedTextContrast(image, area), ReadingContrast);
        }
    // Both a valid and a refused record were read.
    EXPECT_TRUE(states.contains(ImportPreviewModel::Invalid));
    EXPECT_TRUE(states.contains(ImportPreviewModel::Valid) ||
                states.contains(ImportPreviewModel::Existing));
    wizard->close();
    delete window.data();
}

// The language dialog and Qt's file dialog, read as the audit reads every window: no French
// text with a Spanish wording, no English note, and the file dialog's own words (a folder's
// kind, the column titles, the buttons) in the program's language.
TEST_P(WindowLayoutTest, TheLanguageDialogAndTheFileDialogReadInTheProgramsLanguage) {
    const bool spanish = QString::fromLatin1(GetParam()) == QLatin1String("ESP");
    {
        TdlgLangues dialog(home_.get());
        dialog.show();
        Pump();
        const QStringList faults = WindowAudit::Faults(&dialog);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        if (spanish)
            EXPECT_EQ(WindowAudit::FrenchTexts(&dialog), QStringList());
        const QString note = dialog.findChild<QPlainTextEdit*>()->toPlainText();
        EXPECT_FALSE(note.contains(QStringLiteral("language setting"))) << note.toStdString();
        EXPECT_TRUE(note.contains(spanish ? QStringLiteral("idioma") : QStringLiteral("langue")))
            << note.toStdString();
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sous-dossier")));
    QFileDialog dialog(home_.get(), QString(), dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QModelIndex folder = model->index(dir.filePath(QStringLiteral("sous-dossier")));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return model->index(dir.path()).isValid() && model->rowCount(model->index(dir.path())) > 0;
    }));
    const QString kind = model->index(folder.row(), 2, folder.parent()).data().toString();
    EXPECT_EQ(kind, spanish ? QStringLiteral("Carpeta") : QStringLiteral("Dossier"));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(),
              spanish ? QStringLiteral("Nombre") : QStringLiteral("Nom"));
    // The standard buttons come from Qt's translations.
    QStringList buttons;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        buttons << button->text().remove(QLatin1Char('&'));
    EXPECT_TRUE(buttons.contains(spanish ? QStringLiteral("Cancelar") : QStringLiteral("Annuler")))
        << buttons.join(", ").toStdString();
    dialog.close();
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowLayoutTest, ::testing::Values("FR", "ESP"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace tess::test
