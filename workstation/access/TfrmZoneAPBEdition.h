#pragma once

#include "workstation/access/EditionWindowBase.h"

class QButtonGroup;
class QSpinBox;

namespace tess {

// "Paramétrage zone anti-passback": the label, validity, behaviour, forbidden-access delay and
// passage rule of one anti-passback zone, itself an MDI child of fixed size placed by the zone
// list. Button-only rights (Save shown with `RightModify` on "settings_APBAreas"); the counting
// controls stay hidden, so `APB_COMPTAGE` and `APB_SEUIL` keep their stored values, as do
// `APB_SOCIETE` and `APB_CRISE`, which no control edits. A saved zone goes to every controller
// as its 36-byte record.
class TfrmZoneAPBEdition : public EditionWindowBase {
    Q_OBJECT
public:
    TfrmZoneAPBEdition(QWidget* owner, Session* session, qint32 recordId,
                       const AccessContext& context);

    static EditionWindowParameters ZoneParameters();

    // The letter of the checked button of a group ("S", "R", ...), empty when none is checked.
    static QString LetterOf(const QButtonGroup* group);
    // Checks the button of `letter`; another letter leaves every button cleared.
    static void ShowLetter(QButtonGroup* group, const QString& letter);

    // Any bound control changed.
    void DataSource1DataChange();

    // --- components (page `tsDefinition`)
    QWidget* tsDefinition = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* grpMode = nullptr;
    QButtonGroup* grpModeButtons = nullptr; // "Souple" S, "Rigide" R
    QSpinBox* DBAdvSpinEdit1 = nullptr;     // APB_TEMPO, 0 to 3600
    QGroupBox* grpEnregistrement = nullptr;
    QButtonGroup* grpEnregistrementButtons = nullptr; // "Badgeage seul" B, "... porte ouverte" P
    QGroupBox* GroupBox1 = nullptr;                   // "Comptage", never shown
    QGroupBox* grpComptage = nullptr;
    QButtonGroup* grpComptageButtons = nullptr; // "Oui" O, "Non" N
    QSpinBox* DBAdvSpinEdit2 = nullptr;         // APB_SEUIL, 0 to 65535

protected:
    int CreateRow(qint32& id) override;
    bool DeleteRow(qint32 id) override;
    void LoadControls(const TRecordRow& row) override;
    bool CheckFields(QString& error, int& page) override;
    QStringList WrittenColumns() const override;
    QByteArray BuildRecord(TForm_Maj_Auto_Centrales& live) override;

private:
    void BuildPage();
    QGroupBox* LetterGroup(const QString& title, const QList<QPair<QString, QString>>& items,
                           QButtonGroup*& buttons, QWidget* parent);
    QSpinBox* SpinEdit(int maximum, QWidget* parent);
};

} // namespace tess
