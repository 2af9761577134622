#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace tess {

class TdmSite;

// What the equipment window's two choice dialogs share: a model box and an address box under
// their labels, "Valider" (OK result, disabled until a choice is complete) and "Annuler", help
// context 9005, and the open site they read.
class EquipmentChoiceDialog : public QDialog {
    Q_OBJECT
public:
    QLabel* lblModele = nullptr;
    QLabel* lblAdresse = nullptr;
    QComboBox* cbModele = nullptr;
    QComboBox* cbAdresse = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

    // Run when the model box changes.
    virtual void cbModeleChange() = 0;

protected:
    // The model box offers `models`, none chosen at start.
    EquipmentChoiceDialog(QWidget* owner, TdmSite* site, const QString& name,
                          const QString& caption, const QString& modelLabel,
                          const QString& addressLabel, const QStringList& models);

    TdmSite* Site() const { return site_; }

private:
    TdmSite* site_;
};

} // namespace tess
