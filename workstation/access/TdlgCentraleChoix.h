#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace tess {

class TdmSite;

// "Ajouter une centrale": the model and the number of a new controller. The numbers offered
// are those not in use, read when the dialog is shown; "Valider" waits for a model.
class TdlgCentraleChoix : public QDialog {
    Q_OBJECT
public:
    TdlgCentraleChoix(QWidget* owner, TdmSite* site);

    // The number of the chosen item (0 when none).
    qint32 SelectedNumber() const;

    void FormShow();
    void cbModeleChange();

    QLabel* lblModele = nullptr;
    QLabel* lblAdresse = nullptr;
    QComboBox* cbModele = nullptr;
    QComboBox* cbAdresse = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TdmSite* site_;
};

} // namespace tess
