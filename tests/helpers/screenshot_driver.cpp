// The workstation as `main` runs it, on a data folder of its own, driven through its windows by
// their object names to the two pictures of the README (scripts/screenshots.sh):
//   <output>/home.png    the home window with a site open
//   <output>/users.png   the user list
// and with "tour", before the user list, each board and the larger edition windows:
//   <output>/board-<tab>.png     each board of the navigation bar
//   <output>/editor-<name>.png   the user, identifier, both schedule and controller editors
// Usage: screenshot_driver <output folder> [FR|ESP] [tour|--commands]. The data folder and the
// registry are the caller's (PUBLIC, TESSALINE_REGISTRY_DIR), with Tessaline.fdb already
// installed; the site with its rows is made here. Exits 0 once the pictures are written, 1 on a
// failure. With --commands the program takes no picture of its own: it reads commands from its
// standard input, one a line, to look at any window by hand (see ScriptedCommands below).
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
#include "workstation/sitedb/EquipmentNumber.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/SiteSelectionList.h"
#include "workstation/sitedb/TdmSite.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

void Fail(const QString& why) {
    std::fprintf(stderr, "screenshot_driver: %s\n", qPrintable(why));
    QCoreApplication::exit(1);
}

// The port of a controller that nobody answers: a loopback port where nothing listens.
quint16 ClosedLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 1;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

bool Exec(QSqlDatabase& database, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery query(database);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

// A site with one controller and a few users, registered in the application database and
// remembered as the site last chosen. The controller is reached on a closed loopback port, so
// that no command ever leaves this machine. With `rows`, one row of every other list too (a
// sector, a family, both kinds of schedule, a holiday group, an anti-passback zone, two readers,
// a reader group, an identifier) and a few events in the history.
bool MakeSite(bool rows, QString& error) {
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
        Exec(
            site.ConnexionSite(),
            QStringLiteral(
                "UPDATE T_INFOS_UTILISATEURS_IFU SET IFU_NOM = ?, IFU_PRENOM = ? WHERE UTI_ID = ?"),
            {QString::fromUtf8(person.surname), QString::fromUtf8(person.firstName), number});
        Exec(site.ConnexionSite(),
             QStringLiteral("UPDATE T_UTILISATEURS_UTI SET UTI_STATUT = ? WHERE NUMERO = ?"),
             {person.status, number});
    }
    if (rows) {
        qint32 id = 0;
        site.CreateSector(id);
        site.CreateFamily(id);
        site.CreateUserSchedule(id);
        site.CreateAutomationSchedule(id);
        site.CreateHolidayGroup(id);
        site.CreateApbZone(id, 64);
        site.AddReader(tess::ReaderModuleKind(1), tess::ControllerNumber(1), tess::BusNumber(1),
                       tess::ReaderNumber(0), QStringLiteral("Entrée hall"));
        site.AddReader(tess::ReaderModuleKind(1), tess::ControllerNumber(1), tess::BusNumber(1),
                       tess::ReaderNumber(1), QStringLiteral("Sortie hall"));
        site.CreateReaderGroup(id, 64);
        site.InsertIdentifier(QStringLiteral("12345678"), 1, -1);
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < 6; ++i)
            Exec(site.ConnexionSite(),
                 QStringLiteral(
                     "INSERT INTO T_EVENEMENTS_EVEN (EVEN_TIME_RECPT, EVEN_TIME_EVEN, EVEN_JXR, "
                     "EVEN_COD_SITE, EVEN_NUMERO, EVEN_LIBELLE, EVEN_NUM_ACTION, "
                     "EVEN_LIB_ACTION, EVEN_NUM_UTIL, EVEN_NOM_UTIL, EVEN_NUM_BADGE, "
                     "EVEN_NOM_CENT, EVEN_TYP_MODUL, EVEN_LIB_MODUL, EVEN_SOCIETES, "
                     "EVEN_CPT_CENT) VALUES (?, ?, 1, 'S', ?, ?, 5, 'ok', 1, ?, '12345678', "
                     "'Hall', 'LECT', ?, 1, ?)"),
                 {now.addSecs(-600 * i), now.addSecs(-600 * i), 1 + i,
                  QString::fromUtf8(i % 2 ? "Accès refusé" : "Accès autorisé"),
                  QString::fromUtf8(people[i].surname),
                  QString::fromUtf8(i % 2 ? "Sortie hall" : "Entrée hall"), i + 1});
    }
    const quint16 port = ClosedLoopbackPort();
    Exec(site.ConnexionSite(), QStringLiteral("DELETE FROM IDENTIFICATION"));
    Exec(site.ConnexionSite(),
         QStringLiteral("INSERT INTO IDENTIFICATION (NUM_CENT, COD_DISTANT, COD_UTIL, REFERENCE, "
                        "VERSION_, ENCRYPT, ADRESSE_IP, PORT, ADRESSE_LAN, PORT_LAN) VALUES (1, "
                        "'596302', '803417', '6150', '100.000', 'clef', '127.0.0.1', ?, "
                        "'127.0.0.1', ?)"),
         {port, port});
    Exec(site.ConnexionSite(),
         QStringLiteral("UPDATE CENTRALES SET CONFIG_ADR_IP = '127.0.0.1', RES_ADR_IP = "
                        "'127.0.0.1', CENT_ADR_IP = '127.0.0.1'"));
    site.ConnexionSite().commit();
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

QString Plain(QString text) {
    return text.remove(QLatin1Char('&')).trimmed();
}

// A shown widget or an action of a shown window, by object name or by caption; the latest
// shown wins (the one on top).
QObject* FindShown(const QString& name) {
    QObject* found = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        // The actions of a window's menus too, which are hidden until they pop up.
        for (QAction* action : widget->actions())
            if (widget->window()->isVisible() || qobject_cast<QMenu*>(widget))
                if (action->isEnabled() &&
                    (action->objectName() == name || Plain(action->text()) == name))
                    found = action;
        if (!widget->isVisible())
            continue;
        if (widget->objectName() == name)
            found = widget;
        else if (auto* button = qobject_cast<QAbstractButton*>(widget);
                 button && Plain(button->text()) == name)
            found = widget;
    }
    return found;
}

void Describe(QWidget* widget, int depth) {
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text = button->text();
    else if (auto* label = qobject_cast<QLabel*>(widget))
        text = label->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        text = edit->text();
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    std::printf("%*s%s %s \"%s\" [%d,%d %dx%d]%s\n", depth * 2, "",
                widget->metaObject()->className(), qPrintable(widget->objectName()),
                qPrintable(text.left(60)), area.x(), area.y(), area.width(), area.height(),
                widget->isVisible() ? "" : " hidden");
    for (QAction* action : widget->actions())
        std::printf("%*s  action %s \"%s\"%s\n", depth * 2, "", qPrintable(action->objectName()),
                    qPrintable(action->text()), action->isEnabled() ? "" : " disabled");
}

// Commands read from the standard input, one a line, run one after the other with a pause
// between them (a command that opens a modal window runs its loop; the next ones run inside it):
//   tile NAME          clicks a tile of the home window
//   click NAME         clicks a shown button or triggers an action, by object name or caption
//   select ROW         makes ROW the chosen row of the list window on top
//   edit ROW           opens the edition window of ROW of the list window on top
//   open NAME [ARG]    asks the home window for a window by name (a dialog opens modal)
//   type NAME TEXT     types TEXT into a shown line edit
//   choose NAME INDEX  chooses item INDEX of a shown combo box, as a click on it does
//   shot FILE          saves the screen to <output>/FILE.png
//   wait MS            waits before the next command
//   reject             closes the modal window, popup or message box on top
//   closeall           closes the home window's MDI children
//   dump [all]         prints the shown windows (and every widget of the one on top)
//   quit               ends the program
class ScriptedCommands : public QObject {
public:
    ScriptedCommands(const QDir& output, tess::WorkstationApplication& run)
        : output_(output), run_(run), input_(0, QSocketNotifier::Read) {
        connect(&input_, &QSocketNotifier::activated, this, [this] { ReadInput(); });
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start(100);
    }

private:
    void ReadInput() {
        char buffer[4096];
        const ssize_t count = ::read(0, buffer, sizeof buffer);
        if (count <= 0) {
            input_.setEnabled(false);
            return;
        }
        // Bytes until a whole line is in: a character may come in two reads.
        pending_.append(buffer, count);
        qsizetype end = 0;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
            pending_.remove(0, end + 1);
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                queue_ << line;
        }
    }

    void Tick() {
        if (queue_.isEmpty() || clock_.isValid() && clock_.elapsed() < pause_)
            return;
        const QString line = queue_.takeFirst();
        clock_.start();
        pause_ = 400;
        std::printf("> %s\n", qPrintable(line));
        std::fflush(stdout);
        // From a timer of its own, so that a modal loop it opens leaves this one running.
        QTimer::singleShot(0, this, [this, line] {
            Run(line);
            std::fflush(stdout);
        });
    }

    void Run(const QString& line) {
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("tile")) {
            QToolButton* tile = tess::frmAccueil ? tess::frmAccueil->Tile(rest) : nullptr;
            if (tile)
                tile->click();
            else
                std::printf("no tile %s\n", qPrintable(rest));
        } else if (verb == QLatin1String("click")) {
            QObject* found = FindShown(rest);
            if (auto* action = qobject_cast<QAction*>(found))
                action->trigger();
            else if (auto* button = qobject_cast<QAbstractButton*>(found))
                button->click();
            else
                std::printf("nothing to click: %s\n", qPrintable(rest));
        } else if (verb == QLatin1String("select") || verb == QLatin1String("edit")) {
            QMdiSubWindow* frame =
                tess::frmAccueil ? tess::frmAccueil->MdiArea()->activeSubWindow() : nullptr;
            auto* list = frame ? qobject_cast<tess::ListWindowBase*>(frame->widget()) : nullptr;
            if (!list)
                std::printf("no list window on top\n");
            else if (verb == QLatin1String("edit"))
                list->DBAdvSmoothListBox1ItemDblClick(rest.toInt());
            else
                list->SelectedIndex = rest.toInt();
        } else if (verb == QLatin1String("open")) {
            QWidget* window = tess::frmAccueil->WindowFactory().Create(
                rest.section(QLatin1Char(' '), 0, 0), tess::frmAccueil, nullptr,
                rest.section(QLatin1Char(' '), 1).toInt());
            if (auto* dialog = qobject_cast<QDialog*>(window))
                dialog->open();
            else if (window && window->isWindow())
                window->show();
        } else if (verb == QLatin1String("type")) {
            auto* edit = qobject_cast<QLineEdit*>(FindShown(rest.section(QLatin1Char(' '), 0, 0)));
            if (edit)
                edit->setText(rest.section(QLatin1Char(' '), 1));
        } else if (verb == QLatin1String("choose")) {
            auto* combo = qobject_cast<QComboBox*>(FindShown(rest.section(QLatin1Char(' '), 0, 0)));
            const int index = rest.section(QLatin1Char(' '), 1).toInt();
            if (combo && index >= 0 && index < combo->count()) {
                combo->setCurrentIndex(index);
                emit combo->activated(index);
            } else {
                std::printf("nothing to choose: %s\n", qPrintable(rest));
            }
        } else if (verb == QLatin1String("shot")) {
            if (!Save(output_.filePath(rest + QStringLiteral(".png"))))
                std::printf("cannot write %s\n", qPrintable(rest));
        } else if (verb == QLatin1String("wait")) {
            pause_ = rest.toInt();
        } else if (verb == QLatin1String("reject")) {
            QWidget* top = QApplication::activePopupWidget();
            if (!top)
                top = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QDialog*>(top))
                dialog->reject();
            else if (top)
                top->close();
        } else if (verb == QLatin1String("closeall")) {
            tess::frmAccueil->MdiArea()->closeAllSubWindows();
        } else if (verb == QLatin1String("dump")) {
            Dump(rest == QLatin1String("all"));
        } else if (verb == QLatin1String("quit")) {
            run_.EndOnRequest();
        } else {
            std::printf("unknown command: %s\n", qPrintable(line));
        }
    }

    static void Dump(bool all) {
        QWidget* top = QApplication::activeModalWidget();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible()) {
                std::printf("window %s %s \"%s\" [%d,%d %dx%d]\n",
                            window->metaObject()->className(), qPrintable(window->objectName()),
                            qPrintable(window->windowTitle()), window->x(), window->y(),
                            window->width(), window->height());
                if (!top)
                    top = window;
            }
        if (tess::frmAccueil)
            for (QMdiSubWindow* frame : tess::frmAccueil->MdiArea()->subWindowList())
                if (frame->isVisible())
                    std::printf("child %s \"%s\" [%d,%d %dx%d]\n",
                                frame->widget() ? frame->widget()->metaObject()->className() : "",
                                qPrintable(frame->windowTitle()), frame->x(), frame->y(),
                                frame->width(), frame->height());
        if (!all)
            return;
        if (!QApplication::activeModalWidget() && tess::frmAccueil &&
            tess::frmAccueil->MdiArea()->activeSubWindow())
            top = tess::frmAccueil->MdiArea()->activeSubWindow();
        if (!top)
            return;
        Describe(top, 0);
        for (QWidget* child : top->findChildren<QWidget*>())
            if (child->isVisible() || qobject_cast<QAbstractButton*>(child))
                Describe(child, 1);
    }

    QDir output_;
    tess::WorkstationApplication& run_;
    QSocketNotifier input_;
    QByteArray pending_;
    QStringList queue_;
    QTimer timer_;
    QElapsedTimer clock_;
    int pause_ = 400;
};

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
        std::fprintf(stderr,
                     "usage: screenshot_driver <output folder> [FR|ESP] [tour|--commands]\n");
        return 2;
    }
    const QDir output(arguments.at(1));
    const QString language = arguments.value(2, QStringLiteral("FR"));
    const bool commands = arguments.contains(QStringLiteral("--commands"));
    const bool tour = arguments.value(3) == QLatin1String("tour");
    tess::FirebirdEnvironment::Prepare();
    tess::FirebirdEnvironment::SettleClientSignals();
    // The choice of the language dialog, for this program.
    tess::LanguageSettings::Write(tess::LanguageSettings::ProgramPath(), language);

    QString error;
    if (!MakeSite(commands, error)) {
        std::fprintf(stderr, "screenshot_driver: %s\n", qPrintable(error));
        return 1;
    }

    tess::QtMessageSink messages;
    app.SetMessageSink(&messages);
    tess::WorkstationProgram program(messages);
    tess::WorkstationApplication run(app, messages, program.Parts());
    program.Attach(run);

    if (commands) {
        const ScriptedCommands script(output, run);
        return run.Run();
    }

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
