#pragma once

#include <QDialog>

class QButtonGroup;
class QPushButton;

namespace tess {

// "Trier les identifiants": the sort ("Tri") and the filter ("Filtre") of the identifier list.
class TdlgBadgeTri : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 7001;

    explicit TdlgBadgeTri(QWidget* owner);

    int Tri() const;
    int Filtre() const;
    void SetTri(int value);
    void SetFiltre(int value);

    QButtonGroup* rgrpTri = nullptr;
    QButtonGroup* rgrpFiltre = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;
};

} // namespace tess
