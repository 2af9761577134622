// The close protocol by buttons that the controller and reader editors and the module outputs
// window share, on a bare window: what each way of closing ends in (the buttons, Enter and
// Escape, the close box with and without changes, each answer to the question, both default
// outcomes), and that a close the window refused leaves the next one to the close box's rules.
#include "workstation/access/ButtonCloseDialog.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"

#include <QCloseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace tess::test {
namespace {

// Records each close decision and each save; a save it is told to refuse fails, as a write the
// database refuses.
class ProbeWindow : public ButtonCloseDialog {
public:
    explicit ProbeWindow(SaveAnswer otherwise) : ButtonCloseDialog(nullptr, otherwise) {}

    RecordingMessageSink sink;
    QList<SaveAnswer> outcomes;
    int drops = 0;
    int saves = 0;
    bool refuseSave = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        const SaveAnswer outcome = CloseDecision(&sink, [this] {
            ++saves;
            return !refuseSave;
        });
        outcomes << outcome;
        if (outcome == SaveAnswer::StayOpen)
            event->ignore();
        else
            event->accept();
    }
    void DropEdits() override { ++drops; }
};

enum class Action { Valider, Annuler, Enter, Escape, CloseBox };

void Do(ProbeWindow& window, Action action) {
    switch (action) {
    case Action::Valider:
        window.btnValiderClick();
        break;
    case Action::Annuler:
        window.btnAnnulerClick();
        break;
    case Action::Enter:
        window.accept();
        break;
    case Action::Escape:
        QTest::keyClick(&window, Qt::Key_Escape);
        break;
    case Action::CloseBox:
        window.close();
        break;
    }
}

TEST(ButtonCloseDialog, EveryWayOfClosingEndsInItsOutcome) {
    const struct {
        const char* name;
        Action action;
        bool modified;
        SaveAnswer otherwise;
        std::optional<MessageAnswer> answer; // the question asked, and its answer
        SaveAnswer outcome;
    } cases[] = {
        {"Valider", Action::Valider, true, SaveAnswer::Drop, {}, SaveAnswer::Save},
        {"Valider unchanged", Action::Valider, false, SaveAnswer::Drop, {}, SaveAnswer::Save},
        {"Annuler", Action::Annuler, true, SaveAnswer::Save, {}, SaveAnswer::Drop},
        {"Enter", Action::Enter, true, SaveAnswer::Drop, {}, SaveAnswer::Save},
        {"Escape", Action::Escape, true, SaveAnswer::Save, {}, SaveAnswer::Drop},
        {"close box unchanged, drop",
         Action::CloseBox,
         false,
         SaveAnswer::Drop,
         {},
         SaveAnswer::Drop},
        {"close box unchanged, save",
         Action::CloseBox,
         false,
         SaveAnswer::Save,
         {},
         SaveAnswer::Save},
        {"close box, Yes", Action::CloseBox, true, SaveAnswer::Drop, MessageAnswer::Yes,
         SaveAnswer::Save},
        {"close box, No", Action::CloseBox, true, SaveAnswer::Save, MessageAnswer::No,
         SaveAnswer::Drop},
        {"close box, Cancel", Action::CloseBox, true, SaveAnswer::Drop, MessageAnswer::Cancel,
         SaveAnswer::StayOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeWindow window(c.otherwise);
        window.show();
        window.Modified = c.modified;
        if (c.answer)
            window.sink.ScriptAnswer(*c.answer);
        Do(window, c.action);
        EXPECT_EQ(window.outcomes, QList<SaveAnswer>{c.outcome});
        EXPECT_EQ(window.sink.Texts(),
                  c.answer ? QStringList{MessageTable::Textes(27)} : QStringList{});
        EXPECT_EQ(window.isVisible(), c.outcome == SaveAnswer::StayOpen);
        const bool dropped = c.action == Action::Annuler || c.action == Action::Escape;
        EXPECT_EQ(window.drops, dropped ? 1 : 0);
        EXPECT_EQ(window.saves, c.outcome == SaveAnswer::Save ? 1 : 0);
        EXPECT_EQ(window.Modified, c.modified && !dropped);
        EXPECT_FALSE(window.ClosedByButton) << "the next close starts afresh";
    }
}

TEST(ButtonCloseDialog, AfterARefusedSaveTheCloseBoxAsksAgainAndTheButtonsStillDecide) {
    ProbeWindow window(SaveAnswer::Drop);
    window.show();
    window.Modified = true;
    window.refuseSave = true;
    window.btnValiderClick();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.saves, 1);
    EXPECT_FALSE(window.ClosedByButton);

    // The request of "Valider" went with its close: the close box asks.
    window.sink.ScriptAnswer(MessageAnswer::Cancel);
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.saves, 1);
    window.sink.ScriptAnswer(MessageAnswer::Yes);
    window.close();
    EXPECT_TRUE(window.isVisible()) << "the save is refused again";
    EXPECT_EQ(window.saves, 2);
    EXPECT_EQ(window.sink.Texts(), QStringList(2, MessageTable::Textes(27)));

    // Escape after the questions drops without one.
    window.sink.Clear();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.sink.Texts().isEmpty());
    EXPECT_EQ(window.saves, 2);
    EXPECT_EQ(window.outcomes.last(), SaveAnswer::Drop);
}

} // namespace
} // namespace tess::test
