/*
 * Lets the user choose between two interface languages and stores the choice as a code. The
 * constructor reads the workstation's stored code and checks the matching button; confirming turns
 * the checked button back into a code and writes it for the workstation and its companions.
 * Cancelling writes nothing, and the running program keeps its language either way.
 */
#include "workstation/core/TdlgLangues.h"

#include "common/LanguageSettings.h"
#include "common/texts/TextTranslation.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tess {

TdlgLangues::TdlgLangues(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Langues"));
    setFixedSize(293, 283);

    auto* grpLangues = new QGroupBox(this);
    grpLangues->setObjectName(QStringLiteral("grpLangues"));
    // Both buttons share the group box as parent, which makes them exclude each other: checking
    // one clears the other.
    rbFrancais = new QRadioButton(QStringLiteral("Français"), grpLangues);
    rbEspagnol = new QRadioButton(QStringLiteral("Espagnol"), grpLangues);
    auto* groupLayout = new QVBoxLayout(grpLangues);
    groupLayout->addWidget(rbFrancais);
    groupLayout->addWidget(rbEspagnol);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setFrameStyle(QFrame::NoFrame);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    Memo1->setFont(font);
    // In the language the program runs in: the two it offers are both its own.
    Memo1->setPlainText(TextTranslation::Localised(QString::fromUtf8(
        "Le changement de langue sera pris en compte au prochain démarrage de l'application.")));

    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    connect(btnValider, &QPushButton::clicked, this, &TdlgLangues::btnValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnValider);
    buttons->addWidget(btnAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpLangues);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);

    // Comes after the buttons exist, since it checks one of them. Only "ESP" selects Spanish;
    // other stored values, or none, show as French, and confirming then writes "FR".
    SetItemIndex(
        LanguageSettings::Read(LanguageSettings::ProgramPath()) == QLatin1String("ESP") ? 1 : 0);
}

// French is the fallback: 0 is also the answer when neither button is checked.
int TdlgLangues::ItemIndex() const {
    return rbEspagnol->isChecked() ? 1 : 0;
}

// Out-of-range values are not refused: -1 or 2 selects French, as 0 does.
void TdlgLangues::SetItemIndex(int index) {
    (index == 1 ? rbEspagnol : rbFrancais)->setChecked(true);
}

void TdlgLangues::btnValiderClick() {
    const QString code = ItemIndex() == 1 ? QStringLiteral("ESP") : QStringLiteral("FR");
    // The workstation first, then the companion programs installed beside it; nothing is
    // checked, the values are read at each program's next start.
    LanguageSettings::Write(LanguageSettings::ProgramPath(), code);
    // Each companion gets the same code as the workstation, so all of them start in one language.
    for (const QString& companion : LanguageSettings::CompanionProgramPaths())
        LanguageSettings::Write(companion, code);
    // The dialog closes as accepted only after the writes have been made.
    accept();
}

} // namespace tess
