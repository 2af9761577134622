// The workstation as `main` runs it, on a data folder of its own, driven through its windows by
// their object names to the two pictures of the README (scripts/screenshots.sh):
//   <output>/home.png    the home window with a site open
//   <output>/users.png   the user list
// Usage: screenshot_driver <output folder> [FR|ESP]. The data folder and the registry are the
// caller's (PUBLIC, TESSALINE_REGISTRY_DIR), with Tessaline.fdb already installed; the site with
// its rows is made here. Exits 0 once both pictures are written, 1 on a failure.
#include "common/LanguageSettings.h"
#include "common/QtMessageSink.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/MessageSink.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/core/TessalineApplication.h"
#include "workstation/core/TfrmAccueil.h"
#include "workstation/core/WorkstationApplication.h"
#include "workstation/program/WorkstationProgram.h"
#include "workstation/sitedb/ApplicationSiteSettings.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/SiteSelectionList.h"
#include "workstation/sitedb/TdmSite.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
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
        if (steps_.isEmpty())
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
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    const Driver driver({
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
             tile("nav_siteSettings")->click();
         }},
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
    });
    return run.Run() == 0 && QFile::exists(output.filePath(QStringLiteral("users.png"))) ? 0 : 1;
}
