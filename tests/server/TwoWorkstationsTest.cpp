// Two workstations on one site: a site made on the server by this process is opened and written
// by a second process (tests/helpers/site_writer, the same site module reading the same machine
// settings) while this one stays connected, and each reads what the other committed.
#include "tests/server/ServerWorkstationTest.h"

#include <QProcess>

namespace tess::test {
namespace {

class SecondWorkstation {
public:
    SecondWorkstation() { process_.setProcessChannelMode(QProcess::ForwardedErrorChannel); }
    ~SecondWorkstation() {
        if (process_.state() != QProcess::NotRunning) {
            process_.write("quit\n");
            if (!process_.waitForFinished(10000))
                process_.kill();
        }
    }
    void Start(const QString& file) {
        process_.start(QStringLiteral(TESSALINE_TEST_HELPERS_DIR "/site_writer"), {file});
    }
    // Sends a command (empty: none) and gives the next answer line.
    QString Ask(const QString& command) {
        if (!command.isEmpty())
            process_.write(command.toUtf8() + '\n');
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(30000))
                return QStringLiteral("<no answer>");
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    bool Quit() {
        process_.write("quit\n");
        return process_.waitForFinished(10000) && process_.exitCode() == 0;
    }

private:
    QProcess process_;
};

class TwoWorkstationsTest : public ServerWorkstationTest {};

TEST_F(TwoWorkstationsTest, EachWorkstationReadsWhatTheOtherCommitted) {
    Connect();
    const QString file = MakeSite("Partagé");
    ASSERT_EQ(site_->OpenSite(file), 1);

    SecondWorkstation second;
    second.Start(file);
    ASSERT_EQ(second.Ask(QString()), "open");

    ASSERT_EQ(second.Ask("write 20000001"), "wrote");
    qint32 id = 0;
    ASSERT_TRUE(site_->FindIdentifier("20000001", 1, id));
    EXPECT_GT(id, 0) << "this workstation does not see the other's row";

    ASSERT_TRUE(site_->InsertIdentifier("10000001", 1, -1));
    EXPECT_EQ(second.Ask("find 10000001"), "found");
    // Both saw the row the site was made with.
    EXPECT_EQ(second.Ask("find 12345678"), "found");

    // Writing again on both sides while both stay connected.
    ASSERT_EQ(second.Ask("write 20000002"), "wrote");
    ASSERT_TRUE(site_->InsertIdentifier("10000002", 1, -1));
    EXPECT_EQ(second.Ask("find 10000002"), "found");
    ASSERT_TRUE(site_->FindIdentifier("20000002", 1, id));
    EXPECT_GT(id, 0);

    EXPECT_TRUE(second.Quit());
    site_->CloseSite();
}

} // namespace
} // namespace tess::test
