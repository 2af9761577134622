#pragma once

#include "common/CentralisationIni.h"
#include "common/DatabaseMachineSettings.h"
#include "common/platform/IniFile.h"
#include "notification/TFormAccueil.h"
#include "tests/notification/RecordingTray.h"
#include "tests/simulators/CommandPortStandIn.h"
#include "tests/sitedb/TempSiteDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tess::test {

// The notification window over a data folder of its own, the machine's database settings of
// the embedded engine (password enciphered as the programs keep it), a real site database, the
// stand-in of the service's command port and a recording tray.
class NotificationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.isValid());
        ASSERT_TRUE(DatabaseMachineSettings::Write(QString(), TempSiteDatabase::User,
                                                   TempSiteDatabase::Password));
    }

    // A new site named in Tessaline.ini.
    void CreateSite() {
        ASSERT_TRUE(site_.Create(0)) << site_.LastError().toStdString();
        WriteIni(site_.Location(), site_.FileName());
    }
    void Exec(const QString& sql, const QVariantList& values = {}) {
        ASSERT_TRUE(site_.Exec(sql, values))
            << sql.toStdString() << site_.LastError().toStdString();
    }
    void AddControllers(const QList<int>& numbers) {
        for (const int n : numbers)
            Exec(QStringLiteral("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (?, ?)"),
                 {n, QStringLiteral("C%1").arg(n)});
    }
    void WriteIni(const QString& path, const QString& site) {
        IniFile ini(TessalineIniPath(data_.path()));
        ASSERT_TRUE(ini.Load());
        ini.WriteString(QStringLiteral("Centralisation"), QStringLiteral("DatabasePath"), path);
        ini.WriteString(QStringLiteral("Centralisation"), QStringLiteral("DatabaseSite"), site);
        ASSERT_TRUE(ini.Save());
    }

    // The window made and started as the program does; ticks shortened.
    TFormAccueil& Start(int tickMs = 20, NotificationStartup::Decipher decipher = {}) {
        TFormAccueil::Options options;
        options.dataFolder = data_.path();
        options.port = standIn_.Port();
        options.decipher = std::move(decipher);
        options.otherWindows = otherWindows_;
        window_ = std::make_unique<TFormAccueil>(tray_, options);
        window_->Client().SetTickInterval(tickMs);
        window_->FormCreate();
        return *window_;
    }

    QTemporaryDir data_;
    TempSiteDatabase site_;
    CommandPortStandIn standIn_;
    RecordingTray tray_;
    std::unique_ptr<TFormAccueil> window_;
    // The other windows' frames the window sees without a notification area (empty: the X
    // server's, none offscreen).
    std::function<QList<QRect>(WId)> otherWindows_;
};

} // namespace tess::test
