#pragma once

#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/platform/ProcessRunner.h"
#include "common/platform/Registry.h"
#include "gateway/config/DatabaseToolSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace tess {

// A clean machine registry root, and a folder of stand-in tools (empty executable files) that
// the tools key names: the runs are recorded, never started, but each tool must exist.
class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        toolFolder_ = folder_.filePath("tools");
        QDir().mkpath(toolFolder_);
        systemctl_ = MakeTool("systemctl");
        pkexec_ = MakeTool("pkexec");
        gsec_ = MakeTool("gsec");
        ResetMachineRoot();
    }
    // A machine root that holds nothing but the stand-in tools.
    void ResetMachineRoot() {
        QFile::remove(Registry::RootFile(Registry::Root::Machine));
        WriteTool(DatabaseToolSettings::SystemctlValue, systemctl_);
        WriteTool(DatabaseToolSettings::ElevationValue, pkexec_);
        WriteTool(DatabaseToolSettings::GsecValue, gsec_);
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

    // The three runs in order: systemctl stop and disable of the unit (through the helper unless
    // root), then gsec with the passwords in its environment and input, never in an argument.
    void ExpectThreeRuns(const std::vector<ProcessRunner::Request>& runs, bool root,
                         const QString& unit, const QString& password,
                         const QString& newPassword) const {
        ASSERT_EQ(runs.size(), 3u);
        const QStringList helper = root ? QStringList() : QStringList{systemctl_};
        EXPECT_EQ(runs[0].program, root ? systemctl_ : pkexec_);
        EXPECT_EQ(runs[0].arguments, helper + QStringList({"stop", unit}));
        EXPECT_EQ(runs[1].program, root ? systemctl_ : pkexec_);
        EXPECT_EQ(runs[1].arguments, helper + QStringList({"disable", unit}));
        EXPECT_EQ(runs[2].program, gsec_);
        EXPECT_TRUE(runs[2].arguments.isEmpty());
        EXPECT_EQ(runs[2].environment.value("ISC_USER"), "SYSDBA");
        EXPECT_EQ(runs[2].environment.value("ISC_PASSWORD"), password);
        EXPECT_EQ(runs[2].standardInput,
                  ("modify SYSDBA -pw " + newPassword + "\nquit\n").toUtf8());
        EXPECT_TRUE(runs[2].captureErrorOutput);
        for (const auto& run : runs)
            for (const QString& argument : run.arguments)
                for (const QString& secret : {password, newPassword})
                    EXPECT_FALSE(argument.contains(secret)) << qPrintable(argument);
    }

    QTemporaryDir folder_;
    QString toolFolder_;
    QString systemctl_;
    QString pkexec_;
    QString gsec_;
};

} // namespace tess
