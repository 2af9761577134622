// A replay of many kept frames cut off: the service stopped as its unit stops it, the
// workstation's in-process server freed by the site's close. Every frame is stored or still
// kept for the next start (`TramesRestantes.log`), none both, and the next start replays what is
// left; the server's objects outlive every step of its database thread.
#include "centralisation/RefusedFrames.h"
#include "common/firebird/QueryRows.h"
#include "tests/centralisation/ForwardingFixture.h"
#include "workstation/events/TFormCentralisation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSqlQuery>

#include <sys/stat.h>

namespace tess::test {
namespace {

class ReplayCutTest : public ForwardingFixture {
protected:
    static constexpr int FrameCount = 20000;

    void TearDown() override {
        window_.reset();
        ForwardingFixture::TearDown();
    }

    static QByteArray CountedFrame(int counter) {
        return ControllerFrame(1, 405, 0, 0, 0, 0, quint16(counter));
    }

    // The administrator's replay file: frames 1 to `FrameCount` of controller 1.
    void WriteReplayFile() {
        QByteArray text;
        for (int i = 1; i <= FrameCount; ++i)
            text += "16/12/2026 10:00:00\t" +
                    RefusedFrames::Line(CountedFrame(i), QStringLiteral("refus")).toUtf8() + "\r\n";
        QFile file(DataFolder() + RefusedFrames::ReplayFileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file.fileName()).constData(), 0640), 0);
    }

    // The counters of the frames stored.
    QList<int> Stored() {
        QList<int> counters;
        QSqlQuery query(site_.Connection());
        EXPECT_TRUE(query.exec("SELECT EVEN_CPT_CENT FROM T_EVENEMENTS_EVEN WHERE EVEN_NUMERO = "
                               "4 AND EVEN_NUM_ACTION = 5"));
        EXPECT_TRUE(QueryRows::Read(query, [&] { counters << query.value(0).toInt(); }))
            << QueryRows::Error(query).toStdString();
        site_.Connection().commit();
        return counters;
    }
    int StoredCount() {
        const int count =
            site_.Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_NUMERO = 4").toInt();
        site_.Connection().commit();
        return count;
    }

    // The counters of the frames of a file of the data folder.
    QList<int> FramesIn(const char* name) const {
        QFile file(DataFolder() + name);
        QList<int> counters;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& frame : RefusedFrames::FramesOf(file.readAll()))
                counters << RefusedFrames::CounterOf(frame);
        return counters;
    }

    // Every frame stored once or left to replay, none both and none twice; the line of the cut
    // says how many are left.
    void ExpectEveryFrameStoredOrLeft() {
        const QList<int> stored = Stored();
        const QList<int> left = FramesIn(RefusedFrames::RemainingFileName);
        const QSet<int> storedSet(stored.begin(), stored.end());
        const QSet<int> leftSet(left.begin(), left.end());
        EXPECT_EQ(storedSet.size(), stored.size()) << "a frame stored twice";
        EXPECT_EQ(leftSet.size(), left.size()) << "a frame left twice";
        EXPECT_FALSE(storedSet.intersects(leftSet)) << "a frame both stored and left";
        int lost = 0;
        for (int i = 1; i <= FrameCount; ++i)
            lost += !storedSet.contains(i) && !leftSet.contains(i);
        EXPECT_EQ(lost, 0) << stored.size() << " stored, " << left.size() << " left";
        EXPECT_EQ(FramesIn(RefusedFrames::FileName), QList<int>());
        EXPECT_GT(left.size(), 0) << "not cut mid-way";
        EXPECT_EQ(LogStartingWith("Rejeu des trames interrompu : ").value(cuts_++),
                  QStringLiteral("Rejeu des trames interrompu : %1 trame(s) restent à rejouer, "
                                 "gardées dans %2")
                      .arg(left.size())
                      .arg(DataFolder() + RefusedFrames::RemainingFileName))
            << LogTexts().join('\n').toStdString();
    }

    // Runs the service until it has stored `more` frames past those stored, then stops it as
    // its unit does (SIGTERM).
    void RunAndStop(int more) {
        const int before = StoredCount();
        const int sequences = sequences_;
        MakeService();
        ASSERT_TRUE(WaitForSequences(sequences + 1)) << LogTexts().join('\n').toStdString();
        ASSERT_TRUE(WaitFor([&] { return StoredCount() >= before + more; }, 30000));
        service_->Terminate();
        service_->ServiceExecute();
        if (!service_->StoppedInTime()) {
            // Left to its database thread, as the program leaves it when it exits.
            (void)service_.release();
            FAIL() << "the database thread did not end within the stop's bound";
        }
        service_.reset();
    }

    std::unique_ptr<TFormCentralisation> window_;
    int cuts_ = 0;
};

// The service manager stops the service during a replay of 20 000 frames (a long outage's
// worth): the part handed over is stored, the rest kept under a name of its own with a line; the
// next start replays that rest (not the replayed file, which holds every frame still), and a
// second stop cuts it the same way.
TEST_F(ReplayCutTest, AStopDuringAReplayLeavesEveryFrameStoredOrKeptForTheNextStart) {
    parameters_.stopBoundMs = 3000;
    WriteReplayFile();
    ASSERT_NO_FATAL_FAILURE(RunAndStop(EventHandOver::ReplayPartSize + 1));
    ASSERT_NO_FATAL_FAILURE(ExpectEveryFrameStoredOrLeft());
    const int left = FramesIn(RefusedFrames::RemainingFileName).size();
    EXPECT_EQ(FramesIn(RefusedFrames::ReplayedFileName).size(), FrameCount);

    ASSERT_NO_FATAL_FAILURE(RunAndStop(EventHandOver::ReplayPartSize + 1));
    EXPECT_EQ(LogStartingWith("Trames rejouées depuis "),
              (QStringList{"Trames rejouées depuis " + DataFolder() +
                               RefusedFrames::ReplayedFileName + " : 20000",
                           "Trames rejouées depuis " + DataFolder() +
                               RefusedFrames::RemainingFileName + " : " + QString::number(left)}));
    ASSERT_NO_FATAL_FAILURE(ExpectEveryFrameStoredOrLeft());
    EXPECT_EQ(FramesIn(RefusedFrames::ReplayedFileName).size(), FrameCount);
}

// The site closed on the workstation during a replay frees its in-process server: the database
// thread ends before anything its steps use goes (the part under way stored, the rest kept), so
// no step of it touches a freed object (run under the address sanitizer or valgrind, the old
// order reported the log, the outage and the forwarding used after their destruction).
TEST_F(ReplayCutTest, ASiteClosedDuringAReplayFreesItsServerAfterItsLastStep) {
    WriteReplayFile();
    window_ = std::make_unique<TFormCentralisation>(nullptr, 0, parameters_);
    QObject::connect(&window_->Server(), &TService_Tessaline::StartSequenceEnded, window_.get(),
                     [this](bool) { ++sequences_; });
    ASSERT_TRUE(WaitForSequences(1)) << LogTexts().join('\n').toStdString();
    ASSERT_TRUE(WaitFor([&] { return StoredCount() >= EventHandOver::ReplayPartSize + 1; }, 30000));
    QElapsedTimer closing;
    closing.start();
    window_.reset();
    // Within the stop's bound: nothing was left to the database thread.
    EXPECT_LT(closing.elapsed(), parameters_.stopBoundMs);
    EXPECT_EQ(LogStartingWith("Arrêt sans attendre"), QStringList());
    ASSERT_NO_FATAL_FAILURE(ExpectEveryFrameStoredOrLeft());
}

} // namespace
} // namespace tess::test
