#pragma once

#include "workstation/access/EditionWindowBase.h"
#include "workstation/access/FamilyProfilePage.h"

namespace tess {

// "Paramétrage famille": the label, sectors and validity of one family and its two access
// profiles, "Profil standard" and "Profil de crise" (`FamilyProfilePage`). Guarded on
// "settings_families": without `RightModify`, or for a family whose sectors do not lie inside
// the operator's, it is a read-only view. Family 0 has no validation group: its letter is saved
// as read. The view buttons open the schedule, reader group and lift group editors as view
// dialogs. The saved family goes to every controller as its 42-byte record, index `FAM_ID`.
// Opened as an MDI child by the family list (`TfrmFamilleEditionM`) or as a modal view dialog
// by the user editor.
class TfrmFamilleEdition : public EditionWindowBase {
    Q_OBJECT
public:
    TfrmFamilleEdition(QWidget* owner, Session* session, qint32 recordId,
                       const AccessContext& context);

    static EditionWindowParameters FamilyParameters();

    FamilyProfilePage* Standard() const { return standard_; }
    FamilyProfilePage* Crisis() const { return crisis_; }

    // The eight value lists' handler: every view button from its list.
    void cbChange();
    // Opens the view dialog of a view button.
    void OpenView(FamilyProfilePage::View view, qint32 id);

protected:
    int CreateRow(qint32& id) override;
    bool DeleteRow(qint32 id) override;
    void LoadControls(const TRecordRow& row) override;
    bool CheckFields(QString& error, int& page) override;
    QStringList WrittenColumns() const override;
    QByteArray BuildRecord(TForm_Maj_Auto_Centrales& live) override;

private:
    FamilyProfilePage* standard_ = nullptr;
    FamilyProfilePage* crisis_ = nullptr;
};

} // namespace tess
