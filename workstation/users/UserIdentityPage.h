#pragma once

#include "common/records/TRecordRow.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/users/UserRowRules.h"

#include <QDateTime>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimeEdit;
class QToolButton;

namespace tess {

class MessageSink;

// The page "Utilisateur N°" of the user editor without its sectors: the label with its ASCII
// colour, the creation date, the names, the status with the accompanying user, the validity
// dates and the family with its view button. The label edit and the sector group are the edition
// window's own; the page only places them.
class UserIdentityPage : public QWidget {
    Q_OBJECT
public:
    // The status texts, by UTI_STATUT.
    static const QStringList& StatusTexts();

    // `messages` tells the refusal of a date typed that does not exist.
    UserIdentityPage(QLineEdit* label, QWidget* sectors, MessageSink* messages,
                     QWidget* parent = nullptr);

    // The current time of day of the validity rules; the clock by default.
    std::function<QDateTime()> Now;

    void FillFamilies(const TextObjectList& families);
    // Refills the accompanying users and selects `number` (none when not listed).
    void FillAccompanists(const TextObjectList& users, const QVariant& number);
    // Shows the user row and the names of the information row.
    void Show(const TRecordRow& user, const TRecordRow& info);
    // The page as the save checks read it.
    UserIdentityInput Input() const;
    // Writes the names into the information row.
    void WriteNames(TRecordRow& info) const;

    // --- handlers named as the components
    void edLibelleChange();
    void cbStatutChange();
    void chkDebutValiditeClick();
    void chkFinValiditeClick();

    // --- components
    QLineEdit* edLibelle = nullptr;
    QLabel* DBText1 = nullptr;    // AJOUT_UTIL
    QLineEdit* DBEdit8 = nullptr; // IFU_NOM
    QLineEdit* DBEdit1 = nullptr; // IFU_PRENOM
    QComboBox* cbStatut = nullptr;
    QComboBox* cbAccompagne = nullptr;
    QCheckBox* chkDebutValidite = nullptr;
    QDateEdit* dtpDebut = nullptr;
    QTimeEdit* dtpHDebut = nullptr;
    QCheckBox* chkFinValidite = nullptr;
    QDateEdit* dtpFin = nullptr;
    QTimeEdit* dtpHFin = nullptr;
    QComboBox* cbFamille = nullptr;
    QToolButton* SpeedButton_Famille = nullptr;

signals:
    // Something the operator changed (the window sets `Modified`).
    void Changed();
    void FamilyViewRequested(qint32 id);

private:
    void Build(QWidget* sectors);
    void Connect();
    void Change();
    void ShowValidityPickers();

    MessageSink* messages_;
    QDate created_;
    bool showing_ = false;
};

} // namespace tess
