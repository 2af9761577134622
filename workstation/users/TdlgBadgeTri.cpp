/*
 * Lets the user pick a sort order and a filter for identifiers from two sets of radio buttons.
 * Each choice travels as the zero-based position of its item, through the setters before the
 * dialog is shown and the getters after it is accepted. The dialog does no sorting or filtering
 * itself.
 */
#include "workstation/users/TdlgBadgeTri.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tess {

namespace {

// Items in two columns.
QButtonGroup* AddGroup(QWidget* dialog, QVBoxLayout* layout, const QString& title, const char* name,
                       const QStringList& items) {
    auto* box = new QGroupBox(title, dialog);
    box->setObjectName(QLatin1String(name));
    auto* grid = new QGridLayout(box);
    auto* group = new QButtonGroup(dialog);
    // The index is both the button's id and its place in the grid, so reordering the items changes
    // the values Tri and Filtre return. Item 3 gets id 3 and lands in row 3 / 2 = 1, column 3 % 2
    // = 1.
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], box);
        group->addButton(button, i);
        grid->addWidget(button, i / 2, i % 2);
    }
    layout->addWidget(box);
    return group;
}

} // namespace

TdlgBadgeTri::TdlgBadgeTri(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("dlgBadgeTri"));
    setWindowTitle(QStringLiteral("Trier les identifiants"));
    setProperty("HelpContext", HelpContext);
    auto* layout = new QVBoxLayout(this);
    // Neither group gets a default choice here, so the caller should set both before showing the
    // dialog.
    rgrpTri = AddGroup(this, layout, QStringLiteral("Tri"), "rgrpTri",
                       {QString::fromUtf8("les plus récents"), QStringLiteral("les plus anciens"),
                        QString::fromUtf8("Numéros identifiants")});
    rgrpFiltre = AddGroup(this, layout, QStringLiteral("Filtre"), "rgrpFiltre",
                          {QStringLiteral("Tous les identifiants"), QStringLiteral("Disponibles"),
                           QStringLiteral("En quarantaine"), QString::fromUtf8("Attribués")});
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    buttons->addWidget(btnValider);
    buttons->addWidget(btnAnnuler);
    layout->addLayout(buttons);
    connect(btnValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(450, 278);
}

int TdlgBadgeTri::Tri() const {
    // Gives 0 to 2 in the order the items were listed, or -1 while nothing is checked.
    return rgrpTri->checkedId();
}

int TdlgBadgeTri::Filtre() const {
    // Gives 0 to 3 on the same principle, with -1 for no choice.
    return rgrpFiltre->checkedId();
}

void TdlgBadgeTri::SetTri(int value) {
    // A value with no matching button is ignored, and the earlier choice stays.
    if (auto* button = rgrpTri->button(value))
        button->setChecked(true);
}

void TdlgBadgeTri::SetFiltre(int value) {
    if (auto* button = rgrpFiltre->button(value))
        button->setChecked(true);
}

} // namespace tess
