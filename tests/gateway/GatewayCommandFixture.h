/*
 * Runs a complete supervision command inside one process, so that a test can send a frame as a
 * client would and then look at every place the command leaves a trace. SetUp prepares the
 * databases, settings and simulators, StartGateway creates the form and connects the client, and
 * SendAndRun sends a frame and waits for its outcome. Signals from the form fill the counters that
 * SendAndRun compares. Afterwards Heads and NothingSent tell what reached the controllers, while
 * Keys and Journal read the databases directly. Settings must be written before StartGateway, and
 * OnForm called between StartGateway and SendAndRun.
 */
#pragma once

#include "common/DatabaseMachineSettings.h"
#include "common/commands/TObjectClass.h"
#include "common/firebird/QueryRows.h"
#include "common/platform/WindowMessages.h"
#include "gateway/server/SupervisionCommandForm.h"
#include "tests/commands/CommandControllers.h"
#include "tests/dispatch/SiteControllerRows.h"
#include "tests/gateway/GatewayFixture.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "tests/support/ApplicationDatabaseTemplate.h"
#include "tests/support/DatabaseTemplates.h"

#include <QApplication>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <functional>

namespace tess::test {

// The gateway's main form over a real site database and a real Tessaline.fdb beside it (as the
// workstation leaves them), the machine's database settings, up to three simulated controllers
// and a supervision client. The site has controllers 1 to 3 on simulators A to C, whose
// IDENTIFICATION rows carry a user code that differs from the operator's: a login succeeds
// only in the operator's name.
class GatewayCommandFixture : public GatewayFixture {
public:
    using GatewayFixture::folder_;
    using GatewayFixture::SetSetting;

    // A key drawn for this site (never a default one: no command is taken under those).
    static constexpr const char* FirstKey = "5093817264019283";
    // Used on both sides: it is stored with the operator's row and is the COD_UTIL the simulators
    // expect, so a login made with another code fails.
    static constexpr const char* OperatorCode = "4242";
    static constexpr int OperatorId = 1;
    // Bounds each wait of SendAndRun as well as its safety timer.
    static constexpr int WaitMs = 15000;

    void SetUp() override {
        // Goes first, since SetSetting writes Tessaline.ini in the folder checked here.
        GatewayFixture::SetUp();
        ASSERT_TRUE(controllers_.ok);
        ASSERT_TRUE(site_.Create(0)) << site_.LastError().toStdString();
        QString error;
        const QString installed = ApplicationDatabaseTemplate(error);
        ASSERT_FALSE(installed.isEmpty()) << error.toStdString();
        ASSERT_TRUE(DatabaseTemplates::CopyTo(installed, AppPath(), error)) << error.toStdString();
        ASSERT_TRUE(DatabaseMachineSettings::Write(QString(), TempSiteDatabase::User,
                                                   TempSiteDatabase::Password));
        SetSetting("Centralisation", "DatabasePath", site_.Location());
        SetSetting("Centralisation", "DatabaseSite", site_.FileName());
        // Port 0 makes the form listen on a free port through the base fixture's test seam;
        // StartGateway then asks the form which one it got.
        SetSetting("Frontal", "SupervPort", "0");
        // Leaves only the rows inserted below, so that a single CONNEXION row holds the key and
        // the controllers are exactly the simulated ones.
        for (const char* table : {"IDENTIFICATION", "CONNEXION", "CENTRALES", "SITES"})
            Exec(QStringLiteral("DELETE FROM %1").arg(table));
        Exec("INSERT INTO SITES (SITE, DATE_CREATION) VALUES (?, CURRENT_TIMESTAMP)",
             {QStringLiteral("Site de l'Est")});
        ASSERT_TRUE(ReplaceConnexionRow(site_, "O", "OOOOOOOOOO"))
            << site_.LastError().toStdString();
        Exec("UPDATE CONNEXION SET CLE_QUORVANE = ?", {QString::fromLatin1(FirstKey)});
        for (int n = 1; n <= 3; ++n) {
            const QString label = QStringLiteral("Centrale %1").arg(n);
            ASSERT_TRUE(InsertCentralesRow(site_, n, label));
            ASSERT_TRUE(InsertIdentificationRow(site_, n, controllers_.Identity(n - 1, label)));
            TControllerIdentity expected;
            expected.COD_UTIL = OperatorCode;
            // Controller numbers start at 1 and simulators at 0: controller 3 is simulators[2] and
            // answers[2] in the tests.
            controllers_.simulators[n - 1].Controller().SetExpectedLogin(expected, 0);
        }
        AddReader(130, "Porte d'Est", "O");
        // Opens the application database through App(), so it must come after the template has
        // been copied to AppPath().
        AddOperator(OperatorId, "Martin O'Neil", OperatorCode);
    }

    // Joins the two parts as they are, so it relies on Location() ending with a separator.
    QString AppPath() const { return site_.Location() + "Tessaline.fdb"; }

    // A failed ASSERT leaves only this function, and the caller goes on; it also requires a void
    // return, which is why the helpers that return a value use EXPECT instead.
    void Exec(const QString& sql, const QVariantList& values = {}) {
        ASSERT_TRUE(site_.Exec(sql, values))
            << sql.toStdString() << site_.LastError().toStdString();
    }
    // Derives the controller and bus from the reader number, with 64 readers to a controller and
    // 16 to a bus. Reader 130 gives 130 / 64 + 1 = 3 and (130 % 64) / 16 + 1 = 1, so its commands
    // belong to controller 3.
    void AddReader(int numLect, const QString& label, const QString& valid) {
        Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, VALIDE, SOCIETE)"
             " VALUES (?, ?, ?, ?, ?, ?)",
             {numLect, numLect / 64 + 1, (numLect % 64) / 16 + 1, label, valid, 1});
    }

    // Set up on the first call and kept in app_; a later call only opens the connection again if
    // it was closed. It is separate from the connection of the site database.
    QSqlDatabase App() {
        if (!app_.isValid()) {
            app_ = site_.NewConnection();
            app_.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            app_.setDatabaseName(AppPath());
            app_.setUserName(TempSiteDatabase::User);
            app_.setPassword(TempSiteDatabase::Password);
        }
        if (!app_.isOpen())
            EXPECT_TRUE(app_.open()) << app_.lastError().text().toStdString();
        return app_;
    }
    // Matching on OPR_ID makes this replace a row that the template may already hold under the
    // same id, instead of failing on it.
    void AddOperator(int id, const QString& name, const QString& code) {
        QSqlQuery query(App());
        query.prepare("update or insert into T_OPERATEURS_OPR (OPR_ID, OPR_NOM, OPR_GROUPE, "
                      "OPR_CODE, SECTEURS) values (?, ?, 1, ?, -1) matching (OPR_ID)");
        query.addBindValue(id);
        query.addBindValue(name);
        query.addBindValue(code);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    struct JournalRow {
        int action;
        QString site;
        QDateTime time;
        QString operatorName;
        QString parameters;
    };
    // The query has no ORDER BY, so a test with several rows must not count on their order.
    QList<JournalRow> Journal() {
        QList<JournalRow> rows;
        QSqlQuery query(App());
        EXPECT_TRUE(query.exec("select ACTION_ID, SITE, DATETIME, OPR_NAME, ACTION_PARAMETERS "
                               "from JOURNAL"));
        EXPECT_TRUE(QueryRows::Read(query, [&] {
            rows.append({query.value(0).toInt(), query.value(1).toString(),
                         query.value(2).toDateTime(), query.value(3).toString(),
                         query.value(4).toString()});
        })) << QueryRows::Error(query).toStdString();
        return rows;
    }
    // Gives one entry per CONNEXION row, in no fixed order, and an empty list when the table has
    // no row.
    QStringList Keys() {
        QStringList keys;
        QSqlDatabase site = site_.Connection();
        if (!site.isOpen()) // closed by a test, as a program closes its own on a folder lost
            EXPECT_TRUE(site.open());
        QSqlQuery query(site);
        EXPECT_TRUE(query.exec("SELECT CLE_QUORVANE FROM CONNEXION"));
        EXPECT_TRUE(QueryRows::Read(query, [&] { keys << query.value(0).toString(); }))
            << QueryRows::Error(query).toStdString();
        return keys;
    }

    // The gateway started with its supervision client connected (from `from`, when given).
    void StartGateway(const QString& messages = QString(), int watchdogMs = 3000,
                      const QHostAddress& from = QHostAddress()) {
        // Only a null string leaves SupervMesg unwritten; "0" is written and turns the boxes off.
        if (!messages.isNull())
            SetSetting("Frontal", "SupervMesg", messages);
        // Must be set before Create(), which copies it into the form's options.
        commandWatchdogMs_ = watchdogMs;
        Create();
        ASSERT_TRUE(form_->IsSupervisionServerActive());
        ASSERT_TRUE(client_.Connect(form_->SupervisionServerPort(), from));
        // The client's side may be connected before the gateway has taken it in, so the test waits
        // for the gateway's own count.
        ASSERT_TRUE(QTest::qWaitFor([this] { return form_->SupervisionClientCount() == 1; }));
        QObject::connect(form_.get(), &TForm_Quorvane::SupervisionDataReceived,
                         [this](QTcpSocket*, const QByteArray&) {
                             // Notes the state at the moment of reception: false for a frame that
                             // arrives while the gateway is idle, true for one that arrives during
                             // a command.
                             busyAtReception_ << form_->IsCommandRunning();
                         });
        QObject::connect(form_.get(), &TForm_Quorvane::SupervisionCommandAccepted,
                         [this] { ++accepted_; });
        QObject::connect(form_.get(), &TForm_Quorvane::SupervisionCommandEnded,
                         [this] { ++ended_; });
    }

    // Lays out a 16-byte key, cut or padded with zero bytes, then one byte each for class,
    // operator, confirmation and action, and the reader on two bytes, high byte first: 130 gives
    // 00 82 and 700 gives 02 BC. A negative reader adds no bytes.
    static QByteArray Frame(const QByteArray& key, int objectClass, int operatorId,
                            int confirmation, int action, int reader = -1, int length = 22) {
        QByteArray frame = key.left(16).leftJustified(16, '\0');
        frame += char(objectClass);
        frame += char(operatorId);
        frame += char(confirmation);
        frame += char(action);
        if (reader >= 0) {
            frame += char(reader >> 8);
            frame += char(reader);
        }
        // The last argument also cuts a longer frame, so the result has exactly `length` bytes.
        frame = frame.leftJustified(length, '\0', true);
        return frame;
    }
    static QByteArray ReaderFrame(int action, int reader, const QByteArray& key = FirstKey,
                                  int confirmation = 0) {
        return Frame(key, 2, OperatorId, confirmation, action, reader);
    }
    // Ends after the action byte: a crisis command names no reader, hence 20 bytes instead of 22.
    static QByteArray CrisisFrame(int action, const QByteArray& key = FirstKey,
                                  int confirmation = 0) {
        return Frame(key, 14, OperatorId, confirmation, action, -1, 20);
    }

    // Sends a frame and waits until the gateway has read it; true when it was taken as a command
    // (a command then runs, and this waits for its end).
    bool SendAndRun(const QByteArray& frame) {
        // Both counts are taken before sending, because the counters run over the whole test and
        // only their change tells what became of this frame.
        const qsizetype readsBefore = busyAtReception_.size();
        const int acceptedBefore = accepted_;
        // A form that nobody closes would hold the test in its modal loop for ever: past the
        // wait it fails the test and is closed.
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* commandForm = qobject_cast<SupervisionCommandForm*>(widget);
                if (commandForm && commandForm->isVisible()) {
                    ADD_FAILURE() << "the command form stayed open";
                    commandForm->reject();
                }
            }
        });
        safety.start(WaitMs);
        client_.Send(frame);
        EXPECT_TRUE(QTest::qWaitFor([&] { return busyAtReception_.size() > readsBefore; }, WaitMs));
        // A refused frame is read but raises no accepted signal, so there is no end to wait for.
        if (accepted_ == acceptedBefore)
            return false;
        // Compares totals, so it holds once every command accepted so far has ended.
        EXPECT_TRUE(QTest::qWaitFor([this] { return ended_ == accepted_; }, WaitMs));
        return true;
    }

    // The command frames each simulator answered (first 6 bytes).
    QList<QByteArray> Heads(int simulator) const { return controllers_.answers[simulator].Heads(); }
    // Stricter than an empty Heads(): it fails even if the gateway merely connected to a
    // controller without sending a command.
    bool NothingSent() const {
        for (const auto& simulator : controllers_.simulators)
            if (simulator.ConnectionCount() != 0)
                return false;
        return true;
    }

    // Runs `action` on the command form once it is shown and `when` holds (checked on a timer,
    // since the form's modal loop runs under the test's own wait).
    void OnForm(std::function<bool(SupervisionCommandForm&)> when,
                std::function<void(SupervisionCommandForm&)> action) {
        // The form owns the timer, so StartGateway must come first; a timer whose condition never
        // holds goes with the form.
        auto* timer = new QTimer(form_.get());
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, when, action] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* commandForm = qobject_cast<SupervisionCommandForm*>(widget);
                if (commandForm && commandForm->isVisible() && when(*commandForm)) {
                    // Stopped before the action runs, so that an action that lets events through
                    // cannot be started a second time. The timer is inside its own slot here,
                    // hence deleteLater.
                    timer->stop();
                    timer->deleteLater();
                    action(*commandForm);
                    return;
                }
            }
        });
        timer->start();
    }

    // Hides the base function, which is not virtual, and adds the two periods this fixture can
    // change.
    TForm_Quorvane::Options Options() {
        TForm_Quorvane::Options options = GatewayFixture::Options();
        options.commandWatchdogMs = commandWatchdogMs_;
        options.keyRefreshMs = keyRefreshMs_;
        return options;
    }

    // Repeats the base body on purpose: the base Create() would call the base Options() and lose
    // the two periods. CreateLoggedIn() still takes that base path, so use StartGateway here.
    TForm_Quorvane& Create() {
        form_ = std::make_unique<TForm_Quorvane>(Options());
        form_->FormCreate();
        return *form_;
    }

    CommandControllers controllers_;
    TempSiteDatabase site_;
    QSqlDatabase app_;
    SupervisionClientSimulator client_;
    // One entry for each reception the form signals, in order; its size is what SendAndRun watches
    // to know that a frame was read.
    QList<bool> busyAtReception_;
    // Commands accepted since StartGateway; equal to ended_ when none is running.
    int accepted_ = 0;
    int ended_ = 0;
    int commandWatchdogMs_ = 3000;
    // Read by Options(), so a change counts only before Create().
    int keyRefreshMs_ = CommandKeySource::DefaultRefreshMs;
};

} // namespace tess::test
