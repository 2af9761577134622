// The program's own window registrations (WorkstationProgram::RegisterWindows, the function the
// home window's preparation calls in `main`): every home tile, and every other window the home
// window asks for by name, opens its real window as soon as that window's class exists in the
// sources, never the stand-in. This guards each later window against being built and tested
// but left unregistered. The transfer window is then driven from its tile to a write that a
// controller on loopback acknowledges. Last, a start in Spanish shows the home window, a list
// window and an editor in Spanish.
#include "common/LanguageSettings.h"
#include "common/ProgramLanguage.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "tests/program/HomeWindowNames.h"
#include "tests/simulators/ControllerSimulator.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/PlaceholderWindows.h"
#include "workstation/core/Session.h"
#include "workstation/core/TfrmAccueil.h"
#include "workstation/link/TForm_Connexion.h"
#include "workstation/program/WorkstationProgram.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/sitedb/TdmSiteOpener.h"

#include <QAction>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace tess::test {
namespace {

const char* const StandInHeader = "workstation/core/PlaceholderWindows.h";

QString ReadSource(const QString& relativePath) {
    QFile file(QStringLiteral(TESSALINE_SOURCE_DIR "/") + relativePath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QRegularExpression ClassDefinition(const QString& className) {
    return QRegularExpression(QStringLiteral("\\bclass\\s+%1\\s*(final\\s*)?[:{]")
                                  .arg(QRegularExpression::escape(className)));
}

// The window classes defined in the workstation's sources, the stand-ins left out: a class
// found here is built, so its tile must open it.
QSet<QString> BuiltWindowClasses() {
    QSet<QString> built;
    QDirIterator it(QStringLiteral(TESSALINE_SOURCE_DIR "/workstation"), {"*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList headers;
    while (it.hasNext())
        headers << it.next();
    for (const NamedWindow& window : HomeWindows) {
        const QRegularExpression definition = ClassDefinition(window.windowClass);
        for (const QString& header : headers) {
            if (header.endsWith(QLatin1String(StandInHeader)))
                continue;
            QFile file(header);
            if (file.open(QIODevice::ReadOnly) &&
                definition.match(QString::fromUtf8(file.readAll())).hasMatch()) {
                built.insert(window.windowClass);
                break;
            }
        }
    }
    return built;
}

QString ShortClassName(const QObject* object) {
    return QString::fromLatin1(object->metaObject()->className()).section(QStringLiteral("::"), -1);
}

bool IsStandIn(const QObject* window) {
    static const QString standIns = ReadSource(StandInHeader);
    return window->inherits("tess::PlaceholderDialog") ||
           window->inherits("tess::PlaceholderListWindow") ||
           ClassDefinition(ShortClassName(window)).match(standIns).hasMatch();
}

// A connected application database, an open site and a session, as when the operator reaches
// the boards.
class ProgramWindowsTest : public ApplicationDatabaseTest {
protected:
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        Connect();
        ASSERT_TRUE(siteFile_.Create(0)) << siteFile_.LastError().toStdString();
        settings_ = {siteFile_.Location(), TempSiteDatabase::User, TempSiteDatabase::Password, 0};
        site_ =
            std::make_unique<TdmSite>([this] { return settings_; }, SiteSchemaSettings::Defaults());
        ASSERT_EQ(site_->OpenSite(siteFile_.FileName()), 1);
        opener_ = std::make_unique<TdmSiteOpener>(*site_);
        session_ = std::make_unique<Session>(*app_, *opener_);
        ASSERT_TRUE(app_->LoadOperator(1, session_->OperatorRecord()));
        // The in-process centralisation server on loopback ports chosen by the system.
        ServiceParameters centralisation = TFormCentralisation::InProcessParameters();
        centralisation.commandAddress = QHostAddress::LocalHost;
        centralisation.commandPort = 0;
        centralisation.controllerAddress = QHostAddress::LocalHost;
        WorkstationProgram::RegisterWindows(factory_, sink_, *app_, *site_, {}, centralisation);
    }
    void TearDown() override {
        session_.reset();
        opener_.reset();
        site_.reset();
        ApplicationDatabaseTest::TearDown();
    }

    std::unique_ptr<QWidget> Open(const char* name, int argument = 0) {
        return std::unique_ptr<QWidget>(
            factory_.Create(QString::fromLatin1(name), &owner_, session_.get(), argument));
    }

    TempSiteDatabase siteFile_;
    SiteConnectionSettings settings_;
    std::unique_ptr<TdmSite> site_;
    std::unique_ptr<TdmSiteOpener> opener_;
    std::unique_ptr<Session> session_;
    HomeWindowFactory factory_;
    QWidget owner_;
};

TEST_F(ProgramWindowsTest, EveryWindowWhoseClassIsBuiltOpensItselfNeverItsStandIn) {
    const QSet<QString> built = BuiltWindowClasses();
    // The scan itself: the windows built so far are found.
    ASSERT_TRUE(built.contains("TForm_Connexion"));
    ASSERT_TRUE(built.contains("TForm_Cde_Centralisation"));

    for (const NamedWindow& named : HomeWindows) {
        SCOPED_TRACE(named.name);
        const std::unique_ptr<QWidget> window = Open(named.name, named.argument);
        ASSERT_TRUE(window) << "nothing registered under this name";
        if (built.contains(named.windowClass)) {
            EXPECT_EQ(ShortClassName(window.get()), QString(named.windowClass));
            EXPECT_FALSE(IsStandIn(window.get())) << "the stand-in opens instead of the window";
        } else {
            EXPECT_TRUE(IsStandIn(window.get())) << ShortClassName(window.get()).toStdString();
        }
    }
}

TEST_F(ProgramWindowsTest, TheTransferTileWritesAControllerOnLoopback) {
    ControllerSimulator controller;
    controller.SetKeyText("clef");
    ASSERT_TRUE(controller.Listen());
    // Controller 1 of the new site, reached over TCP/IP on loopback, ticked for the transfer.
    ASSERT_EQ(site_->AddController(ControllerNumber{1}, "6150"), 0);
    ASSERT_TRUE(siteFile_.Exec("DELETE FROM IDENTIFICATION"));
    ASSERT_TRUE(siteFile_.Exec(
        "INSERT INTO IDENTIFICATION (NUM_CENT, COD_DISTANT, COD_UTIL, REFERENCE, VERSION_, "
        "ENCRYPT, ADRESSE_IP, PORT, ADRESSE_LAN, PORT_LAN) VALUES (1, '596302', '803417', "
        "'6150', '100.000', 'clef', ?, ?, ?, ?)",
        {controller.Host(), controller.Port(), controller.Host(), controller.Port()}))
        << siteFile_.LastError().toStdString();
    ASSERT_TRUE(siteFile_.Exec("DELETE FROM CONNEXION"));
    ASSERT_TRUE(siteFile_.Exec("INSERT INTO CONNEXION (RESEAU, FONCTIONNEMENT, DEMARRAGE, "
                               "MEM_REGLAGES, CENT_TCP_IP, CENT_USB) VALUES ('T', 'P', 'N', 'O', "
                               "'ONNNNNNNNN', -1)"))
        << siteFile_.LastError().toStdString();

    const std::unique_ptr<QWidget> window = Open("connection_settings");
    auto* form = qobject_cast<TForm_Connexion*>(window.get());
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->IsSelectionValid()) << sink_.Texts().join('\n').toStdString();
    form->Button_ParametrageClick();
    form->SrcList->findItems("Centrales", Qt::MatchExactly).first()->setSelected(true);
    form->IncludeBtnClick();
    form->RadioButton_PcToController->setChecked(true);

    QString end = QStringLiteral("no end");
    QEventLoop loop;
    QObject::connect(&form->Transfer(), &ParameterTransfer::Finished, &loop,
                     [&](const QString& text, bool) {
                         end = text;
                         loop.quit();
                     });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    sink_.ScriptAnswer(MessageAnswer::Yes);
    form->Button_ConnexionClick();
    loop.exec();

    EXPECT_EQ(end, MessageTable::Textes(187));
    EXPECT_GT(controller.ReceivedPlain().size(), 2) << "login, records and end frame";
}

// The captions of the boards' tiles, by tile, each on one line (a caption is broken into lines
// to fit its tile, differently in each language).
QHash<QString, QString> BoardTileCaptions(const TfrmAccueil& home) {
    QHash<QString, QString> captions;
    for (const QToolButton* tile : home.findChildren<QToolButton*>()) {
        const QString name = tile->objectName();
        for (const char* board : {"home_", "command_", "settings_", "connection_"})
            if (name.startsWith(QLatin1String(board)))
                captions.insert(name, tile->text().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
    return captions;
}

TEST_F(ProgramWindowsTest, AStartInSpanishShowsTheWindowsInSpanish) {
    QHash<QString, QString> french;
    {
        TfrmAccueil home(*app_, *opener_, sink_);
        french = BoardTileCaptions(home);
    }
    ASSERT_GT(french.size(), 30);

    // The language dialog's choice, read by the language set-up of the next start (and by the
    // application module, under the same program path).
    const QString program = QString::fromLatin1(ProgramPath);
    LanguageSettings::Write(program, QStringLiteral("ESP"));
    ASSERT_EQ(ProgramLanguage::SetUp(program), "ESP");
    struct BackToFrench {
        QString program;
        ~BackToFrench() {
            LanguageSettings::Write(program, QStringLiteral("FR"));
            ProgramLanguage::Apply(QStringLiteral("FR"));
        }
    } backToFrench{program};

    {
        TfrmAccueil home(*app_, *opener_, sink_);
        home.show();
        QApplication::processEvents();
        EXPECT_EQ(home.home_sites->text(), "SITIOS");
        EXPECT_EQ(home.home_settings->text(), "PREFERENCIAS");
        EXPECT_EQ(home.nav_events->text(), "TIEMPO REAL");
        EXPECT_EQ(home.Tile("tilePerfLangues")->text(), "Idiomas");
        // The window's own texts, read by index.
        EXPECT_EQ(home.ListBoxText(1), "Inicio");
        // Every tile of every board, broken into lines or not.
        const QHash<QString, QString> spanish = BoardTileCaptions(home);
        for (auto tile = french.cbegin(); tile != french.cend(); ++tile)
            EXPECT_NE(spanish.value(tile.key()), tile.value()) << tile.key().toStdString();
        home.hide();
    }

    // A list window and an editor, as the home window shows them: MDI children.
    QMdiArea area;
    area.show();
    QWidget* users = Open("settings_users").release();
    ASSERT_TRUE(users);
    area.addSubWindow(users)->show();
    QWidget* editor = Open("TfrmUtilisateurEdition", 1).release();
    ASSERT_TRUE(editor);
    area.addSubWindow(editor)->show();
    QApplication::processEvents();

    EXPECT_EQ(users->windowTitle(), QString::fromUtf8("Configuración de usuarios"));
    auto* add = users->findChild<QAction*>(QStringLiteral("ActionUtilisateurAjouter"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QString::fromUtf8("&Añadir"));

    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("Configuración del usuario"));
    QStringList groups;
    for (const QGroupBox* group : editor->findChildren<QGroupBox*>())
        groups << group->title();
    EXPECT_TRUE(groups.contains(" Sectores ")) << groups.join('|').toStdString();
    // The first page's title, written with the row's number as the row loads.
    QStringList pages;
    for (const QTabWidget* tabs : editor->findChildren<QTabWidget*>())
        pages << tabs->tabText(0);
    EXPECT_TRUE(pages.contains(QString::fromUtf8("Usuario N° 1"))) << pages.join('|').toStdString();
}

} // namespace
} // namespace tess::test
