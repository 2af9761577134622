// The workstation's databases behind a relay in front of the test's own Firebird server, and the
// server away as one that takes every connection and never speaks (the relay holds them): the
// window's thread keeps its pace and answers clicks while the workstation waits for the server,
// the operator reads one box at a time, and the box goes by itself once the databases are
// attached again.
#include "common/DatabaseMachineSettings.h"
#include "common/QtMessageSink.h"
#include "common/firebird/AnswerDeadline.h"
#include "tests/server/ServerWorkstationTest.h"
#include "tests/support/HoldingRelay.h"
#include "tests/support/WaitFor.h"
#include "workstation/core/WorkstationOutage.h"
#include "workstation/events/LiveEventPoll.h"
#include "workstation/sitedb/SiteOperator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <iostream>

namespace tess::test {
namespace {

// Generous: CI may run everything at once on two cores.
constexpr int BackMs = 60000;
// A held connection is let go after this all the same, so that a build whose window waits for
// it fails instead of hanging.
constexpr int MaxHoldMs = 8000;

// Records every text, and shows the outage's box as the workstation does (a real message box,
// which runs its own event loop until it is closed).
class BoxSink : public RecordingMessageSink {
public:
    void Error(const QString& text) override {
        RecordingMessageSink::Error(text);
        most = std::max(most, ++onScreen);
        QtMessageSink().Error(text);
        --onScreen;
    }
    int onScreen = 0;
    int most = 0;
};

QMessageBox* ShownOutageBox() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window);
            box && box->isVisible() && box->text() == WorkstationOutage::Text())
            return box;
    return nullptr;
}

// A timer of the window's thread: the longest pause between two of its ticks, and what the
// operator does with the outage's box when it sees it.
class WindowWatch {
public:
    explicit WindowWatch(std::function<void(QMessageBox*)> onBox) : onBox_(std::move(onBox)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.restart());
            if (QMessageBox* box = ShownOutageBox())
                onBox_(box);
        });
        since_.start();
        timer_.start(20);
    }
    void Restart() {
        longest_ = 0;
        since_.restart();
    }
    qint64 Longest() const { return longest_; }
    void OnBox(std::function<void(QMessageBox*)> onBox) { onBox_ = std::move(onBox); }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
    std::function<void(QMessageBox*)> onBox_;
};

class WorkstationHeldServerTest : public ServerWorkstationTest {
protected:
    void SetUp() override {
        ServerWorkstationTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NO_FATAL_FAILURE(UseSuiteUser());
        relay_ = std::make_unique<HoldingRelay>(Server().Port(), MaxHoldMs);
        ASSERT_TRUE(relay_->Start());
        ASSERT_TRUE(DatabaseMachineSettings::Write(relay_->Prefix(), user_, password_));
        // The outage's box on screen, as the workstation shows it.
        app_ = std::make_unique<TdmApplication>(boxes_);
        app_->SetProgramPath(QString::fromLatin1(ProgramPath));
        Connect();
        file_ = MakeSite(QStringLiteral("Panne"));
        ASSERT_EQ(site_->OpenSite(file_), 1);
        // As the workstation links its modules.
        site_->JoinOutage(app_->Outage());
        app_->Outage().SetReattachInterval(100);
    }
    void TearDown() override {
        if (relay_)
            relay_->PassAll();
        ServerWorkstationTest::TearDown();
        relay_.reset();
    }
    qint32 Sectors() {
        qint32 count = -1;
        EXPECT_EQ(site_->CountSectors(count), 0);
        return count;
    }

    BoxSink boxes_;
    std::unique_ptr<HoldingRelay> relay_;
    QString file_;
};

TEST_F(WorkstationHeldServerTest, TheWindowAnswersWhileTheServerHoldsAndTheBoxGoesOnceItIsBack) {
    const qint32 sectors = Sectors();
    ASSERT_GT(sectors, 0);
    Show();
    auto* button = new QPushButton(QStringLiteral("Essai"), home_.get());
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    button->show();
    int boxesSeen = 0;
    // The operator reads the box and closes it.
    WindowWatch watch([&boxesSeen](QMessageBox* box) {
        ++boxesSeen;
        box->done(QMessageBox::Ok);
    });

    // The server away: the attachments cut, every new connection taken and never answered.
    const int held = relay_->Held();
    relay_->HoldAll();
    relay_->CutAll();
    QElapsedTimer took;
    took.start();
    // The live events' poll finds it.
    QTimer::singleShot(0, [this] { EXPECT_TRUE(app_->Outage().BackgroundFailed()); });
    ASSERT_TRUE(WaitFor([&] { return boxesSeen == 1 && relay_->Held() > held; }, BackMs));
    EXPECT_TRUE(app_->Outage().IsUnderWay());
    const qint64 told = took.elapsed();

    // While the workstation waits for the server: clicks answered, the window's timer on time,
    // and the work the operator asks for refused at once.
    watch.Restart();
    took.restart();
    int clicked = 0;
    while (took.elapsed() < 3000) {
        QTest::mouseClick(button, Qt::LeftButton);
        ++clicked;
        WaitFor([] { return false; }, 50);
    }
    QElapsedTimer asked;
    asked.start();
    QTimer::singleShot(0, [this] { EXPECT_FALSE(app_->Outage().Available()); });
    ASSERT_TRUE(WaitFor([&] { return boxesSeen == 2; }, BackMs));
    const qint64 refused = asked.elapsed();
    const qint64 longest = watch.Longest();
    EXPECT_EQ(clicks, clicked);
    EXPECT_LT(longest, 500);
    EXPECT_LT(refused, 500);
    EXPECT_TRUE(app_->Outage().IsUnderWay());
    EXPECT_GT(relay_->Held(), held);
    std::cout << "[ figures  ] outage told after " << told
              << " ms; while the server held: " << clicked
              << " clicks, longest pause of the window's thread " << longest
              << " ms, work refused after " << refused << " ms\n";

    // The box on screen when the server answers again: it goes by itself, and nothing opened a
    // second one meanwhile.
    bool back = false;
    int closedByTest = 0;
    int ticks = 0;
    watch.OnBox([&](QMessageBox* box) {
        if (!back) {
            back = true;
            // Work asked for while the box is on screen, then the server back; from a timer of
            // their own, so that a box opened here leaves this one running.
            QTimer::singleShot(0, [this] {
                EXPECT_FALSE(app_->Outage().Available());
                relay_->PassAll();
            });
        }
        // A box still there after 20 s is closed here, and the test fails.
        if (++ticks > 1000) {
            ++closedByTest;
            box->done(QMessageBox::Ok);
        }
    });
    took.restart();
    QTimer::singleShot(0, [this] { EXPECT_FALSE(app_->Outage().Available()); });
    ASSERT_TRUE(WaitFor(
        [&] { return back && !app_->Outage().IsUnderWay() && boxes_.onScreen == 0; }, BackMs));
    std::cout << "[ figures  ] box closed " << took.elapsed() << " ms after the server's return\n";
    EXPECT_EQ(closedByTest, 0);
    EXPECT_EQ(boxes_.most, 1);
    EXPECT_EQ(ShownOutageBox(), nullptr);
    EXPECT_EQ(Sectors(), sectors);
    EXPECT_TRUE(app_->Outage().Available());
    for (const QString& text : boxes_.Texts())
        EXPECT_EQ(text, WorkstationOutage::Text());
}

// The server halted under the workstation's attachments (its process stopped: its system keeps
// the connections and answers nothing). The live events' poll, on the window's thread, waits at
// most the deadline once, the outage is told in one box, the window answers clicks meanwhile,
// and once the server is back the box goes by itself and the poll reads the events again.
TEST_F(WorkstationHeldServerTest, TheWindowGoesOnWhenTheServerHaltsUnderItsAttachments) {
    const qint32 sectors = Sectors();
    ASSERT_GT(sectors, 0);
    const auto poll = [this] {
        std::vector<LiveEventPoll::Row> rows;
        QString error;
        return LiveEventPoll(site_->ConnexionSite()).ReadRows(0, SiteOperator{}, rows, error);
    };
    ASSERT_TRUE(poll());
    Show();
    auto* button = new QPushButton(QStringLiteral("Essai"), home_.get());
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    button->show();
    QElapsedTimer took;
    qint64 told = -1;
    int boxesSeen = 0;
    // The operator reads the box and closes it.
    WindowWatch watch([&](QMessageBox* box) {
        if (told < 0)
            told = took.elapsed();
        ++boxesSeen;
        box->done(QMessageBox::Ok);
    });

    relay_->HoldAll();
    relay_->HoldPassed();
    watch.Restart();
    took.start();
    // The poll as the events window runs it: its failure told to the outage.
    bool polled = true;
    QTimer::singleShot(0, [&] {
        polled = poll();
        if (!polled)
            EXPECT_TRUE(app_->Outage().BackgroundFailed());
    });
    ASSERT_TRUE(WaitFor([&] { return boxesSeen == 1; }, BackMs));
    const qint64 firstPause = watch.Longest();
    EXPECT_FALSE(polled);
    EXPECT_TRUE(app_->Outage().IsUnderWay());
    // Held once, for the deadline: the other connections to the server are closed at once.
    EXPECT_LT(firstPause, AnswerDeadline::DefaultMs + 1500);

    watch.Restart();
    took.restart();
    int clicked = 0;
    while (took.elapsed() < 3000) {
        QTest::mouseClick(button, Qt::LeftButton);
        ++clicked;
        WaitFor([] { return false; }, 50);
    }
    const qint64 longest = watch.Longest();
    EXPECT_EQ(clicks, clicked);
    EXPECT_LT(longest, 500);
    EXPECT_EQ(boxesSeen, 1);
    std::cout << "[ figures  ] server halted: outage told after " << told
              << " ms, the window's longest pause " << firstPause << " ms; then " << clicked
              << " clicks, longest pause " << longest << " ms\n";

    // The server back while the box is on screen: the box goes by itself.
    bool back = false;
    int ticks = 0;
    int closedByTest = 0;
    watch.OnBox([&](QMessageBox* box) {
        if (!back) {
            back = true;
            took.restart();
            relay_->PassAll();
        }
        // A box still there after 20 s is closed here, and the test fails.
        if (++ticks > 1000) {
            ++closedByTest;
            box->done(QMessageBox::Ok);
        }
    });
    QTimer::singleShot(0, [this] { EXPECT_FALSE(app_->Outage().Available()); });
    ASSERT_TRUE(WaitFor(
        [&] { return back && !app_->Outage().IsUnderWay() && boxes_.onScreen == 0; }, BackMs));
    std::cout << "[ figures  ] box closed " << took.elapsed() << " ms after the server's return\n";
    EXPECT_EQ(closedByTest, 0);
    EXPECT_EQ(boxes_.most, 1);
    EXPECT_EQ(ShownOutageBox(), nullptr);
    EXPECT_TRUE(poll());
    EXPECT_EQ(Sectors(), sectors);
}

} // namespace
} // namespace tess::test
