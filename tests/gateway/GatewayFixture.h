#pragma once

#include "common/platform/IniFile.h"
#include "common/platform/MessageSink.h"
#include "gateway/server/TForm_Quorvane.h"
#include "tests/simulators/CommandPortStandIn.h"
#include "tests/simulators/SupervisionClientSimulator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tess::test {

// The texts of a log's lines (date and time cut off), in order; none when there is no log.
inline QStringList LogLineTexts(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    for (const QString& line : QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts))
        texts.append(line.section('\t', 1));
    return texts;
}

// A gateway main form over a temporary data folder, its service link on a stand-in of the
// command port, with short periods. Settings are written before `Create`.
class GatewayFixture : public ::testing::Test {
protected:
    static constexpr int ShortPeriodMs = 60;

    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    void SetSetting(const QString& section, const QString& key, const QString& value) {
        IniFile ini(folder_.path() + "/Tessaline.ini");
        ASSERT_TRUE(ini.Load());
        ini.WriteString(section, key, value);
        ASSERT_TRUE(ini.Save());
    }

    TForm_Quorvane::Options Options() {
        TForm_Quorvane::Options options;
        options.dataFolder = folder_.path();
        options.servicePort = standIn_.Port();
        options.reconnectIntervalMs = ShortPeriodMs;
        options.forwardIntervalMs = forwardIntervalMs_;
        options.messages = &messages_;
        // SupervPort missing or 0 listens on a free port here; the gateway itself opens none.
        options.testSeams.anySupervisionPort = true;
        options.testSeams.peerAccount = peerAccount_;
        options.testSeams.accountPolicy = accountPolicy_;
        options.testSeams.peerLocality = peerLocality_;
        return options;
    }

    TForm_Quorvane& Create() {
        form_ = std::make_unique<TForm_Quorvane>(Options());
        form_->FormCreate();
        return *form_;
    }

    // Creates the form and waits until it has logged in to the stand-in.
    TForm_Quorvane& CreateLoggedIn() {
        Create();
        EXPECT_TRUE(WaitUntil([this] { return standIn_.HasGateway(); }));
        return *form_;
    }

    QString LogPath() const { return folder_.path() + "/QuorvaneTessaline.log"; }

    QStringList LogTexts() const { return LogLineTexts(LogPath()); }

    int LogCount(const QString& text) const { return LogTexts().count(text); }

    static QByteArray Record(int type, int number, int code, int sequence = 0) {
        QByteArray record(10, '\0');
        record[0] = char(type);
        record[1] = char(number >> 8);
        record[2] = char(number);
        record[3] = 0x00;
        record[4] = 0x07;
        record[5] = char(code >> 8);
        record[6] = char(code);
        record[7] = 0x01;
        record[8] = char(sequence >> 8);
        record[9] = char(sequence);
        return record;
    }

    QTemporaryDir folder_;
    CommandPortStandIn standIn_;
    RecordingMessageSink messages_;
    int forwardIntervalMs_ = TForm_Quorvane::Options::ForwardIntervalMs;
    // Stand for the owner of a local client's end and for the accounts that may use the port,
    // when set.
    SuiteAccountCheck::Lookup peerAccount_;
    SuiteAccountCheck::Policy accountPolicy_;
    // Stands for whether a supervision client is on this computer, when set.
    SuiteAccountCheck::Locality peerLocality_;
    std::unique_ptr<TForm_Quorvane> form_;
};

} // namespace tess::test
