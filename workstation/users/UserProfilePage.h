#pragma once

#include "common/records/TRecordRow.h"
#include "workstation/access/ProfileViews.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/users/UserRowRules.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tess {

// One access profile page of the user editor, "Profil standard" or "Profil de crise": the time
// restriction with its user schedule, the reader rights with the main and additional reader
// groups, the lifts with their lift group, and the view buttons of the selected entries. The
// standard page also holds the anti-passback box, the crisis page the crisis status, which
// shows the three groups only while "Autorisé" is selected.
class UserProfilePage : public QWidget {
    Q_OBJECT
public:
    // What a view button opens.
    using View = ProfileView;

    // `crisis`: the crisis page (columns "..._CRISE", crisis names and captions).
    explicit UserProfilePage(bool crisis, QWidget* parent = nullptr);

    // Fills the value lists (ids as item data); "Aucun" (id 0) goes first in the additional
    // list.
    void Fill(const TextObjectList& schedules, const TextObjectList& readerGroups,
              const TextObjectList& liftGroups);
    // Shows the profile of `row`, then its dependent controls.
    void Show(const TRecordRow& row);
    // The profile as the save checks read it.
    UserProfileInput Input() const;
    // The columns of the check boxes and radio buttons (ANTIPASB, UTI_STATUT_CRISE), written
    // into `row`, and their names.
    void WriteChoices(TRecordRow& row) const;
    QStringList ChoiceColumns() const;

    // --- handlers named as the components (crisis: the "...Crise" twins)
    void UpdateRestrictionControls();
    void cbLecteursChange();
    void cbModeAscenseurChange();
    void UpdateCrisisStatusControls();

    // --- components
    QGroupBox* GroupBox7 = nullptr; // " Restriction horaires"
    QComboBox* cbRestriction = nullptr;
    QLabel* lbPlageHoraire = nullptr;
    QComboBox* cbRestrictionHoraire = nullptr;
    QPushButton* btnVueHoraires = nullptr;
    QGroupBox* GroupBox12 = nullptr; // " Droits d'accès aux lecteurs "
    QComboBox* cbLecteurs = nullptr;
    QCheckBox* DBCheckBox1 = nullptr; // "Antipassback" (standard page only)
    QGroupBox* grpLecteurs = nullptr;
    QComboBox* cbGrpLecteursPrincipal = nullptr;
    QPushButton* btnVuePrincipal = nullptr;
    QComboBox* cbGrpLecteursAdditionnel = nullptr;
    QPushButton* btnVueAdditionnel = nullptr;
    QGroupBox* GroupBox14 = nullptr; // " Ascenseurs "
    QComboBox* cbModeAscenseur = nullptr;
    QComboBox* cbAscenseur = nullptr;
    QPushButton* btnVueAscenseurs = nullptr;
    QGroupBox* DBRadioGroup1 = nullptr; // " Statut " (crisis page only)
    QRadioButton* rbCriseAutorise = nullptr;
    QRadioButton* rbCriseInterdit = nullptr;

signals:
    // Something the operator changed (the window sets `Modified`).
    void Changed();
    void ViewRequested(UserProfilePage::View view, qint32 id);

private:
    void Build();
    void BuildRestriction(QWidget* parent);
    void BuildReaders(QWidget* parent);
    void BuildLifts(QWidget* parent);
    void BuildCrisisStatus(QWidget* parent);
    void Connect();
    void Change();
    void RequestView(View view, const QComboBox* list, int firstIndex);
    QString Column(const char* name) const;

    bool crisis_;
    bool showing_ = false;
};

} // namespace tess
