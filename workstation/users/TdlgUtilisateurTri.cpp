/*
 * Turns a UserListSettings value into radio buttons and combo boxes and back again. The
 * constructor builds the controls, the first show loads Settings into them through FormShow(), and
 * btnValiderClick() writes them back just before the dialog is accepted; cancelling leaves
 * Settings untouched. Button ids and combo positions are the stored values themselves, or are
 * offset by one for the status, so the order of the texts is part of the data format.
 */
#include "workstation/users/TdlgUtilisateurTri.h"

#include "workstation/sitedb/TdmSite.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tess {

// `site` may be null; the family list then stays empty.
TdlgUtilisateurTri::TdlgUtilisateurTri(QWidget* owner, TdmSite* site)
    : QDialog(owner), site_(site) {
    setObjectName(QStringLiteral("dlgUtilisateurTri"));
    setWindowTitle(QStringLiteral("Trier les utilisateurs"));
    setProperty("HelpContext", 7002);
    auto* layout = new QVBoxLayout(this);

    auto* tri = new QGroupBox(QStringLiteral("Tri"), this);
    auto* triLayout = new QGridLayout(tri);
    rgrpTri = new QButtonGroup(this);
    const QStringList orders{QStringLiteral("Nom"), QString::fromUtf8("Numéro"),
                             QString::fromUtf8("les plus récents"),
                             QStringLiteral("les plus anciens")};
    for (int i = 0; i < orders.size(); ++i) {
        auto* button = new QRadioButton(orders[i], tri);
        // The position is the value stored in Settings.Tri: 0 for "Nom" up to 3 for "les plus
        // anciens". The grid has two columns, so i = 2 lands in row 1, column 0.
        rgrpTri->addButton(button, i);
        triLayout->addWidget(button, i / 2, i % 2);
    }
    layout->addWidget(tri);

    auto* filtre = new QGroupBox(QStringLiteral("Filtre"), this);
    auto* filtreLayout = new QVBoxLayout(filtre);
    auto* critere = new QGroupBox(QString::fromUtf8("Critère"), filtre);
    auto* critereLayout = new QHBoxLayout(critere);
    rgrpCritere = new QButtonGroup(this);
    const QStringList criteria{QStringLiteral("Aucun"), QStringLiteral("Famille")};
    for (int i = 0; i < criteria.size(); ++i) {
        auto* button = new QRadioButton(criteria[i], critere);
        rgrpCritere->addButton(button, i);
        critereLayout->addWidget(button);
    }
    filtreLayout->addWidget(critere);
    cbFamilles = new QComboBox(filtre);
    cbFamilles->setObjectName(QStringLiteral("cbFamilles"));
    filtreLayout->addWidget(cbFamilles);
    layout->addWidget(filtre);
    // idClicked is sent for a user's click, not for setChecked(), which is why FormShow() calls
    // rgrpCritereClick() itself.
    connect(rgrpCritere, &QButtonGroup::idClicked, this, [this] { rgrpCritereClick(); });

    auto* statut = new QGroupBox(QStringLiteral("Filtre par statut"), this);
    auto* statutLayout = new QVBoxLayout(statut);
    cbStatut = new QComboBox(statut);
    cbStatut->setObjectName(QStringLiteral("cbStatut"));
    // The stored status is the position minus one: "Indifférent" is -1, "Interdit" 0 and
    // "Visiteur" 4. Inserting a text shifts the meaning of those after it.
    cbStatut->addItems({QString::fromUtf8("Indifférent"), QStringLiteral("Interdit"),
                        QString::fromUtf8("Autorisé"), QStringLiteral("Tracking"),
                        QString::fromUtf8("Accompagné"), QStringLiteral("Visiteur")});
    statutLayout->addWidget(cbStatut);
    layout->addWidget(statut);

    auto* buttons = new QHBoxLayout;
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    buttons->addStretch();
    buttons->addWidget(btnValider);
    buttons->addWidget(btnAnnuler);
    layout->addLayout(buttons);
    // Settings must be filled before accept(), since the caller reads them once the dialog has
    // returned.
    connect(btnValider, &QPushButton::clicked, this, [this] {
        btnValiderClick();
        accept();
    });
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog follows its layout's size, so it shrinks or grows when the family box is hidden
    // or shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TdlgUtilisateurTri::showEvent(QShowEvent* event) {
    // Loads once, so a later show event does not overwrite what the operator has changed.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TdlgUtilisateurTri::FormShow() {
    // button() returns null for an id without a button; no choice is then checked.
    if (QAbstractButton* button = rgrpTri->button(Settings.Tri))
        button->setChecked(true);
    if (QAbstractButton* button = rgrpCritere->button(Settings.Critere))
        button->setChecked(true);
    cbFamilles->clear();
    TextObjectList families;
    // The site module lists only the families inside the session operator's sectors.
    if (site_)
        site_->ListFamilies(families);
    // If the stored family is not in the list, the first entry is selected.
    int selected = 0;
    for (int i = 0; i < families.size(); ++i) {
        cbFamilles->addItem(families[i].first, families[i].second);
        if (families[i].second == Settings.FiltreFamille)
            selected = i;
    }
    if (!families.isEmpty())
        cbFamilles->setCurrentIndex(selected);
    // Clamps to the existing entries: a stored -1 gives position 0, 2 gives 3, and 9 would give
    // 10, which is cut to 5.
    cbStatut->setCurrentIndex(qBound(0, Settings.FiltreStatut + 1, cbStatut->count() - 1));
    rgrpCritereClick();
}

// The family box shows only for "Famille", id 1; with nothing checked checkedId() is -1 and the
// box is hidden.
void TdlgUtilisateurTri::rgrpCritereClick() {
    cbFamilles->setVisible(rgrpCritere->checkedId() == 1);
}

void TdlgUtilisateurTri::btnValiderClick() {
    // A stored value no button stands for (a sort by label, 7) leaves no button checked: it
    // stays as it was unless the operator chose another.
    if (rgrpTri->checkedId() >= 0)
        Settings.Tri = rgrpTri->checkedId();
    if (rgrpCritere->checkedId() >= 0)
        Settings.Critere = rgrpCritere->checkedId();
    // An empty family list (no family inside the operator's sectors) keeps the former family.
    if (cbFamilles->currentIndex() >= 0)
        Settings.FiltreFamille = cbFamilles->currentData().toInt();
    // Reverses the offset of FormShow(): position 3, "Tracking", is stored as 2.
    Settings.FiltreStatut = cbStatut->currentIndex() - 1;
}

} // namespace tess
