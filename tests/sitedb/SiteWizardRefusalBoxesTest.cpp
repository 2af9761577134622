// The site wizard's user grid as the operator types into it, with the refusal shown in a real
// message box and answered by its OK: the box takes the focus from the cell's editor, and the
// wizard, the cell and what was typed in it must all come through it for correction.
#include "common/QtMessageSink.h"
#include "common/texts/MessageTable.h"
#include "tests/support/TypeKeys.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/sitedb/TAssistantSite.h"
#include "workstation/sitedb/TdmSite.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tess;
using tess::test::TypeKeys;

namespace {

// Answers every message box shown by OK, as the operator does, and keeps its text.
class BoxAnswerer {
public:
    BoxAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts_ << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start(10);
    }
    const QStringList& Texts() const { return texts_; }
    void Clear() { texts_.clear(); }

private:
    QTimer timer_;
    QStringList texts_;
};

class SiteWizardRefusalBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        wizard_ = std::make_unique<TAssistantSite>(nullptr, app_, site_, boxes_);
        wizard_->show();
        wizard_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(wizard_.get()));
    }
    // From the method page to `page`, by "Suivant >>" with the manual method.
    void GoTo(int page) {
        wizard_->edSite->setText("Usine");
        while (wizard_->ActivePageIndex() != page &&
               wizard_->ActivePageIndex() != TAssistantSite::tsUtilisateurs)
            wizard_->btnSuivantClick();
        ASSERT_EQ(wizard_->ActivePageIndex(), page);
    }
    void AddUsers() {
        ASSERT_NO_FATAL_FAILURE(GoTo(TAssistantSite::tsUtilisateurs));
        wizard_->btnOperateurAjouterClick();
        wizard_->btnOperateurAjouterClick();
        wizard_->sgUtilisateurs->item(1, 1)->setText("123456");
    }
    QTableWidget* Grid() const { return wizard_->sgUtilisateurs; }
    // The open editor of a cell, none when the cell is not being edited.
    QLineEdit* Editor(int row, int column) const {
        return qobject_cast<QLineEdit*>(Grid()->indexWidget(Grid()->model()->index(row, column)));
    }
    // Opens the cell's editor and types `text` over its own.
    // The wizard active again once a box is closed, as the window manager makes it.
    void Activate() {
        wizard_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(wizard_.get()));
    }
    QLineEdit* Type(int row, int column, const QString& text) {
        Activate();
        Grid()->setFocus();
        Grid()->setCurrentCell(row, column);
        Grid()->editItem(Grid()->item(row, column));
        QLineEdit* editor = Editor(row, column);
        if (!editor)
            return nullptr;
        editor->selectAll();
        TypeKeys(editor, text);
        return editor;
    }

    RecordingMessageSink quiet_;
    TdmApplication app_{quiet_};
    TdmSite site_;
    std::unique_ptr<TAssistantSite> wizard_;
    QtMessageSink boxes_{nullptr};
};

TEST_F(SiteWizardRefusalBoxes, ARefusedEntryComesThroughItsBoxInItsEditorForCorrection) {
    enum class Leave { Return, Tab, ClickAnotherCell };
    const struct {
        const char* name;
        int column;
        const char* typed;
        Leave leave;
        const char* corrected;
        int message;
    } cases[] = {
        {"non_ascii_matricule_by_return", 0, "Œuvre-D'Arc", Leave::Return, "Oeuvre-D'Arc", 8},
        {"non_ascii_matricule_by_tab", 0, "Müller", Leave::Tab, "Muller", 8},
        {"non_ascii_matricule_by_a_click", 0, "Müller", Leave::ClickAnotherCell, "Muller", 8},
        {"short_badge_by_return", 1, "123", Leave::Return, "1234", 89},
        {"badge_of_another_row_by_a_click", 1, "123456", Leave::ClickAnotherCell, "654321", 85},
    };
    ASSERT_NO_FATAL_FAILURE(AddUsers());
    BoxAnswerer answerer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = Grid()->item(0, c.column)->text();
        const QString typed = QString::fromUtf8(c.typed);
        QLineEdit* editor = Type(0, c.column, typed);
        ASSERT_NE(editor, nullptr);
        answerer.Clear();
        switch (c.leave) {
        case Leave::Return:
            QTest::keyClick(editor, Qt::Key_Return);
            break;
        case Leave::Tab:
            QTest::keyClick(editor, Qt::Key_Tab);
            break;
        case Leave::ClickAnotherCell: {
            const QRect other = Grid()->visualRect(Grid()->model()->index(1, 1 - c.column));
            QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, other.center());
            break;
        }
        }
        QTest::qWait(50);
        EXPECT_EQ(answerer.Texts(), QStringList{MessageTable::Textes(c.message)});
        ASSERT_TRUE(wizard_->isVisible());
        EXPECT_EQ(Grid()->item(0, c.column)->text(), before) << "a refused entry is not kept";
        // The cell is being edited again, with what was typed.
        editor = Editor(0, c.column);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), typed);
        EXPECT_EQ(wizard_->focusWidget(), editor);
        ASSERT_NO_FATAL_FAILURE(Activate());
        EXPECT_TRUE(editor->hasFocus());

        // Corrected, the entry is taken.
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromUtf8(c.corrected));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(50);
        EXPECT_TRUE(answerer.Texts().size() == 1) << answerer.Texts().join('|').toStdString();
        EXPECT_EQ(Grid()->item(0, c.column)->text(), QString::fromUtf8(c.corrected));
        EXPECT_EQ(Editor(0, c.column), nullptr);
    }
}

} // namespace
