#pragma once

#include "workstation/sitedb/ModalResult.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tess {

class MessageSink;

// "Secteur": the label and validity of one sector of the site wizard's sector list. It touches
// no database; the wizard reads `edLibelle` and `Validity` after the result OK.
class TdlgSociete : public QDialog {
    Q_OBJECT
public:
    // Validity codes, as the wizard's sector list and `TdmSite::UpdateSector` keep them.
    static constexpr qint32 Valid = 0;
    static constexpr qint32 NotValid = 1;
    static constexpr qint32 Excluded = 2;

    TdlgSociete(QWidget* owner, qint32 validity, const QString& label, MessageSink& messages);

    qint32 Validity() const { return validity_; }
    QString Label() const;
    bool Changed() const { return changed_; }
    ModalResult Result() const { return ModalResult(result()); }

    // The code of the choices: 2 "Oui" with "Exclu", 0 "Oui" alone, 1 "Non".
    static qint32 ValidityOf(bool oui, bool exclu);

    QLineEdit* edLibelle = nullptr;
    QGroupBox* grpValidation = nullptr;
    QRadioButton* rbtnOui = nullptr;
    QRadioButton* rbtnNon = nullptr;
    QCheckBox* chkExclu = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

public slots:
    void edLibelleChange();
    void grpValidationClick();
    void btnValiderClick();
    void btnAnnulerClick();

protected:
    // The close box (and Escape): asks whether to keep the changes.
    void reject() override;

private:
    // Keeps the choices as `Validity` and ends with OK, unless the label would be refused by
    // the site database.
    bool Accept();

    MessageSink& messages_;
    qint32 validity_;
    bool changed_ = false;
};

} // namespace tess
