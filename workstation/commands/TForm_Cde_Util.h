#pragma once

#include "workstation/commands/CommandWindowBase.h"

#include <QMap>

class QLineEdit;
class QRadioButton;

namespace tess {

// "Commandes utilisateur": the users the operator may see, sorted by name or by number and
// optionally searched by exact last name, with the status the site database holds, and the
// user commands: the status in every target (forbidden, authorised, tracking, visitor), the
// localisation asked of the first target (the user's status and anti-passback zone there), and
// the reset of the user's anti-passback position. No query is sent at creation, and every
// control is usable again at the end of every dispatch, whatever its outcome.
class TForm_Cde_Util : public CommandWindowBase {
    Q_OBJECT
public:
    enum Column { colNumber, colLabel, colStatus, colZone };
    // Pictures of ImageList_Util, by status (UTI_STATUT).
    enum Picture { picForbidden, picAuthorised, picTracking, picAccompanied, picVisitor };
    static constexpr int HelpContext = 6011;

    TForm_Cde_Util(QWidget* owner, Session* session, const CommandContext& context);

    // The users listed: joined to their information row (a user without one is not listed),
    // `lastName` matched exactly when not empty (bound), the operator's sector clauses when
    // `filtered`, by last name or by number.
    static RowQuery UserRows(const QString& lastName, bool byNumber, bool filtered,
                             qint32 sectorMask);

    // Reloads the list with the chosen order and search.
    void Button_Lancer_RequeteClick();
    bool IsLocalising() const { return localising_; }
    // The label of an anti-passback zone, empty for 0 or a zone the site does not have.
    QString ZoneLabel(int zone) const { return zoneLabels_.value(zone); }

    QGroupBox* GroupBox_Modif_Liste = nullptr;
    QRadioButton* RadioSortByUser = nullptr;
    QRadioButton* RadioSortByNumber = nullptr;
    QLineEdit* Edit_Recherche_Nom = nullptr;
    QPushButton* Button_Lancer_Requete = nullptr;
    QRadioButton* RadioForbidden = nullptr;
    QRadioButton* RadioAuthorised = nullptr;
    QRadioButton* RadioTracking = nullptr;
    QRadioButton* RadioVisitor = nullptr;
    QRadioButton* RadioAccompanied = nullptr; // hidden, never sent
    QRadioButton* RadioLocalisation = nullptr;
    QRadioButton* RadioReset = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    RowQuery Rows() const override;
    QByteArray StateQuery() const override { return {}; }
    bool ShowRowState(int, const TCommandAnswer&) override { return false; }
    void LoadRows() override;
    int BuildCommand(QByteArray& frame, int number) override;
    int CommandTarget(int number) const override;
    void ApplyCommand(int row) override;
    void OnDispatchDone() override;
    void SetCommandsEnabled(bool enabled) override;
    void SelectCell(int row) override;
    QString ExecutedText() const override;
    QString NotAcknowledgedText() const override;
    QString DatabaseErrorText() const override;

private:
    void PlaceBesideGrid();
    void LoadZoneLabels();
    void ShowLocalisation();
    // Clears the current row's user from the anti-passback zones (T_UTILISATEURS_SUP).
    bool ResetUserZone();
    // Writes UTI_STATUT of the commanded user.
    bool UpdateStatus(int status);
    void ShowStatusPicture(int row, int status);
    // The chosen status command, -1 for the localisation and the reset.
    int ChosenStatus() const;

    QMap<int, QString> zoneLabels_;
    bool localising_ = false;
};

} // namespace tess
