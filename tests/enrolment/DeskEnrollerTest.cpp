// The desk enroller of both dialogs on the fake HID device: "RAZ" at the first tick then the
// poll, each report read at the next tick, readings handed on with the label, acknowledgements
// and failed reads, a device that cannot be opened, the stop and the close.
#include "common/hid/usb_hid.h"
#include "common/platform/MessageSink.h"
#include "tests/enrolment/SharedHidDevice.h"
#include "workstation/commands/TFrameExploitation.h"
#include "workstation/users/EnrollerLogic.h"
#include "workstation/users/EnrollerPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace tess;
using tess::test::FakeHidDevice;
using tess::test::SharedHidDevice;

namespace {

// An upper bound, not a delay: the wait ends as soon as the report is in, so a generous value
// costs time only when a test fails.
constexpr int kWaitMs = 3000;
// The timer never fires by itself: the tests tick.
constexpr int kNoTimerMs = 3600 * 1000;

// Lays out a 64-byte report: kind in byte 0, format in byte 1, then the number in bytes 2 to 9,
// high byte first. With 255 the last shift is 56 - 56 = 0, so byte 9 holds 0xFF and bytes 2 to 8
// stay zero.
QByteArray Reading(int kind, int format, quint64 number) {
    QByteArray bytes(64, '\0');
    bytes[0] = char(kind);
    bytes[1] = char(format);
    for (int i = 0; i < 8; ++i)
        bytes[2 + i] = char((number >> (56 - 8 * i)) & 0xFF);
    return bytes;
}

// The report as written: report identifier 0, then the 63 bytes, then zeros.
QByteArray Written(const QByteArray& report) {
    // leftJustified pads but does not cut, so a report that is too long stays too long and fails
    // the comparison instead of being trimmed to fit.
    return (QByteArray(1, '\0') + report).leftJustified(usb_hid::InputReportSize, '\0');
}

// Drives the logic by hand. A tick writes one report to the fake and a later tick reads the
// answer, so each test scripts an answer, ticks, waits for the report and ticks again.
class DeskEnrollerTest : public ::testing::Test {
protected:
    // Builds a logic with the desk chosen but not started. The lambdas read the fixture's members
    // when they are called, so a test may replace device_ or change length_ after this returns.
    std::unique_ptr<EnrollerLogic> Make(const EnrollerVariant& variant) {
        EnrollerLogic::Services services;
        services.messages = &sink_;
        services.site = [] { return QSqlDatabase(); };
        // Runs at each start that needs a device. Every call wraps the current fake in a new
        // transport, and the count lets a test see how many were made.
        services.makeDevice = [this] {
            ++devicesMade_;
            auto hid = std::make_unique<usb_hid>(std::make_unique<SharedHidDevice>(device_));
            hid->SetReadTimeout(20);
            return hid;
        };
        services.deskLength = [this] { return length_; };
        auto logic = std::make_unique<EnrollerLogic>(variant, std::move(services));
        logic->SetTimings(kNoTimerMs, 0);
        // There is no context object, so the connection lasts as long as the logic. That is sound
        // because numbers_ outlives logic_.
        QObject::connect(logic.get(), &EnrollerLogic::NumberRead,
                         [this](const QString& number) { numbers_ << number; });
        logic->ChooseDesk();
        return logic;
    }

    // One tick, after the report answering the previous write has come in.
    void TickAfterReport() {
        // The transport hands the report over on this thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return logic_->ReportReady(); }, kWaitMs));
        // Ticking only once the report is ready keeps the result independent of when the transport
        // delivers it. A failed assertion above leaves this helper only; the calling test goes on.
        logic_->Tick();
    }

    // Started, "RAZ" written and answered by `report`: the next tick reads it.
    void StartAndAnswer(const QByteArray& report) {
        logic_->StartOrStop();
        ASSERT_TRUE(logic_->EnrollerStarted());
        // Scripted before the tick, because it is the write made by that tick that the report
        // answers.
        device_->ScriptAnswer({report});
        logic_->Tick();
        TickAfterReport();
    }

    std::shared_ptr<FakeHidDevice> device_ = std::make_shared<FakeHidDevice>();
    RecordingMessageSink sink_;
    QStringList numbers_;
    int length_ = 13;
    int devicesMade_ = 0;
    // Declared last so that it is destroyed first, while the device, the sink and the list its
    // callbacks use still exist.
    std::unique_ptr<EnrollerLogic> logic_;
};

TEST_F(DeskEnrollerTest, FirstWriteIsResetThenPollsAndTheReadingComesAtTheNextTick) {
    for (const EnrollerVariant& variant : {EnrollerVariant::Bulk(), EnrollerVariant::Single()}) {
        // A fresh fake for each variant, so that the count of writes below starts from zero.
        device_ = std::make_shared<FakeHidDevice>();
        numbers_.clear();
        logic_ = Make(variant);
        logic_->StartOrStop();
        EXPECT_EQ(device_->OpenedProduct(), usb_hid::EnrollerProductId);
        EXPECT_EQ(logic_->Enroller()->Channel(), variant.channel);
        EXPECT_EQ(logic_->View().buttonCaption, QString::fromUtf8("Arrêter enrôleur bureau"));
        EXPECT_TRUE(logic_->IsPolling());
        EXPECT_TRUE(logic_->View().progressVisible);
        EXPECT_FALSE(logic_->View().selectionEnabled);

        device_->ScriptAnswer({Reading(1, 3, 255)});
        logic_->Tick();
        EXPECT_TRUE(numbers_.isEmpty()); // the answer to "RAZ" is read at the next tick
        TickAfterReport();
        // 255 is padded with zeros to the 13 digits of length_.
        EXPECT_EQ(numbers_, QStringList{"0000000000255"});
        EXPECT_EQ(logic_->View().label, QString::fromUtf8("Enrôleur externeWiegand 26"));
        // No new answer was scripted, so this tick has nothing to deliver. It still writes a poll,
        // which makes three writes for three ticks.
        logic_->Tick();
        EXPECT_EQ(numbers_.size(), 1); // each report once

        const std::vector<QByteArray> writes = device_->Writes();
        ASSERT_EQ(writes.size(), 3u);
        EXPECT_EQ(writes[0], Written(TEnrollerReport::ResetReport()));
        EXPECT_EQ(writes[1], Written(TEnrollerReport::PollReport()));
        EXPECT_EQ(writes[2], Written(TEnrollerReport::PollReport()));
        EXPECT_TRUE(logic_->IsPolling());
        // Ends this variant's run before the next turn swaps the fake and clears the numbers.
        logic_.reset();
    }
}

TEST_F(DeskEnrollerTest, InternalEnrollerKeepsTheBitsOfItsFormatAndLengthKeepsLastDigits) {
    logic_ = Make(EnrollerVariant::Bulk());
    logic_->SetInternalEnroller(true);
    logic_->SetInternalFormat(1); // "Wiegand 26"
    // The mask follows the format chosen in the list, not the 5 carried by the report: Wiegand 26
    // keeps the low 24 bits, so 0xAB123456 becomes 0x123456, which is 1193046.
    StartAndAnswer(Reading(2, 5, 0xAB123456));
    EXPECT_EQ(numbers_, QStringList{"0000001193046"});

    // Changed while the enroller runs: the next reading already uses the new length, and 987654
    // keeps its last four digits.
    length_ = 4;
    logic_->SetInternalEnroller(false);
    device_->ScriptAnswer({Reading(1, 3, 987654)});
    logic_->Tick();
    TickAfterReport();
    EXPECT_EQ(numbers_.last(), "7654");
}

TEST_F(DeskEnrollerTest, AcknowledgementChangesNothingAndFormatZeroOnlyTheLabel) {
    logic_ = Make(EnrollerVariant::Bulk());
    // Kept for comparison, since an acknowledgement must leave the label exactly as it was.
    const QString label = logic_->View().label;
    StartAndAnswer(QByteArray("ACK") + QByteArray(61, '\0'));
    EXPECT_TRUE(numbers_.isEmpty());
    EXPECT_EQ(logic_->View().label, label);

    // Format 0 marks a reading without a usable number: 0x1234 is not handed on, yet the label
    // changes and polling continues.
    device_->ScriptAnswer({Reading(2, 0, 0x1234)});
    logic_->Tick();
    TickAfterReport();
    EXPECT_TRUE(numbers_.isEmpty());
    EXPECT_EQ(logic_->View().label, QString::fromUtf8("Enrôleur interneErreur"));
    EXPECT_TRUE(logic_->IsPolling());
}

TEST_F(DeskEnrollerTest, DeviceThatCannotBeOpenedShowsTheDialogsUsbText) {
    for (const EnrollerVariant& variant : {EnrollerVariant::Bulk(), EnrollerVariant::Single()}) {
        // The sink is shared by both turns, so it is emptied for the exact comparison of its
        // texts.
        sink_.Clear();
        device_->SetPresent(false);
        logic_ = Make(variant);
        logic_->StartOrStop();
        EXPECT_EQ(sink_.Texts(), QStringList{variant.usbFailureText});
        EXPECT_FALSE(logic_->EnrollerStarted());
        EXPECT_EQ(logic_->Enroller(), nullptr);
        EXPECT_FALSE(logic_->IsPolling());
        EXPECT_TRUE(logic_->View().selectionEnabled);
        EXPECT_EQ(logic_->View().buttonCaption, QString::fromUtf8("Activer enrôleur bureau"));
    }
    // The loop compares each message with the variant's own field and would pass with any wording,
    // so the two differing texts are pinned here as literals.
    EXPECT_EQ(EnrollerVariant::Bulk().usbFailureText,
              QString::fromUtf8("Enrôleur de bureau, vérifier la liaison USB."));
    EXPECT_EQ(EnrollerVariant::Single().usbFailureText,
              QString::fromUtf8("Enroleur de bureau, vérifier la liason USB."));
}

TEST_F(DeskEnrollerTest, StopAndCloseCloseTheDeviceAndFreeIt) {
    logic_ = Make(EnrollerVariant::Single());
    logic_->StartOrStop();
    // Writes "RAZ" with no answer scripted, so the stop happens while a write is still unanswered.
    logic_->Tick();
    logic_->StartOrStop();
    EXPECT_EQ(logic_->Enroller(), nullptr);
    EXPECT_FALSE(device_->IsOpen());
    EXPECT_FALSE(logic_->IsPolling());
    EXPECT_FALSE(logic_->EnrollerStarted());
    EXPECT_TRUE(logic_->View().selectionEnabled);
    EXPECT_EQ(logic_->View().buttonCaption, QString::fromUtf8("Activer enrôleur bureau"));

    // Starting again after a stop must work and makes a second device, which the final count of 2
    // confirms.
    logic_->StartOrStop();
    EXPECT_TRUE(device_->IsOpen());
    EXPECT_FALSE(logic_->CloseEnroller()); // no waiting message for the desk
    EXPECT_EQ(logic_->Enroller(), nullptr);
    EXPECT_FALSE(device_->IsOpen());
    EXPECT_FALSE(logic_->IsPolling());
    EXPECT_FALSE(device_->Misused());
    EXPECT_EQ(devicesMade_, 2);
}

TEST_F(DeskEnrollerTest, PanelShowsTheDeskViewAndTheFormatListOnlyWhenTicked) {
    QDialog dialog;
    EnrollerLogic::Services services;
    services.messages = &sink_;
    services.site = [] { return QSqlDatabase(); };
    // Declared after the dialog it is given, so it is destroyed before it. The services carry no
    // device maker because this test never starts the enroller.
    EnrollerPanel panel(
        EnrollerVariant::Bulk(), services, [] { return QSqlDatabase(); }, &dialog);
    panel.Logic().ChooseDesk();
    // Qt reports a child as visible only when its parents are shown too, so the visibility checks
    // need the dialog on screen.
    dialog.show();
    EXPECT_TRUE(panel.RadioButton_Enrol_Bureau->isChecked());
    EXPECT_EQ(panel.Button_Cmde_Enroleur->text(), QString::fromUtf8("Activer enrôleur bureau"));
    EXPECT_TRUE(panel.Button_Cmde_Enroleur->isVisible());
    EXPECT_FALSE(panel.FrameExploitation->isVisible());
    EXPECT_FALSE(panel.AdvDBLookupComboBox_Lect_Site->isVisible());
    EXPECT_TRUE(panel.CheckBoxEnroleurInterne->isVisible());
    EXPECT_FALSE(panel.ComboBoxEnroleurInterne->isVisible());
    EXPECT_EQ(panel.ComboBoxEnroleurInterne->currentText(), "Data/Clock 13");
    EXPECT_EQ(panel.Label_tsEnroleur->text(),
              QString::fromUtf8("Lecture d'identifiant avec enrôleur"));
    EXPECT_EQ(panel.Label_tsEnroleur->palette().color(QPalette::WindowText), QColor(Qt::blue));

    panel.CheckBoxEnroleurInterne->click();
    EXPECT_TRUE(panel.ComboBoxEnroleurInterne->isVisible());
    // The row of the list is itself the format number: row 6 gives InternalFormat 6.
    panel.ComboBoxEnroleurInterne->setCurrentIndex(6);
    EXPECT_EQ(panel.Logic().InternalFormat(), 6);
    EXPECT_EQ(panel.ComboBoxEnroleurInterne->currentText(), "Wiegand 40/44");
    panel.CheckBoxEnroleurInterne->click();
    EXPECT_FALSE(panel.ComboBoxEnroleurInterne->isVisible());
}

} // namespace
