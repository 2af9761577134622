#pragma once

#include "workstation/access/EditionWindowBase.h"
#include "workstation/users/IdentifierListQuery.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QToolButton;

namespace tess {

// "Paramétrage identifiant": one existing identifier of the list, its number, creation time,
// type and holder shown, its status (two for a PIN code, five otherwise) and its sectors
// (operator 1 only) changed. A saved identifier that has a holder goes to the controllers as
// the 14-byte identifier command, and the holder's identifier slots are rewritten in the save's
// transaction. It never creates a row.
class TfrmBadgeEdition : public EditionWindowBase {
    Q_OBJECT
public:
    TfrmBadgeEdition(QWidget* owner, Session* session, qint32 id, const AccessContext& context);

    static EditionWindowParameters BadgeParameters();

    const IdentifierRow& Identifier() const { return identifier_; }
    int Status() const;

    void btnVueUtilisateurClick();

    QLabel* lblDate = nullptr;
    QLabel* lblNumero = nullptr;
    QLabel* lblType = nullptr;
    QGroupBox* grpStatut = nullptr;
    QButtonGroup* rgrpStatut = nullptr;
    QGroupBox* grpUtilisateur = nullptr;
    QLabel* txtUtilisateur = nullptr;
    QLabel* TxtNom = nullptr;
    QLabel* txtPrenom = nullptr;
    QToolButton* btnVueUtilisateur = nullptr;

protected:
    int CreateRow(qint32& id) override;
    bool DeleteRow(qint32 id) override;
    void FormShow() override;
    void LoadControls(const TRecordRow& row) override;
    bool SaveRecord() override;
    bool WriteMembers() override;
    bool HandOverRecord(TForm_Maj_Auto_Centrales& live) override;

private:
    void BuildPage();
    // The identifier with its holder, from the site connection.
    bool ReadIdentifier();
    void ShowHolder();

    IdentifierRow identifier_;
};

} // namespace tess
