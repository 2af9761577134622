#pragma once

#include "workstation/core/OperatorLogin.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tess {

class MessageSink;
class SiteOpener;
class TdmApplication;
class TfrmAccueil;

// "Identification de l'opérateur": the operator's name from the list and the password. On a
// good password it replaces the session with one for that operator, opens the operator's
// linked site with its workspace and refreshes the home window; on a bad one it says so and
// stays open. "Annuler" leaves the session as it was.
class TdlgOperateurIdentification : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 1003;
    static constexpr int PasswordLength = 8;

    TdlgOperateurIdentification(TfrmAccueil& home, TdmApplication& application, SiteOpener& sites,
                                MessageSink& messages);

    QLabel* Label2 = nullptr;
    QComboBox* cbOperateurs = nullptr;
    QLineEdit* EditMDP = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

    void FormShow();
    void EditMDPChange();
    void btnValiderClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TfrmAccueil& home_;
    TdmApplication& application_;
    MessageSink& messages_;
    OperatorLogin login_;
};

} // namespace tess
