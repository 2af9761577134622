// The workstation as `main` runs it, on a data folder of its own, driven through its windows by
// their object names to the two pictures of the README (scripts/screenshots.sh):
//   <output>/home.png    the home window with a site open
//   <output>/users.png   the user list
// and with "tour", before the user list, each board and the larger edition windows:
//   <output>/board-<tab>.png     each board of the navigation bar
//   <output>/editor-<name>.png   the user, identifier, both schedule and controller editors
// Usage: screenshot_driver <output folder> [FR|ESP] [tour]. The data folder and the registry are
// the caller's (PUBLIC, TESSALINE_REGISTRY_DIR), with Tessaline.fdb already installed; the site
// with its rows is made here. Exits 0 once the pictures are written, 1 on a failure.
#include "common/LanguageSettings.h"
#include "common/QtMessageSink.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/MessageSink.h"
#include "workstation/access/ListWindowBase.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/core/TessalineApplication.h"
#include "workstation/core/TfrmAccueil.h"
#include "workstation/core/TfrmParentChild.h"
#include "workstation/core/WorkstationApplication.h"
#include "workstation/program/WorkstationProgram.h"
#include "workstation/sitedb/ApplicationSiteSettings.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/SiteSelectionList.h"
#include "workstation/sitedb/TdmSite.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

namespace {

void Fail(const QString& why) {
    std::fprintf(stderr, "screenshot_driver: %s\n", qPrintable(why));
    QCoreApplication::exit(1);
}

// A site with one controller and a few users, registered in the application database and
// remembered as the site last chosen.
bool MakeSite(QString& error) {
    tess::RecordingMessageSink messages;
    tess::TdmApplication application(messages);
    if (application.ConnectApplicationDatabase(error) != 0)
        return false;
    tess::TdmSite site([&application] { return tess::ApplicationSiteSettings(application); },
                       tess::SiteSchemaSettings::Defaults());
    QString file;
    if (!site.CreateSiteDatabase(file) || site.OpenSite(file) != 1) {
        error = QStringLiteral("the site database cannot be created");
        return false;
    }
    site.AddController(tess::ControllerNumber{1}, QStringLiteral("6150"));
    site.InsertIdentifier(QStringLiteral("12345678"), 1, -1);
    const struct {
        const char* surname;
        const char* firstName;
        int status;
    } people[] = {{"BERNARD", "Claire", 1}, {"DUBOIS", "Marc", 1},  {"FAURE", "Sophie", 2},
                  {"GARNIER", "Luc", 1},    {"LEROY", "Amélie", 0}, {"MARTIN", "Paul", 4},
                  {"MOREAU", "Julie", 1},   {"PETIT", "Hugo", 3}};
    for (const auto& person : people) {
        qint32 number = 0;
        if (!site.CreateUser(number) || number == 0)
            break;
        QSqlQuery info(site.ConnexionSite());
        info.prepare(QStringLiteral(
            "UPDATE T_INFOS_UTILISATEURS_IFU SET IFU_NOM = ?, IFU_PRENOM = ? WHERE UTI_ID = ?"));
        info.addBindValue(QString::fromUtf8(person.surname));
        info.addBindValue(QString::fromUtf8(person.firstName));
        info.addBindValue(number);
        info.exec();
        QSqlQuery user(site.ConnexionSite());
        user.prepare(
            QStringLiteral("UPDATE T_UTILISATEURS_UTI SET UTI_STATUT = ? WHERE NUMERO = ?"));
        user.addBindValue(person.status);
        user.addBindValue(number);
        user.exec();
    }
    site.CloseSite();
    QDateTime creation;
    if (!application.AddSite(QString::fromUtf8("Siège Lyon"), file, creation)) {
        error = QStringLiteral("the site cannot be registered");
        return false;
    }
    QSqlQuery id(application.cnxApplication());
    if (id.exec(QStringLiteral("SELECT MAX(ID_SITE) FROM SITES")) && id.next())
        tess::SiteSelectionList::WriteRememberedSiteId(id.value(0).toInt());
    return true;
}

// Set while a step waits for the screen to settle before a picture.
bool Settling = false;

// One step after the other, each waiting for its condition, polled on the message loop (also
// inside the modal site dialog).
class Driver : public QObject {
public:
    struct Step {
        QString what;
        std::function<bool()> ready;
        std::function<void()> action;
    };

    Driver(QList<Step> steps) : steps_(std::move(steps)) {
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start(200);
    }

private:
    void Poll() {
        // A step settling the screen lets events through, this poll among them: the next
        // step waits until it is over.
        if (steps_.isEmpty() || Settling)
            return;
        if (++waited_ > 150) {
            timer_.stop();
            Fail(QStringLiteral("timed out waiting for: ") + steps_.first().what);
            return;
        }
        if (!steps_.first().ready())
            return;
        const Step step = steps_.takeFirst();
        waited_ = 0;
        // From a timer of its own: an action that opens a modal dialog runs its loop there,
        // while this poll goes on (a timer is never re-entered from its own handler).
        QTimer::singleShot(0, this, step.action);
    }

    QList<Step> steps_;
    QTimer timer_;
    int waited_ = 0;
};

bool Save(const QString& path) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->grabWindow(0).save(path);
}

// Each board of the navigation bar, then the larger edition windows, each opened as the
// operator opens it (a tile, then an action of its list) and closed before the next one.
QList<Driver::Step> TourSteps(const QDir& output,
                              const std::function<QToolButton*(const char*)>& tile,
                              const std::function<void()>& settle) {
    QList<Driver::Step> steps;
    const auto always = [] { return true; };
    for (const char* tab :
         {"nav_home", "nav_exploitation", "nav_siteSettings", "nav_siteConnectionSettings"}) {
        steps << Driver::Step{
            QString::fromLatin1(tab), always, [=] {
                tile(tab)->click();
                settle();
                Save(output.filePath(QStringLiteral("board-%1.png").arg(QString::fromLatin1(tab))));
            }};
    }
    const struct {
        const char* picture;
        const char* tile;
        const char* action;
        const char* editor;
    } editors[] = {
        {"user", "settings_users", "ActionUtilisateurAjouter", "frmUtilisateurEdition"},
        {"identifier", "settings_IDs", "ActionOuvrir", "frmBadgeEdition"},
        {"automation-schedule", "settings_automationSchedules", "ActionNouveau",
         "frmHorAutoEditionM"},
        {"user-schedule", "settings_usersSchedules", "ActionNouveau", "frmHUtilEditionM"},
        {"controller", "connection_equipment", "ActionCentraleModifier", "frmCentraleEdition"},
    };
    for (const auto& editor : editors) {
        const auto list = [=]() -> tess::TfrmParentChild* {
            return tess::frmAccueil ? tess::frmAccueil->ListWindow(QString::fromLatin1(editor.tile))
                                    : nullptr;
        };
        const auto window = [=]() -> QWidget* {
            return tess::frmAccueil ? tess::frmAccueil->MdiArea()->findChild<QWidget*>(
                                          QString::fromLatin1(editor.editor))
                                    : nullptr;
        };
        steps << Driver::Step{QString::fromLatin1(editor.tile), always,
                              [=] { tile(editor.tile)->click(); }};
        steps << Driver::Step{
            QString::fromLatin1(editor.action), [=] { return list() != nullptr; },
            [=] {
                tess::TfrmParentChild* shown = list();
                // The first row, or the first controller of the equipment tree.
                if (auto* rows = qobject_cast<tess::ListWindowBase*>(shown))
                    rows->SelectedIndex = rows->Rows().isEmpty() ? -1 : 0;
                if (auto* tree = shown->findChild<QTreeWidget*>())
                    if (tree->topLevelItemCount() > 0) {
                        QTreeWidgetItem* top = tree->topLevelItem(0);
                        tree->setCurrentItem(top->childCount() > 0 ? top->child(0) : top);
                    }
                if (auto* action = shown->findChild<QAction*>(QString::fromLatin1(editor.action)))
                    action->trigger();
            }};
        steps << Driver::Step{
            QString::fromLatin1(editor.editor), [=] { return window() != nullptr; },
            [=] {
                settle();
                Save(output.filePath(
                    QStringLiteral("editor-%1.png").arg(QString::fromLatin1(editor.picture))));
                tess::frmAccueil->MdiArea()->closeAllSubWindows();
            }};
        // Each close question (a new row, the list closing its editors) is answered "no":
        // nothing is saved.
        steps << Driver::Step{QStringLiteral("the editor closed"),
                              [=] {
                                  auto* question =
                                      qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                                  if (question) {
                                      if (QAbstractButton* no = question->button(QMessageBox::No))
                                          no->click();
                                      return false;
                                  }
                                  return window() == nullptr;
                              },
                              [] {}};
    }
    return steps;
}

} // namespace

int main(int argc, char** argv) {
    tess::TessalineApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: screenshot_driver <output folder> [FR|ESP]\n");
        return 2;
    }
    const QDir output(arguments.at(1));
    const QString language = arguments.value(2, QStringLiteral("FR"));
    const bool tour = arguments.value(3) == QLatin1String("tour");
    tess::FirebirdEnvironment::Prepare();
    tess::FirebirdEnvironment::SettleClientSignals();
    // The choice of the language dialog, for this program.
    tess::LanguageSettings::Write(tess::LanguageSettings::ProgramPath(), language);

    QString error;
    if (!MakeSite(error)) {
        std::fprintf(stderr, "screenshot_driver: %s\n", qPrintable(error));
        return 1;
    }

    tess::QtMessageSink messages;
    app.SetMessageSink(&messages);
    tess::WorkstationProgram program(messages);
    tess::WorkstationApplication run(app, messages, program.Parts());
    program.Attach(run);

    const auto tile = [](const char* name) {
        return tess::frmAccueil ? tess::frmAccueil->Tile(QString::fromLatin1(name)) : nullptr;
    };
    const auto settle = [] {
        Settling = true;
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        Settling = false;
    };
    QList<Driver::Step> steps{
        {QStringLiteral("the home window with a session"),
         [&] { return tile("home_sites") && tile("home_sites")->isEnabled(); },
         [&] { tile("home_sites")->click(); }},
        {QStringLiteral("the site popup"), [&] { return tile("tileSiteOuvrir")->isVisible(); },
         [&] { tile("tileSiteOuvrir")->click(); }},
        {QStringLiteral("the site dialog"),
         [] {
             QWidget* dialog = QApplication::activeModalWidget();
             return dialog && dialog->findChild<QPushButton*>(QStringLiteral("btnValider"));
         },
         [] {
             QApplication::activeModalWidget()
                 ->findChild<QPushButton*>(QStringLiteral("btnValider"))
                 ->click();
         }},
        {QStringLiteral("the open site"),
         [] {
             return tess::frmAccueil && tess::frmAccueil->panelNavigation->isVisible() &&
                    !QApplication::activeModalWidget();
         },
         [&] {
             settle();
             if (!Save(output.filePath(QStringLiteral("home.png"))))
                 Fail(QStringLiteral("home.png cannot be written"));
         }},
    };
    if (tour)
        steps << TourSteps(output, tile, settle);
    steps << QList<Driver::Step>{
        {QStringLiteral("the home window"), [] { return true; },
         [&] { tile("nav_siteSettings")->click(); }},
        {QStringLiteral("the settings board"), [&] { return tile("settings_users")->isVisible(); },
         [&] { tile("settings_users")->click(); }},
        {QStringLiteral("the user list"),
         [] {
             return tess::frmAccueil &&
                    tess::frmAccueil->findChild<QWidget*>(QStringLiteral("frmUtilisateurs"));
         },
         [&] {
             settle();
             if (!Save(output.filePath(QStringLiteral("users.png"))))
                 Fail(QStringLiteral("users.png cannot be written"));
             run.EndOnRequest();
         }},
    };
    const Driver driver(steps);
    return run.Run() == 0 && QFile::exists(output.filePath(QStringLiteral("users.png"))) ? 0 : 1;
}
