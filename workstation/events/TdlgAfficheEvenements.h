#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>

#include <array>

namespace tess {

// "Affichage des évènements": the live event grid's column chooser. Check box k stands for grid
// column k - 1; the master check box sets them all. "Date de l'evènement", "Evènement" and
// "Utilisateur" check themselves again whenever they are unchecked, so those three columns
// are always shown.
class TdlgAfficheEvenements : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 8000;
    static constexpr int Boxes = 9;

    explicit TdlgAfficheEvenements(QWidget* parent = nullptr);

    // Check box k (1 to 9), as the window's code names them.
    QCheckBox* CheckBox(int k) const { return CheckBoxes.at(k - 1); }
    // The three columns the operator cannot hide (grid columns 1, 2 and 3).
    static bool IsAlwaysShown(int k) { return k >= 2 && k <= 4; }

    QGroupBox* AdvGroupBox1 = nullptr;
    // The group's caption check box.
    QCheckBox* chkInformations = nullptr;
    std::array<QCheckBox*, Boxes> CheckBoxes{};
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

private:
    void MasterClicked(bool checked);
};

} // namespace tess
