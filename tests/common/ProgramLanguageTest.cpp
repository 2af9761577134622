// The language set-up every program runs at its start: the language value of the program read
// from the registry, Qt's own texts (message box buttons, the MDI system menu), the default
// locale's dates, and the French texts of the windows shown in Spanish.
#include "common/ProgramLanguage.h"
#include "common/LanguageSettings.h"
#include "common/WindowTextTranslator.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextLanguage.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tess;

namespace {

// Every test leaves the process French, as the other tests of the program expect it.
class ProgramLanguageTest : public ::testing::Test {
protected:
    void TearDown() override { ProgramLanguage::Apply(QStringLiteral("FR")); }

    // The texts of a question box's buttons, without their mnemonics.
    static QStringList QuestionButtons() {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Tessaline"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No);
        box.show();
        QStringList texts;
        for (auto button : {QMessageBox::Yes, QMessageBox::No})
            texts << box.button(button)->text().remove(QLatin1Char('&'));
        return texts;
    }
};

TEST_F(ProgramLanguageTest, QtsOwnTextsAndDatesSpeakTheProgramsLanguage) {
    struct Case {
        const char* code;
        QStringList buttons;
        const char* date;
        // The date and the long time the windows show (the site dialog, the live events): the
        // year in four digits in both languages, no time zone, no brackets left of it.
        const char* dateTime;
        const char* moveAction;
        int offset;
    };
    const Case cases[] = {
        {"FR", {"Oui", "Non"}, "14/12/2026", "14/12/2026 09:05:30", "Déplacer", 0},
        {"ESP", {"Sí", "No"}, "14/12/26", "14/12/2026 9:05:30", "Mover", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ProgramLanguage::Apply(QString::fromLatin1(c.code));
        ASSERT_TRUE(ProgramLanguage::QtTranslationsLoaded())
            << "Qt's translations (qt6-translations-l10n) are missing";
        EXPECT_EQ(QuestionButtons(), c.buttons);
        EXPECT_EQ(QLocale().toString(QDate(2026, 12, 14), QLocale::ShortFormat),
                  QString::fromUtf8(c.date));
        EXPECT_EQ(ProgramLanguage::DateTimeText(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 30))),
                  QString::fromUtf8(c.dateTime));
        // The date in digits of every window: the day and the month in two digits as well.
        EXPECT_EQ(ProgramLanguage::DateFormat(), "dd/MM/yyyy");
        EXPECT_EQ(QLocale().toString(QDate(2027, 3, 5), ProgramLanguage::DateFormat()),
                  "05/03/2027");
        EXPECT_EQ(TextLanguage::Offset(), c.offset);

        // The system menu of an MDI child.
        QMdiArea area;
        QMdiSubWindow* child = area.addSubWindow(new QWidget);
        QStringList actions;
        for (QAction* action : child->systemMenu()->actions())
            actions << action->text().remove(QLatin1Char('&'));
        EXPECT_TRUE(actions.contains(QString::fromUtf8(c.moveAction)))
            << actions.join('|').toStdString();
    }
}

// The file dialogs write a file's date as the windows do, in either language, whatever the
// system's locale (C here: "17 Dec 2026" before).
TEST_F(ProgramLanguageTest, TheFileDialogsDatesAreThoseOfTheWindows) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("export.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QDateTime modified(QDate(2026, 12, 17), QTime(9, 5));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    for (const auto& [language, shown] :
         {std::pair{"FR", "17/12/2026 09:05"}, std::pair{"ESP", "17/12/2026 9:05"}}) {
        SCOPED_TRACE(language);
        ProgramLanguage::Apply(QString::fromLatin1(language));
        QFileDialog dialog(nullptr, QString(), folder.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        ASSERT_NE(dialog.proxyModel(), nullptr);
        auto* files = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(files, nullptr);
        QModelIndex date;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            date = dialog.proxyModel()->mapFromSource(files->index(path, 3));
            return date.isValid() && files->lastModified(files->index(path)).isValid();
        }));
        EXPECT_EQ(date.data().toString(), QString::fromLatin1(shown));
        dialog.close();
    }
}

TEST_F(ProgramLanguageTest, TheLanguageValueOfTheProgramIsReadAtSetUp) {
    const QString program = QStringLiteral("/opt/tessaline/SomeProgram");
    // No value: French.
    EXPECT_EQ(ProgramLanguage::SetUp(program), "");
    EXPECT_EQ(ProgramLanguage::Code(), "FR");
    LanguageSettings::Write(program, QStringLiteral("ESP"));
    EXPECT_EQ(ProgramLanguage::SetUp(program), "ESP");
    EXPECT_EQ(ProgramLanguage::Code(), "ESP");
    EXPECT_EQ(MessageTable::Textes(15), "No");
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);
    LanguageSettings::Write(program, QStringLiteral("FR"));
    EXPECT_EQ(ProgramLanguage::SetUp(program), "FR");
    EXPECT_EQ(MessageTable::Textes(15), "Non");
}

TEST_F(ProgramLanguageTest, ASpanishProgramShowsItsFrenchWindowsInSpanish) {
    ProgramLanguage::Apply(QStringLiteral("ESP"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Paramétrage utilisateurs"));
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Nom :"));
    auto* group = new QGroupBox(QStringLiteral("Secteurs"));
    auto* button = new QPushButton(QStringLiteral("Annuler"));
    auto* status = new QLineEdit(QStringLiteral("Attente de transmission"));
    status->setReadOnly(true);
    auto* typed = new QLineEdit(QStringLiteral("Annuler"));
    auto* choices = new QComboBox;
    choices->addItems({QStringLiteral("Interdit"), QStringLiteral("Dupont")});
    auto* hidden = new QListWidget;
    hidden->addItems({QStringLiteral("pas de réponse"), QStringLiteral("Fermer")});
    hidden->hide();
    auto* grid = new QTableView;
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("N°")});
    grid->setModel(&model);
    auto* later = new QLabel(QStringLiteral("Fermer"));
    later->hide();
    for (QWidget* widget : std::initializer_list<QWidget*>{label, group, button, status, typed,
                                                           choices, hidden, grid, later})
        layout->addWidget(widget);
    window.show();

    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Configuración de usuarios"));
    EXPECT_EQ(label->text(), "Apellido :");
    EXPECT_EQ(group->title(), "Sectores");
    EXPECT_EQ(button->text(), "Cancelar");
    EXPECT_EQ(status->text(), QString::fromUtf8("Esperando transmisión"));
    // What the operator typed is data, never translated; nor are names.
    EXPECT_EQ(typed->text(), "Annuler");
    EXPECT_EQ(choices->itemText(0), "Prohibido");
    EXPECT_EQ(choices->itemText(1), "Dupont");
    // The window's own hidden texts, read by index.
    EXPECT_EQ(hidden->item(0)->text(), "sin respuesta");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Descripción"));
    // A widget shown later inside the window.
    later->setText(QStringLiteral("Fermer"));
    later->show();
    EXPECT_EQ(later->text(), "Cerrar");

    // Back to French: nothing is translated any more.
    ProgramLanguage::Apply(QStringLiteral("FR"));
    QLabel french(QStringLiteral("Fermer"));
    french.show();
    EXPECT_EQ(french.text(), "Fermer");
}

} // namespace
