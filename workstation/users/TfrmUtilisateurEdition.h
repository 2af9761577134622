#pragma once

#include "workstation/access/EditionWindowBase.h"
#include "workstation/users/EnrolmentDialogBase.h"
#include "workstation/users/UserIdentityPage.h"
#include "workstation/users/UserInfoRow.h"
#include "workstation/users/UserProfilePage.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace tess {

class UserPhotoGroup;

// The user editor: one user of the open site, his row (label, status, validity dates, family,
// sectors, access mode, standard and crisis profiles) and his information row (names, free
// fields), saved together in one transaction. Guarded on "settings_users": without
// `RightModify`, or for a user whose sectors do not lie inside the operator's, it is a
// read-only view. Only operator 1 may leave a user without any sector. Opened with number 0 it
// creates the user (both rows at once) and stores the operator's sectors in it before showing
// it. The saved user goes to every controller as his 108-byte record with the user login.
//
// Shown as a modal window (the identifier editor, the live event window through the home
// window's factory, "TfrmUtilisateurEdition") or as an MDI child of the user list
// (`TfrmUtilisateurEditionM`). "Annuler" ends the modal window with the result Close (8).
class TfrmUtilisateurEdition : public EditionWindowBase {
    Q_OBJECT
public:
    // The modal result of "Annuler".
    static constexpr int ModalClose = 8;

    TfrmUtilisateurEdition(QWidget* owner, Session* session, qint32 number,
                           const AccessContext& context);

    static EditionWindowParameters UserParameters();

    UserIdentityPage* Identity() const { return identity_; }
    UserProfilePage* Standard() const { return standard_; }
    UserProfilePage* Crisis() const { return crisis_; }
    const UserInfoRow& InfoRow() const { return info_; }

    // UTI_SOCIETE is written from `SectorMask` at the save.
    bool SectorsChanged = false;
    // The user's identifiers (text BDG_NUMERO, object BDG_ID) as last read.
    TextObjectList UserIdentifiers;
    // Set when an identifier dialog ended with OK or "Recycler" acted: the copies in the user
    // row are rewritten when the window closes, saved or not.
    bool IdentifiersChanged = false;
    // Given to the enrolment dialogs (tests: a fake desk enroller, a seeded generator).
    EnrolmentDialogBase::Seams EnrolmentSeams;

    void btnAnnulerClick();
    void LoadAccompanyingUsers();
    void LoadUserIdentifiers();
    // The user record of the row being saved: the identifier copies first (not written), the
    // live update's `RecordLabel`; the 108-byte frame.
    QByteArray BuildUserRecord(TForm_Maj_Auto_Centrales& live);
    void OpenView(UserProfilePage::View view, qint32 id);

    // --- identifiers (TfrmUtilisateurEditionIdentifiers.cpp)
    void LoadIdentifierGrid();
    void gridBadgesSelectCell(int row);
    void btnBadgeAjouterClick();
    void btnBadgeModifierClick();
    void btnBadgeRecyclerClick();
    void btnBadgeEnrolerClick();
    void SpeedButton_EnrolerClick();
    // The copies of the first three identifiers into the user row, written at once.
    bool SaveIdentifierCopies();
    QString IdentifierDetail() const;
    void OpenFamilyView(qint32 id);

    // --- components of the pages
    QWidget* tsControleAcces = nullptr;
    QWidget* tsInformations = nullptr;
    QGroupBox* DBRadioGroup3 = nullptr;   // " Mode d'accès ": BADG_CODE
    QRadioButton* rbMode1 = nullptr;      // 'N'
    QRadioButton* rbMode2 = nullptr;      // 'O'
    QRadioButton* rbMode2Users = nullptr; // '2'
    QGroupBox* grpIdentifiants = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QList<QLabel*> labelChampLibre; // labelChampLibre01 to 05
    QList<QLineEdit*> DBEditLibre;  // DBEdit2 to DBEdit6: IFU_LIBRE1 to IFU_LIBRE5
    QTableWidget* gridBadges = nullptr;
    QPushButton* btnBadgeAjouter = nullptr;
    QPushButton* btnBadgeModifier = nullptr;
    QPushButton* btnBadgeRecycler = nullptr;
    QPushButton* btnBadgeEnroler = nullptr;
    QToolButton* SpeedButton_Enroler = nullptr;
    UserPhotoGroup* Photo = nullptr;

protected:
    void FormShow() override;
    int CreateRow(qint32& id) override;
    bool DeleteRow(qint32 id) override;
    void LoadControls(const TRecordRow& row) override;
    bool SaveRecord() override;
    bool WriteMembers() override;
    QByteArray BuildRecord(TForm_Maj_Auto_Centrales& live) override;
    bool HandOverRecord(TForm_Maj_Auto_Centrales& live) override;
    void SectorsChecked() override;
    void WindowClosed(bool saved) override;

private:
    void BuildPages();
    QWidget* BuildAccessPage();
    QWidget* BuildInformationPage();
    void BuildIdentifierGroup();
    // The grid's identifier and whether it is one (rows past the last entry are empty).
    bool SelectedIdentifier(qint32& id) const;
    // After an identifier dialog's OK: its detail text, the grid, the changed mark.
    void TakeIdentifierDialogResult(const QString& detail, bool keepEmptyDetail);
    bool HasIdentifierRight(qint32 right) const;
    void ShowFreeFieldCaptions();
    void ShowAccessMode(const TRecordRow& row);
    QString AccessModeLetter() const;
    // The information row's columns from the controls; false when it cannot be written.
    bool SaveInfoRow();

    UserIdentityPage* identity_ = nullptr;
    UserProfilePage* standard_ = nullptr;
    UserProfilePage* crisis_ = nullptr;
    UserInfoRow info_;
};

} // namespace tess
