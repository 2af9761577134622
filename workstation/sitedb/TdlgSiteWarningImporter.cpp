/*
 * Asks whether an imported site replaces the existing one or is added beside it, and reports the
 * answer without importing anything itself. The two buttons and the close box all end in done(),
 * which settles the result code; the caller then reads the choice through ItemIndex, straight from
 * the radio buttons, which keep their state after the dialog closes.
 */
#include "workstation/sitedb/TdlgSiteWarningImporter.h"

#include "workstation/sitedb/ModalResult.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tess {

TdlgSiteWarningImporter::TdlgSiteWarningImporter(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("dlgSiteWarningImporter"));
    setWindowTitle(QStringLiteral("Importer un site"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(48, 48);
    // The style's warning icon may come smaller than the picture's place: drawn at 48 x 48.
    Image1->setPixmap(style()
                          ->standardIcon(QStyle::SP_MessageBoxWarning)
                          .pixmap(48, 48)
                          .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Label1 = new QLabel(QStringLiteral("Le site existe déjà"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addWidget(Label1, 1);

    auto* group = new QGroupBox(QStringLiteral("Choisir une option"), this);
    group->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1 = new QButtonGroup(this);
    auto* columns = new QGridLayout(group);
    const QStringList items{QStringLiteral("Remplacer le site existant"),
                            QStringLiteral("Ajouter à la liste des sites")};
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], group);
        // The ids are the values of Choice, so the order of the texts above must follow that enum:
        // 0 replaces, 1 adds.
        RadioGroup1->addButton(button, i);
        columns->addWidget(button, 0, i);
    }
    // One option is checked from the start, so ItemIndex does not give the -1 of a group without a
    // checked button. Pressing Enter at once therefore means replacing.
    SetItemIndex(ReplaceExisting);

    btnImporter = new QPushButton(QStringLiteral("Importer"), this);
    btnImporter->setObjectName(QStringLiteral("btnImporter"));
    btnImporter->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    // Without this the button would become the default one on receiving the focus, and Enter would
    // cancel.
    btnAnnuler->setAutoDefault(false);
    connect(btnImporter, &QPushButton::clicked, this,
            [this] { done(static_cast<int>(ModalResult::Ok)); });
    connect(btnAnnuler, &QPushButton::clicked, this,
            [this] { done(static_cast<int>(ModalResult::Cancel)); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnImporter);
    buttons->addWidget(btnAnnuler);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

int TdlgSiteWarningImporter::ItemIndex() const {
    return RadioGroup1->checkedId();
}

// An index other than 0 or 1 finds no button and leaves the choice as it was.
void TdlgSiteWarningImporter::SetItemIndex(int index) {
    if (QAbstractButton* button = RadioGroup1->button(index))
        button->setChecked(true);
}

// Only Rejected is translated; the codes sent by the two buttons pass through unchanged.
void TdlgSiteWarningImporter::done(int result) {
    QDialog::done(result == QDialog::Rejected ? static_cast<int>(ModalResult::Cancel) : result);
}

} // namespace tess
