#pragma once

// The site of the service's benchmarks: ten controllers of site code 7777 on loopback, the
// application database installed beside the site, the machine's database settings and
// Tessaline.ini naming it; the frames the controllers send.

#include "benchmarks/BenchEnvironment.h"
#include "centralisation/ServiceParameters.h"
#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/IniFile.h"
#include "common/platform/Registry.h"
#include "tests/simulators/EventControllerSimulator.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "tests/support/DatabaseTemplates.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace tess::bench {

using tess::test::EventControllerSimulator;
using tess::test::TempSiteDatabase;

constexpr int Controllers = 10;

// A whole number the run takes from the environment, `fallback` when it is missing or negative.
inline int Setting(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value >= 0 ? value : fallback;
}

// Runs the event loop until `done` holds or `ms` pass.
inline bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The site of the run: ten controllers of site code 7777, readers 1 to 8 of each, the CONNEXION
// row, the installed application database beside it, the machine's database settings and
// Tessaline.ini naming the site.
class ServiceSite {
public:
    bool Prepare(QString& error) {
        if (!site_.Create(0)) {
            error = site_.LastError();
            return false;
        }
        for (int n = 1; n <= Controllers; ++n) {
            if (!site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE, CENT_COD_SITE) "
                            "VALUES (?, ?, 7777)",
                            {n, QStringLiteral("Centrale %1").arg(n)}))
                return Fail(error);
            // The controllers' address, for the peer check the service keeps by default.
            if (!site_.Exec("UPDATE OR INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP) "
                            "VALUES (?, '127.0.0.1') MATCHING (NUM_CENT)",
                            {n}))
                return Fail(error);
            for (int r = 0; r < 8; ++r)
                if (!site_.Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, LIBELLE) "
                                "VALUES (?, ?, ?)",
                                {(n - 1) * 64 + r, n, QStringLiteral("Porte %1").arg(r)}))
                    return Fail(error);
        }
        if (!site_.Exec("INSERT INTO CONNEXION (MONIT_SERV, MONIT_CENT, MONIT_PORT) "
                        "VALUES ('O', 'OOOOOOOOOO', '0')"))
            return Fail(error);

        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral(TESSALINE_SOURCE_DIR_BENCH "/install/install-application-database.sh"),
             site_.Location().chopped(1), FirebirdEnvironment::Root()});
        if (!install.waitForFinished(120000) || install.exitCode() != 0) {
            error = QString::fromLocal8Bit(install.readAll());
            return false;
        }

        QString password = QString::fromLatin1(TempSiteDatabase::Password);
        tess::PasswordCipher().EncryptPassword(password);
        using tess::Registry;
        Registry::WriteValue(Registry::Root::Machine, tess::DatabaseRegistryKey, "DatabaseUser",
                             TempSiteDatabase::User);
        Registry::WriteValue(Registry::Root::Machine, tess::DatabaseRegistryKey, "DatabasePass",
                             password);
        tess::IniFile ini(DataFolder() + "Tessaline.ini");
        ini.Load();
        ini.WriteString("Centralisation", "DatabasePath", site_.Location().chopped(1));
        ini.WriteString("Centralisation", "DatabaseSite", site_.FileName());
        return ini.Save();
    }

    tess::ServiceParameters Parameters() const {
        tess::ServiceParameters parameters;
        parameters.dataFolder = DataFolder();
        parameters.languageFile = data_.filePath("language.ini");
        parameters.commandAddress = QHostAddress::LocalHost;
        parameters.commandPort = 0;
        parameters.controllerAddress = QHostAddress::LocalHost;
        parameters.startDelayMs = 10;
        parameters.restartDelayMs = 10;
        parameters.connectionEventMs = 10;
        return parameters;
    }

    QString DataFolder() const { return data_.path() + '/'; }
    TempSiteDatabase& Site() { return site_; }

private:
    bool Fail(QString& error) {
        error = site_.LastError();
        return false;
    }

    TempSiteDatabase site_;
    QTemporaryDir data_;
};

// Frame i of controller n (counter i + 1): door contacts, refusals with their detail, accesses
// of user 12 and relay outputs in turn, on the controller's readers.
inline QByteArray FrameOf(int n, int i) {
    static constexpr int Codes[] = {110, 105, 102, 320, 111};
    EventControllerSimulator::EventFields fields;
    fields.controller = n;
    fields.siteCode = 7777;
    const int code = Codes[i % 5];
    fields.eventClass = code / 100;
    fields.action = code % 100;
    fields.object1 = code == 320 ? 0x0201 : (code == 110 || code == 111 ? 0 : 12);
    fields.object2 = quint8(code == 320 ? n : i % 8);
    fields.object3 = 7;
    fields.counter = quint16(i + 1);
    return EventControllerSimulator::ShortFrame(fields);
}

// The main program of a service benchmark: the site database written with forced writes, as the
// service writes its own, and the run's machine settings and public folder in a folder of its own.
inline int RunServiceBenchmarks(int argc, char** argv) {
    BenchEnvironment environment;
    tess::test::DatabaseTemplates::KeepForcedWrites(true);
    QTemporaryDir scratch(QDir::tempPath() + "/tessaline-bench-XXXXXX");
    QDir().mkpath(scratch.path() + "/registry");
    QDir().mkpath(scratch.path() + "/public");
    qputenv("TESSALINE_REGISTRY_DIR", QFile::encodeName(scratch.path() + "/registry"));
    qputenv("PUBLIC", QFile::encodeName(scratch.path() + "/public"));
    QCoreApplication app(argc, argv);
    return environment.Run(argc, argv);
}

} // namespace tess::bench
