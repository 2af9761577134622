// The transport against a fake device: reports written for a frame and the arming that
// follows, answers joined over several reports, enroller reports, read and write failures,
// Close while a read is in progress, delivery on the object's thread, and an idle reader that
// costs no processor time.
#include "common/hid/usb_hid.h"
#include "common/texts/MessageTable.h"
#include "tests/hid/FakeHidDevice.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>

using namespace tess;
using tess::test::FakeHidDevice;

namespace {

constexpr int kWaitMs = 3000;

QByteArray Frame(int size) {
    QByteArray frame(size, '\0');
    for (int i = 0; i < size; ++i)
        frame[i] = static_cast<char>(i % 251 + 1);
    return frame;
}

// One input report as the read delivers it: the piece byte, then 63 bytes starting with text.
QByteArray Input(unsigned char first, const QByteArray& text) {
    QByteArray report(64, '\0');
    report[0] = static_cast<char>(first);
    report.replace(1, text.size(), text);
    return report;
}

// Processor time of the whole process, user and system.
std::chrono::microseconds ProcessCpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The transport on a fake device, with every delivery recorded with the thread it ran on.
class UsbHidTest : public ::testing::Test {
public:
    void SetUp() override {
        auto device = std::make_unique<FakeHidDevice>();
        device_ = device.get();
        hid_ = std::make_unique<usb_hid>(std::move(device));
        hid_->SetReadTimeout(20);
        QObject::connect(
            hid_.get(), &usb_hid::AnswerReceived, hid_.get(),
            [this](const QByteArray& answer, int length) {
                EXPECT_EQ(length, answer.size());
                answers_.push_back(answer);
                threads_.push_back(QThread::currentThread());
            },
            Qt::DirectConnection);
        QObject::connect(
            hid_.get(), &usb_hid::EnrollerReportReceived, hid_.get(),
            [this](char channel, const QByteArray& report, int count) {
                EXPECT_EQ(count, report.size());
                reports_.push_back({channel, report});
                threads_.push_back(QThread::currentThread());
            },
            Qt::DirectConnection);
        QObject::connect(
            hid_.get(), &usb_hid::DialogueError, hid_.get(),
            [this](const QString& text) {
                errors_ << text;
                threads_.push_back(QThread::currentThread());
            },
            Qt::DirectConnection);
    }

    void TearDown() override {
        hid_.reset();
        // The transport never read, wrote or closed the device at the same time as another call.
        EXPECT_FALSE(device_->Misused());
    }

    // Lets queued deliveries run for a while.
    static void Settle(int milliseconds = 150) { QTest::qWait(milliseconds); }

    FakeHidDevice* device_ = nullptr;
    std::unique_ptr<usb_hid> hid_;
    std::vector<QByteArray> answers_;
    std::vector<std::pair<char, QByteArray>> reports_;
    QStringList errors_;
    std::vector<QThread*> threads_;
};

TEST_F(UsbHidTest, OpensTheControllerAndArmsOnlyAfterTheWholeFrame) {
    ASSERT_TRUE(hid_->Open(usb_hid::ControllerProductId, 'C'));
    EXPECT_EQ(device_->OpenedVendor(), 0x4D17);
    EXPECT_EQ(device_->OpenedProduct(), 1);
    Settle(100);
    EXPECT_FALSE(hid_->IsArmed());
    EXPECT_EQ(device_->ReadCount(), 0) << "the reader read while disarmed";

    ASSERT_TRUE(hid_->Write(Frame(173)));
    const std::vector<QByteArray> writes = device_->Writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(static_cast<unsigned char>(writes[0][1]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(writes[1][1]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(writes[2][1]), 0x82);
    EXPECT_EQ(writes[2].mid(2, 47), Frame(173).mid(126));
    // No read slipped in between the pieces of the request.
    EXPECT_EQ(device_->ReadsBeforeWrites(), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return device_->ReadCount() > 0; }, kWaitMs));
}

TEST_F(UsbHidTest, JoinsAnAnswerOverSeveralReportsAndDeliversItOnTheObjectsThread) {
    ASSERT_TRUE(hid_->Open(usb_hid::ControllerProductId, 'C'));
    device_->ScriptAnswer({Input(0x80, "LOGIN")});
    device_->ScriptAnswer({Input(0x00, QByteArray(63, 'a')), Input(0x81, "ACK")});

    ASSERT_TRUE(hid_->Write(Frame(38)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers_.size() == 1; }, kWaitMs));
    QByteArray login(63, '\0');
    login.replace(0, 5, "LOGIN");
    EXPECT_EQ(answers_[0], login);
    EXPECT_FALSE(hid_->IsArmed());

    ASSERT_TRUE(hid_->Write(Frame(173)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers_.size() == 2; }, kWaitMs));
    QByteArray joined = QByteArray(63, 'a') + QByteArray(63, '\0');
    joined.replace(63, 3, "ACK");
    EXPECT_EQ(answers_[1], joined);

    // Disarmed after the answer: no further read until the next write.
    EXPECT_FALSE(hid_->IsArmed());
    const int reads = device_->ReadCount();
    Settle();
    EXPECT_EQ(device_->ReadCount(), reads);
    EXPECT_EQ(answers_.size(), 2u);
    for (QThread* thread : threads_)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST_F(UsbHidTest, HandsEnrollerReportsToTheDialogOfTheirChannel) {
    for (const char channel : {'I', 'U'}) {
        reports_.clear();
        ASSERT_TRUE(hid_->Open(usb_hid::EnrollerProductId, channel));
        EXPECT_EQ(device_->OpenedProduct(), 2);
        QByteArray report(64, '\0');
        for (int i = 0; i < 64; ++i)
            report[i] = static_cast<char>(0x80 + i); // byte 0 is data here, not a piece index
        device_->ScriptAnswer({report});

        ASSERT_TRUE(hid_->Write(QByteArray("\x02\x10", 2)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports_.size() == 1; }, kWaitMs)) << channel;
        EXPECT_EQ(reports_[0].first, channel);
        EXPECT_EQ(reports_[0].second, report.left(63));
        EXPECT_EQ(device_->Writes().back().left(3), QByteArray("\0\x02\x10", 3));
        EXPECT_FALSE(hid_->IsArmed());
    }
    for (QThread* thread : threads_)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST_F(UsbHidTest, FailedReadDisarmsAndDeliversNothing) {
    // The controller is unplugged during the transfer: the read fails before its answer.
    ASSERT_TRUE(hid_->Open(usb_hid::ControllerProductId, 'C'));
    device_->FailNextRead();
    device_->PushInput(Input(0x80, "ACK"));

    ASSERT_TRUE(hid_->Write(Frame(6)));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return device_->ReadCount() == 1 && !hid_->IsArmed(); }, kWaitMs));
    Settle();
    EXPECT_TRUE(answers_.empty());
    EXPECT_EQ(device_->ReadCount(), 1) << "the reader went on reading after a failed read";
    EXPECT_EQ(device_->PendingInput(), 1);

    // The next write arms the reader again.
    ASSERT_TRUE(hid_->Write(Frame(6)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return answers_.size() == 1; }, kWaitMs));
}

// A second frame written before the first one's answer was read (the transfer's poll, then
// its frame sent again after No): the reader stays armed until both answers are read, so the
// second answer is not left unread behind the first.
TEST_F(UsbHidTest, EveryFrameWrittenGetsItsAnswerRead) {
    ASSERT_TRUE(hid_->Open(usb_hid::ControllerProductId, 'C'));
    ASSERT_TRUE(hid_->Write(Frame(6)));
    ASSERT_TRUE(hid_->Write(Frame(6)));
    device_->PushInput(Input(0x80, "ACK_POLL_USB"));
    device_->PushInput(Input(0x80, "ACK"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers_.size() == 2; }, kWaitMs))
        << answers_.size() << " answer(s) read";
    EXPECT_EQ(answers_[0].left(13), QByteArray("ACK_POLL_USB\0", 13));
    EXPECT_EQ(answers_[1].left(4), QByteArray("ACK\0", 4));
    EXPECT_FALSE(hid_->IsArmed());
    EXPECT_EQ(device_->PendingInput(), 0);
}

TEST_F(UsbHidTest, PiecePastTheJoinBufferReportsADialogueError) {
    ASSERT_TRUE(hid_->Open(usb_hid::ControllerProductId, 'C'));
    for (const unsigned char bad : {0x08, 0x88, 0xFF}) {
        errors_.clear();
        answers_.clear();
        device_->ScriptAnswer({Input(0x00, "first"), Input(bad, "beyond")});
        ASSERT_TRUE(hid_->Write(Frame(6)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return errors_.size() == 1; }, kWaitMs)) << int(bad);
        EXPECT_EQ(errors_[0], MessageTable::Infos(52));
        EXPECT_EQ(errors_[0], QString::fromUtf8("Erreur dialogue centrale"));
        EXPECT_FALSE(hid_->IsArmed());
        Settle(50);
        EXPECT_TRUE(answers_.empty()) << int(bad);
    }
    // The link works on: the next answer comes whole and alone.
    device_->ScriptAnswer({Input(0x80, "ACK")});
    ASSERT_TRUE(hid_->Write(Frame(6)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers_.size() == 1; }, kWaitMs));
    EXPECT_EQ(answers_[0].left(4), QByteArray("ACK\0", 4));
}

TEST_F(UsbHidTest, FailedWriteStopsAtOnceWithoutArming) {
    ASSERT_TRUE(hid_->Open(usb_hid::ControllerProductId, 'C'));
    device_->FailWriteNumber(1);
    EXPECT_FALSE(hid_->Write(Frame(173)));
    EXPECT_EQ(device_->Writes().size(), 1u) << "reports were written after the failed one";
    EXPECT_FALSE(hid_->IsArmed());
    Settle(100);
    EXPECT_EQ(device_->ReadCount(), 0);
}

TEST_F(UsbHidTest, RefusesWritesThatCannotGoOut) {
    EXPECT_FALSE(hid_->Write(Frame(6))) << "written with no device open";
    ASSERT_TRUE(hid_->Open(usb_hid::EnrollerProductId, 'I'));
    EXPECT_FALSE(hid_->Write(Frame(64)));
    EXPECT_TRUE(device_->Writes().empty());
    EXPECT_FALSE(hid_->IsArmed());
    EXPECT_FALSE(hid_->Open(usb_hid::EnrollerProductId, 'X'));
}

TEST_F(UsbHidTest, CloseWaitsForTheReadInProgressAndDropsWhatWasNotYetDelivered) {
    hid_->SetReadTimeout(300);
    ASSERT_TRUE(hid_->Open(usb_hid::ControllerProductId, 'C'));
    ASSERT_TRUE(hid_->Write(Frame(6)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return device_->InRead(); }, kWaitMs));
    hid_->Close();
    EXPECT_FALSE(device_->IsOpen());
    EXPECT_FALSE(hid_->IsDeviceOpen());
    EXPECT_FALSE(hid_->IsArmed());
    EXPECT_TRUE(hid_->wait(kWaitMs)) << "Close did not end the reader";

    // An answer already read but not yet handed over is not delivered after Close.
    hid_->SetReadTimeout(20);
    ASSERT_TRUE(hid_->Open(usb_hid::ControllerProductId, 'C'));
    device_->ScriptAnswer({Input(0x80, "ACK")});
    ASSERT_TRUE(hid_->Write(Frame(6)));
    // Waits without running the event loop, so that the delivery stays queued.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while ((device_->PendingInput() > 0 || hid_->IsArmed()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(hid_->IsArmed());
    hid_->Close();
    Settle();
    EXPECT_TRUE(answers_.empty());
}

TEST_F(UsbHidTest, OpensAgainAfterClose) {
    ASSERT_TRUE(hid_->Open(usb_hid::ControllerProductId, 'C'));
    hid_->Close();
    ASSERT_TRUE(hid_->Open(usb_hid::ControllerProductId, 'C'));
    EXPECT_TRUE(hid_->isRunning());
    device_->ScriptAnswer({Input(0x80, "LOGIN")});
    ASSERT_TRUE(hid_->Write(Frame(38)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return answers_.size() == 1; }, kWaitMs));
}

TEST_F(UsbHidTest, OpenWithoutDeviceLeavesTheReaderRunningDisarmed) {
    device_->SetPresent(false);
    EXPECT_FALSE(hid_->Open(usb_hid::ControllerProductId, 'C'));
    EXPECT_FALSE(hid_->IsDeviceOpen());
    EXPECT_FALSE(hid_->Write(Frame(6)));
    EXPECT_FALSE(hid_->IsArmed());
    EXPECT_TRUE(hid_->isRunning());
    hid_->Close();
    EXPECT_TRUE(hid_->wait(kWaitMs));
}

TEST(UsbHidRealDeviceTest, OpenFailsWhenNoDeviceOfTheMakerIsPlugged) {
    usb_hid hid;
    EXPECT_TRUE(hid.isRunning());
    if (hid.Open(usb_hid::ControllerProductId, 'C')) {
        hid.Close();
        GTEST_SKIP() << "a controller is plugged in";
    }
    EXPECT_FALSE(hid.IsDeviceOpen());
    EXPECT_FALSE(hid.Write(Frame(38)));
    EXPECT_FALSE(hid.IsArmed());
}

// A spinning reader would burn about a second of processor time per second; a blocked one
// costs next to nothing, whether it sleeps disarmed or waits armed in the device's read.
TEST_F(UsbHidTest, IdleReaderCostsNoProcessorTime) {
    hid_->SetReadTimeout(usb_hid::DefaultReadTimeoutMs);
    ASSERT_TRUE(hid_->Open(usb_hid::ControllerProductId, 'C'));
    const auto idleFor = [] {
        const auto before = ProcessCpuTime();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return ProcessCpuTime() - before;
    };
    EXPECT_LT(idleFor(), std::chrono::milliseconds(100)) << "disarmed";
    ASSERT_TRUE(hid_->Write(Frame(6)));
    EXPECT_TRUE(hid_->IsArmed());
    EXPECT_LT(idleFor(), std::chrono::milliseconds(100)) << "armed, no answer";
    EXPECT_GE(device_->ReadCount(), 3);
}

} // namespace
