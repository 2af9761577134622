#pragma once

#include <QComboBox>
#include <QDialog>
#include <QPushButton>

namespace tess {

class TdmApplication;

// "Sélection d'un opérateur": one operator from the list, before the home window modifies or
// deletes one. With the exclude-administrator flag and more than one operator holding a
// password, operator 1 is not offered.
class TdlgOperateurSelection : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 3003;
    static constexpr qint32 AdministratorId = 1;

    TdlgOperateurSelection(QWidget* owner, TdmApplication& application, bool excludeAdministrator);

    QComboBox* cbOperateurs = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

    // The OPR_ID chosen with "Valider".
    qint32 SelectedOperatorId = 0;

    void btnValiderClick();
};

} // namespace tess
