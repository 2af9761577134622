#pragma once

#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/platform/ProcessRunner.h"
#include "common/platform/Registry.h"
#include "gateway/config/AdministratorPasswordChange.h"
#include "gateway/config/DatabaseToolSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace tess {

// A clean machine registry root, and a folder of stand-in tools (empty executable files) that
// the tools key names: the runs are recorded, never started, but each tool must exist. The
// administrator's password changes are recorded too (`Changer()`), each answered by the next
// scripted answer (none left: the server took it).
class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        toolFolder_ = folder_.filePath("tools");
        QDir().mkpath(toolFolder_);
        systemctl_ = MakeTool("systemctl");
        pkexec_ = MakeTool("pkexec");
        ResetMachineRoot();
    }
    // A machine root that holds nothing but the stand-in tools.
    void ResetMachineRoot() {
        QFile::remove(Registry::RootFile(Registry::Root::Machine));
        WriteTool(DatabaseToolSettings::SystemctlValue, systemctl_);
        WriteTool(DatabaseToolSettings::ElevationValue, pkexec_);
    }
    void TearDown() override { QFile::remove(Registry::RootFile(Registry::Root::Machine)); }

    QString MakeTool(const QString& name) {
        const QString path = QDir(toolFolder_).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/false\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    static void WriteTool(const QString& value, const QString& path) {
        ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, ToolsRegistryKey, value, path));
    }
    static void WritePassword(const QString& value, const QString& clear) {
        ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, value,
                                         PasswordCipher().Encrypt(clear)));
    }

    AdministratorPasswordChange::Changer Changer() {
        return [this](const AdministratorPasswordChange::Request& request) {
            changes_.push_back(request);
            if (answers_.isEmpty())
                return QString();
            return answers_.takeFirst();
        };
    }

    // The three runs in order: systemctl stop and disable of the unit (through the helper unless
    // root), then the password change on the server's security database at the port given,
    // none of whose passwords is an argument of a run.
    void ExpectThreeRuns(const std::vector<ProcessRunner::Request>& runs, bool root,
                         const QString& unit, const QString& password, const QString& newPassword,
                         int port = 3050) const {
        ASSERT_EQ(runs.size(), 2u);
        const QStringList helper = root ? QStringList() : QStringList{systemctl_};
        EXPECT_EQ(runs[0].program, root ? systemctl_ : pkexec_);
        EXPECT_EQ(runs[0].arguments, helper + QStringList({"stop", unit}));
        EXPECT_EQ(runs[1].program, root ? systemctl_ : pkexec_);
        EXPECT_EQ(runs[1].arguments, helper + QStringList({"disable", unit}));
        ASSERT_EQ(changes_.size(), 1u);
        EXPECT_EQ(changes_[0].database, QString("127.0.0.1/%1:security.db").arg(port));
        EXPECT_EQ(changes_[0].user, "SYSDBA");
        EXPECT_EQ(changes_[0].password, password);
        EXPECT_EQ(changes_[0].newPassword, newPassword);
        for (const auto& run : runs)
            for (const QString& argument : run.arguments)
                for (const QString& secret : {password, newPassword})
                    EXPECT_FALSE(argument.contains(secret)) << qPrintable(argument);
    }

    QTemporaryDir folder_;
    QString toolFolder_;
    QString systemctl_;
    QString pkexec_;
    std::vector<AdministratorPasswordChange::Request> changes_;
    QStringList answers_;
};

} // namespace tess
