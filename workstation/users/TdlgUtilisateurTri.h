#pragma once

#include "workstation/users/UserListSettings.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace tess {

class TdmSite;

// "Trier les utilisateurs": the sort order, the family criterion and the status filter of the
// user list. The caller writes `Settings` before showing it and reads them back after OK.
class TdlgUtilisateurTri : public QDialog {
    Q_OBJECT
public:
    TdlgUtilisateurTri(QWidget* owner, TdmSite* site);

    UserListSettings Settings;

    void FormShow();
    void rgrpCritereClick();
    void btnValiderClick();

    QButtonGroup* rgrpTri = nullptr;
    QButtonGroup* rgrpCritere = nullptr;
    QComboBox* cbFamilles = nullptr;
    QComboBox* cbStatut = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TdmSite* site_;
    bool shown_ = false;
};

} // namespace tess
