#pragma once

#include "workstation/access/AccessContext.h"

#include <QDialog>
#include <QList>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tess {

// "Edition identifiant": gives the edited user one more identifier, or changes one of his,
// among the site's free identifiers of a type (badge, PIN code, other number) or as his typed
// personal code, with its status. "Valider" writes the choice to the identifier table in one
// transaction on `ConnexionSite`; a refusal rolls all of it back, says so and keeps the dialog
// open, so an identifier is never left half changed (a personal code deleted and its new row
// refused). The user row is left to the caller, which reads `DetailText` back.
class TdlgBadgeEdition : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 7002;

    // `identifierId` 0 adds an identifier (the type group is shown only then); `userSectors`
    // becomes the sectors of every identifier the dialog gives the user.
    TdlgBadgeEdition(QWidget* owner, const AccessContext& context, qint32 identifierId,
                     qint32 userNumber, qint32 userSectors);

    // The user's BDG_DETAIL on the way in, the detail field on the way out.
    QString DetailText;

    qint32 IdentifierId() const { return identifierId_; }
    int CurrentType() const;
    bool IsModified() const { return modified_; }
    bool IsCodeChanged() const { return codeChanged_; }

    // Writes the choice; false (rolled back, the message shown) when it cannot be written.
    bool SaveIdentifier();

    // Ok and Cancel end here: the question on a cancelled change, then the save of an Ok.
    void done(int result) override;

    QGroupBox* rgType = nullptr;
    QButtonGroup* rgTypeButtons = nullptr;
    QStackedWidget* pages = nullptr;
    QComboBox* cbBadge = nullptr;
    QComboBox* cbCodePIN = nullptr;
    QComboBox* cbAutre = nullptr;
    QLineEdit* edCode = nullptr;
    QLineEdit* edAutre = nullptr;
    // rgStatutBadge, rgStatutCodePIN, rgStatutAutre, rgStatutCode: by type.
    QList<QButtonGroup*> rgStatut;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildComponents();
    QWidget* BuildPage(int type);
    void FormShow();
    void rgTypeClick();
    void cbBadgeClick(int type);
    void rgStatutClick();
    void edCodeChange();
    void edAutreChange();

    QComboBox* NumberList(int type) const;
    int StatusOf(int type) const;
    // Sets a group as the operator would: its handler runs when the value changes.
    void SetType(int type);
    void SetStatus(int type, int status);
    // "Valider" by the page's content: a chosen number, or a valid personal code.
    bool PageReady() const;
    void ShowMessage(const QString& text, bool error) const;

    AccessContext context_;
    qint32 identifierId_;
    qint32 userNumber_;
    qint32 userSectors_;
    bool codeChanged_ = false;
    bool modified_ = false;
    bool shown_ = false;
};

} // namespace tess
