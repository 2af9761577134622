#pragma once

#include "workstation/users/EnrolmentDialogBase.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QWidget;

namespace tess {

// "Enrôler les identifiants": free identifiers of the site collected in a pending list by
// typing, random numbers, batches or an enroller, and inserted together by "Enregistrer" with
// the sector mask of the list, in one transaction.
class TdlgBadgeEnrolement : public EnrolmentDialogBase {
    Q_OBJECT
public:
    static constexpr int HelpContext = 7001;
    enum Column { colNumber = 0, colType = 1, colDelete = 2 };

    TdlgBadgeEnrolement(QWidget* owner, Session* session, const AccessContext& context,
                        const Seams& seams = {});
    ~TdlgBadgeEnrolement() override;

    EnrolmentRules::Mode CurrentMode() const;
    // `AddIdentifier` with the typed-entry page's type; the box of a refusal.
    bool AddIdentifier(const QString& number);

    // Mode panel.
    QRadioButton* RadioButton_tsEnroleur = nullptr;
    QRadioButton* RadioButton_tsSaisie = nullptr;
    QRadioButton* RadioButton_tsAuto = nullptr;
    QRadioButton* RadioButton_tsLot = nullptr;
    CollapsiblePanel* CategoryPanelMode = nullptr;
    QStackedWidget* PageControl_Identifiant = nullptr;
    QWidget* tsParBadge = nullptr;
    QWidget* tsAuto = nullptr;
    QWidget* tsParLot = nullptr;
    QWidget* tsEnroleur = nullptr;
    // Typed entry.
    QButtonGroup* grpType = nullptr;
    QCheckBox* CheckBox_tsSaisie_lg = nullptr;
    QSpinBox* edLongueurBadge_tsSaisie = nullptr;
    QLineEdit* edBadge = nullptr;
    QPushButton* btnAjouteBadge = nullptr;
    // Random number.
    QButtonGroup* grpTypeAuto = nullptr;
    QSpinBox* edLongueurBadge = nullptr;
    QPushButton* btnAjouteAuto = nullptr;
    // Batch.
    QButtonGroup* grpTypeLot = nullptr;
    QCheckBox* CheckBox_tsLot_lg = nullptr;
    QSpinBox* edLongueurBadge_tsLot = nullptr;
    QLineEdit* edPremier = nullptr;
    QLineEdit* edNombre = nullptr;
    QPushButton* btnAjouteLot = nullptr;
    // Enroller page.
    QCheckBox* CheckBox_tsEnroleur_lg = nullptr;
    QSpinBox* edLongueurBadge_tsEnroleur = nullptr;
    // Pending list.
    QTableWidget* AdvStringGrid1 = nullptr;
    QPushButton* btnSupprimer = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

protected:
    void FormShow() override;
    void SaveEnrolmentSettings() override;
    int DeskLength() const override;
    void EnrollerNumber(const QString& number) override;

private:
    QWidget* MakeTypedPage();
    QWidget* MakeRandomPage();
    QWidget* MakeBatchPage();
    QWidget* MakeEnrollerPage();
    void ShowPage(QWidget* page);
    void ShowLengthFields();

    void btnAjouteBadgeClick();
    void btnAjouteAutoClick();
    void btnAjouteLotClick();
    void btnSupprimerClick();
    void btnValiderClick();

    // Grid rows for the pending entries from `first` on, unticked; the buttons follow the list.
    void AppendRows(int first);
    void RebuildGrid();
    void ShowListButtons();

    void LoadEnrolmentSettings();
};

} // namespace tess
