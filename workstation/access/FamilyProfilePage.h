#pragma once

#include "workstation/access/EditionRowBuffer.h"
#include "workstation/access/ProfileViews.h"
#include "workstation/core/TdmApplication.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tess {

// One profile page of the family editor ("Profil standard" or "Profil de crise"): the time
// restriction, the reader rights with the main and additional reader groups, and the lift
// group. The page shows its profile's columns (suffix "" or "_CRISE") and writes them back with
// the profile checks; the two pages are the same control set.
class FamilyProfilePage : public QWidget {
    Q_OBJECT
public:
    // What a view button opens.
    using View = ProfileView;

    // `crisis`: the crisis page (column suffix "_CRISE", crisis control names and captions).
    FamilyProfilePage(bool crisis, QWidget* parent = nullptr);

    // Fills the value lists, each cleared first; "Aucun" (id 0) goes first in the additional
    // list.
    void Fill(const TextObjectList& schedules, const TextObjectList& readerGroups,
              const TextObjectList& liftGroups);
    // Shows the profile of `row`, then runs the three mode handlers.
    void Show(const TRecordRow& row);
    // Writes the profile's columns into `buffer` in the order of the checks; false at the first
    // failed check with its `lstTextes` index in `text`.
    bool Save(EditionRowBuffer& buffer, int& text) const;
    QString Column(const char* name) const;

    // --- handlers named as the components (crisis: the "...Crise" twins)
    void cbRestrictionChange();
    void cbLecteursChange();
    void cbModeAscenseurChange();
    // The view buttons from their lists alone (the window runs it on both pages).
    void cbChange();

    // --- components
    QComboBox* cbRestriction = nullptr;
    QLabel* lbPlageHoraire = nullptr;
    QComboBox* cbRestrictionHoraire = nullptr;
    QPushButton* btnVueHoraires = nullptr;
    QComboBox* cbLecteurs = nullptr;
    QGroupBox* grpLecteurs = nullptr;
    QComboBox* cbGrpLecteursPrincipal = nullptr;
    QPushButton* btnVuePrincipal = nullptr;
    QComboBox* cbGrpLecteursAdditionnel = nullptr;
    QPushButton* btnVueAdditionnel = nullptr;
    QComboBox* cbModeAscenseur = nullptr;
    QComboBox* cbAscenseur = nullptr;
    QPushButton* btnVueAscenseurs = nullptr;

signals:
    // A mode changed (the window sets `Modified`).
    void Changed();
    // One of the four value lists changed.
    void ListChanged();
    void ViewRequested(FamilyProfilePage::View view, qint32 id);

private:
    void Build();
    void UpdateRestrictionControls();
    void RequestView(View view, QComboBox* list, int firstIndex);
    static void SelectId(QComboBox* list, qint32 id);
    static qint32 SelectedId(const QComboBox* list);

    bool crisis_;
    bool showing_ = false;
};

} // namespace tess
