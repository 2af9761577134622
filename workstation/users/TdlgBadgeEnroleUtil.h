#pragma once

#include "workstation/users/EnrolmentDialogBase.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tess {

// "Enrôler l'identifiant": one identifier typed, drawn at random or read with an enroller,
// saved already held by the user being edited. The user editor reads `IdentifierDetail` after
// an accepted dialog (the detail of an "Autre", else empty).
class TdlgBadgeEnroleUtil : public EnrolmentDialogBase {
    Q_OBJECT
public:
    static constexpr int HelpContext = 7002;

    TdlgBadgeEnroleUtil(QWidget* owner, Session* session, const AccessContext& context,
                        qint32 userNumber, const Seams& seams = {});
    ~TdlgBadgeEnroleUtil() override;

    qint32 UserNumber() const { return userNumber_; }
    const QString& IdentifierDetail() const { return identifierDetail_; }
    // The type chosen in "Type identifiant": 0 "Badge", 1 "Code", 2 "Autre".
    int ChosenType() const;

    // Saving steps 1 and 2: the fitted number, or none after the box.
    std::optional<QString> FitIdentifierLength(const QString& number);
    bool CheckNewIdentifier(const QString& number);
    bool SaveEnrolledIdentifier(const QString& number);

    QButtonGroup* grpTypeButtons = nullptr;
    QCheckBox* CheckBox_tsSaisie_lg = nullptr;
    QSpinBox* edLongueurBadge = nullptr;
    QPushButton* btnAjouteAuto = nullptr;
    QLineEdit* edBadge = nullptr;
    QLabel* LabelAutre = nullptr;
    QLineEdit* edAutre = nullptr;
    QPushButton* btnSupprimer = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

protected:
    void FormShow() override;
    void SaveEnrolmentSettings() override;
    int DeskLength() const override;
    void EnrollerNumber(const QString& number) override;

private:
    void LoadEnrolmentSettings();
    void grpTypeClick();
    void CheckBox_tsSaisie_lgClick();
    void edBadgeChange();
    void btnAjouteAutoClick();
    void btnValiderClick();

    qint32 userNumber_ = 0;
    QString identifierDetail_;
};

} // namespace tess
