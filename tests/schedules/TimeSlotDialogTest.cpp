// The time slot dialog headless: "Minuit", the pickers' time values, the refused empty range
// and the close protocol (the close box asks only after a time changed; "Annuler" never asks).
#include "workstation/schedules/TdlgPlageHoraireEdition.h"

#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "tests/support/QStringPrinter.h"

#include <QCheckBox>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

// Drives the slot dialog with real button clicks and picker changes while a recording sink answers
// its messages. A test opens it with a start and an end in minutes, acts on it, and then reads its
// visibility, its result code and the two minutes it returns. The tests follow three ways out:
// validating, cancelling and the close box, the last of which may ask a question and then
// validate. Any answer has to be scripted before the click or close that needs it, since the call
// returns only after the question is settled.
class TimeSlotDialogTest : public ::testing::Test {
protected:
    // Shown without a modal loop; the dialog answers through `done` as under `exec`.
    void Open(int start, int end) {
        dialog_.SetSlotStart(start);
        dialog_.SetSlotEnd(end);
        dialog_.show();
    }
    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Looks for a question among the recorded messages; messages of another kind do not count.
    bool Asked() const {
        for (const auto& message : sink_.Messages())
            if (message.kind == MessageKind::Question)
                return true;
        return false;
    }

    // Must stay declared before the dialog, which is given its address: members are built in this
    // order and destroyed in reverse, so the sink outlives the dialog.
    RecordingMessageSink sink_;
    TdlgPlageHoraireEdition dialog_{nullptr, &sink_};
};

// A time picker cannot show 24:00, so an end of 1440 appears as "Minuit" ticked with the end
// picker disabled at 23:59. The returned end must come from the tick and not from the picker,
// which would give 1439.
TEST_F(TimeSlotDialogTest, RangeOpenToTheEndOfTheLineReturns1440) {
    Open(8 * 60, 1440);
    EXPECT_EQ(dialog_.size(), QSize(206, 138));
    EXPECT_EQ(dialog_.windowTitle(), QStringLiteral("Edition de plage horaire"));
    EXPECT_TRUE(dialog_.chkMinuit->isChecked());
    EXPECT_FALSE(dialog_.dtpFin->isEnabled());
    EXPECT_EQ(dialog_.dtpFin->time(), QTime(23, 59));
    EXPECT_EQ(dialog_.dtpDebut->time(), QTime(8, 0));
    EXPECT_EQ(dialog_.dtpDebut->displayFormat(), QStringLiteral("HH:mm"));
    Click(dialog_.btnValider);
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_EQ(dialog_.result(), QDialog::Accepted);
    EXPECT_EQ(dialog_.StartMinute(), 480);
    EXPECT_EQ(dialog_.EndMinute(), 1440);
    EXPECT_FALSE(Asked());
}

TEST_F(TimeSlotDialogTest, UntickingMinuitAt2359Returns1439) {
    // The values come from the pickers' times whatever the locale writes.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    Open(0, 1440);
    // Unticking leaves 23:59 in the picker and makes it count: 23 x 60 + 59 = 1439, one minute
    // less than the end of the line.
    Click(dialog_.chkMinuit);
    EXPECT_TRUE(dialog_.dtpFin->isEnabled());
    Click(dialog_.btnValider);
    // The default locale belongs to the whole process, so it must not stay Egyptian for the tests
    // that run afterwards.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(dialog_.result(), QDialog::Accepted);
    EXPECT_EQ(dialog_.StartMinute(), 0);
    EXPECT_EQ(dialog_.EndMinute(), 1439);
}

// The end must be strictly later than the start. 10:00 to 10:00 is refused with a message and the
// dialog stays usable; one more minute, 601, is accepted.
TEST_F(TimeSlotDialogTest, EndNotAfterStartIsRefusedAndTheDialogStays) {
    Open(10 * 60, 12 * 60);
    dialog_.dtpFin->setTime(QTime(10, 0));
    Click(dialog_.btnValider);
    EXPECT_TRUE(dialog_.isVisible());
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(104)});
    EXPECT_EQ(MessageTable::Textes(104), QStringLiteral("Dates invalides"));
    dialog_.dtpFin->setTime(QTime(10, 1));
    Click(dialog_.btnValider);
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_EQ(dialog_.EndMinute(), 601);
}

// One way of leaving through the close box. The result is compared only when the dialog closes, so
// its value means nothing in a case that stays.
struct CloseCase {
    const char* name;
    bool changeTime;
    bool tickMinuit;
    std::optional<MessageAnswer> answer; // the question's answer; none: no question expected
    bool stays;
    int result;
};

// Adds the parameter to the plain dialog fixture, so the TEST_P below shares Open, Click and Asked
// with the other tests.
class TimeSlotCloseTest : public TimeSlotDialogTest,
                          public ::testing::WithParamInterface<CloseCase> {};

TEST_P(TimeSlotCloseTest, CloseBox) {
    const CloseCase& c = GetParam();
    Open(9 * 60, 11 * 60);
    if (c.changeTime)
        dialog_.dtpDebut->setTime(QTime(9, 30));
    if (c.tickMinuit)
        Click(dialog_.chkMinuit);
    if (c.answer)
        sink_.ScriptAnswer(*c.answer);
    dialog_.close();
    EXPECT_EQ(Asked(), c.answer.has_value());
    if (c.answer)
        EXPECT_EQ(sink_.Messages().front().text, MessageTable::Textes(27));
    EXPECT_EQ(dialog_.isVisible(), c.stays);
    // A dialog that stays open has no result of this closing yet, so nothing is compared then.
    if (!c.stays)
        EXPECT_EQ(dialog_.result(), c.result);
    if (!c.stays && c.result == QDialog::Accepted) {
        // Answering Yes must return the edited start, 9:30 or 570, and not the 540 it was opened
        // with. The end stays at 11:00, which is 660.
        EXPECT_EQ(dialog_.StartMinute(), 570);
        EXPECT_EQ(dialog_.EndMinute(), c.tickMinuit ? 1440 : 660);
    }
}

// Ticking "Minuit" alone does not count as a change of time, so that case closes without a
// question and its tick is dropped. After a changed time, Yes validates, No rejects and Cancel
// keeps the dialog open.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeSlotCloseTest,
    ::testing::Values(
        CloseCase{"unchanged_closes", false, false, std::nullopt, false, QDialog::Rejected},
        CloseCase{"only_minuit_ticked_closes", false, true, std::nullopt, false, QDialog::Rejected},
        CloseCase{"changed_yes_validates", true, false, MessageAnswer::Yes, false,
                  QDialog::Accepted},
        CloseCase{"changed_no_drops", true, false, MessageAnswer::No, false, QDialog::Rejected},
        CloseCase{"changed_cancel_stays", true, false, MessageAnswer::Cancel, true, 0}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// The button closes with its own result code, Annuler, and skips the range check too: equal times
// raise no message.
TEST_F(TimeSlotDialogTest, AnnulerNeverAsks) {
    Open(9 * 60, 11 * 60);
    dialog_.dtpDebut->setTime(QTime(7, 0));
    dialog_.dtpFin->setTime(QTime(7, 0)); // even an invalid range
    Click(dialog_.btnAnnuler);
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_EQ(dialog_.result(), TdlgPlageHoraireEdition::Annuler);
    EXPECT_TRUE(sink_.Messages().empty());
}

// Yes goes through the same check as the validate button. The end, 08:00, is before the start,
// 09:00, so the save question is followed by the refusal and the dialog does not close.
TEST_F(TimeSlotDialogTest, CloseBoxYesWithAnInvalidRangeStaysOpen) {
    Open(9 * 60, 11 * 60);
    dialog_.dtpFin->setTime(QTime(8, 0));
    sink_.ScriptAnswer(MessageAnswer::Yes);
    dialog_.close();
    EXPECT_TRUE(dialog_.isVisible());
    EXPECT_EQ(sink_.Texts(), QStringList({MessageTable::Textes(27), MessageTable::Textes(104)}));
}

} // namespace
} // namespace tess::test
