/*
 * Supplies the anti-passback part of a grid window whose general course lies in CommandWindowBase.
 * Rows and StateQuery say what to list and what to ask a controller, and ShowRowState turns the
 * answer into cells and pictures. BuildCommand turns the chosen radio button into a frame and a
 * journal action, and ApplyCommand then brings the row, and for a validity command the database,
 * in line with it. The radio buttons are the state shared by these last two, which each read them
 * afresh.
 */
#include "workstation/commands/TForm_Cde_APB.h"

#include "common/commands/TCommandFrame.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace tess {

namespace {

// ListBoxCdeAPB.
enum Text { txtExecuted, txtDatabaseError, txtNotAcknowledged, txtOccupantsError };

// Journal actions, before the language offset.
constexpr int kActionValidate = 88;
constexpr int kActionExclude = 106;
constexpr int kActionReset = 107;

// The cast gives the placeholder an explicit integer type, since it stands as a function argument
// and not beside a column it is compared with.
const QString kMask = QStringLiteral("CAST(? AS INTEGER)");

} // namespace

// The lists passed to the base go by position: titles in the order of Column, picture names in the
// order of Picture, texts in the order of the Text enum. An entry added to one must be added at
// the same place in the other.
TForm_Cde_APB::TForm_Cde_APB(QWidget* owner, Session* session, const CommandContext& context)
    : CommandWindowBase(
          owner, session, context, QStringLiteral("Form_Cde_APB"),
          {QString::fromUtf8("N°"), QString::fromUtf8("Libellé"), QStringLiteral("Validation"),
           QStringLiteral("Personnes"), QString::fromUtf8("Seuil dépassé")},
          {QStringLiteral("Cde_Valide"), QStringLiteral("Cde_Exclu"),
           QStringLiteral("Cde_Seuil_Depasse")},
          {QString::fromUtf8("commande exécutée"), QStringLiteral("BD erreur zone APB"),
           QStringLiteral("Erreur acquit commande"),
           QStringLiteral("BD erreur zones APB utilisateurs")}) {
    setWindowTitle(QStringLiteral("Commandes zones antipassback"));
    setProperty("HelpContext", HelpContext);
    resize(605, 477);
    Grid->setObjectName(QStringLiteral("StringGrid_APB"));
    const int widths[] = {32, 152, 53, 53, 52};
    for (int column = 0; column < 5; ++column)
        Grid->setColumnWidth(column, widths[column]);

    SelectedLabel->setObjectName(QStringLiteral("Label_Cde_Zone_APB"));
    // The three buttons share one parent, so Qt keeps them mutually exclusive although they are
    // laid out under two headings: one validation thus carries one command.
    RadioValidate = new QRadioButton(QStringLiteral("Valider"), GroupBox_Commande);
    RadioExclude = new QRadioButton(QStringLiteral("Exclure"), GroupBox_Commande);
    RadioReset = new QRadioButton(QString::fromUtf8("Remise à zéro"), GroupBox_Commande);
    RadioValidate->setChecked(true);
    QGridLayout* layout = CommandLayout();
    layout->addWidget(SelectedLabel, 0, 0, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Validation"), GroupBox_Commande), 1, 0);
    layout->addWidget(RadioValidate, 2, 0);
    layout->addWidget(RadioExclude, 3, 0);
    layout->addWidget(new QLabel(QStringLiteral("Comptage personnes"), GroupBox_Commande), 1, 1);
    layout->addWidget(RadioReset, 2, 1);
    layout->addWidget(Button_Valide_Commande, 3, 2);
    FillLegend({{QStringLiteral("Signalisation validation"),
                 {{picValid, QStringLiteral("Valide")}, {picExcluded, QStringLiteral("Exclu")}}}});

    // Called from this constructor and not from the base's, because only here do virtual calls
    // reach this class's overrides, and after the widgets they use exist.
    FormCreate();
}

CommandWindowBase::RowQuery TForm_Cde_APB::Rows() const {
    return ZoneRows(IsSectorFiltered(), SectorMask());
}

// For an operator other than operator 1 a zone is listed when it has readers (column ZONE_APB
// of LECTEURS) and every one of them has sectors that meet the operator's and lie inside them.
// The readers are counted in one grouped pass rather than by two correlated counts for each
// reader row, which grow with the square of the site's readers.
CommandWindowBase::RowQuery TForm_Cde_APB::ZoneRows(bool filtered, qint32 sectorMask) {
    // The last three names are the result columns for number, label and validity, so both forms of
    // the statement must return them.
    RowQuery rows{QStringLiteral("Select distinct APB_ID, APB_LIBELLE, APB_VALIDE FROM "
                                 "t_antipassback_apb as t1 "),
                  {},
                  QStringLiteral("APB_ID"),
                  QStringLiteral("APB_LIBELLE"),
                  QStringLiteral("APB_VALIDE")};
    if (filtered) {
        // The join drops zones without readers, which have no group. With operator mask 6 (binary
        // 0110), a reader with sectors 2 counts as inside, while one with sectors 10 (1010) meets
        // the mask but has bit 8 outside it and counts 0. A zone holding both has READERS 2 and
        // INSIDE 1, so it is not listed.
        rows.sql = SiteOperationSupport::Lines(
            {QStringLiteral("SELECT t1.APB_ID, t1.APB_LIBELLE, t1.APB_VALIDE FROM "
                            "T_ANTIPASSBACK_APB t1 JOIN ("),
             QStringLiteral(" SELECT l.ZONE_APB AS ZONE_OF, COUNT(*) AS READERS,"),
             QStringLiteral(" SUM(IIF(BIN_AND(l.SOCIETE,%1) <> 0 AND"
                            " BIN_AND(l.SOCIETE,BIN_NOT(%1)) = 0, 1, 0)) AS INSIDE")
                 .arg(kMask),
             QStringLiteral(" FROM LECTEURS l GROUP BY l.ZONE_APB) c ON (c.ZONE_OF = t1.APB_ID)"),
             QStringLiteral(" WHERE c.READERS = c.INSIDE")});
        // The mask is bound twice because %1 occurs twice in the SUM, and each occurrence becomes
        // a placeholder of its own.
        rows.values << SiteOperationSupport::MaskValue(sectorMask)
                    << SiteOperationSupport::MaskValue(sectorMask);
    }
    return rows;
}

QByteArray TForm_Cde_APB::StateQuery() const {
    return TCommandFrame::ApbZoneQuery();
}

bool TForm_Cde_APB::ShowRowState(int row, const TCommandAnswer& answer) {
    // Text that is not a number converts to 0 and is refused here, which also keeps the offset
    // below from going negative.
    const int zone = CellText(row, colNumber).toInt();
    if (zone < 1)
        return false;
    // Zones follow one another from zone 1 at offset 0; at four bytes each, zone 3 starts at byte
    // 8.
    const std::optional<quint8> first = answer.State(TCommandAnswer::ApbZoneSize * (zone - 1));
    if (!first)
        return false;
    // A zero first byte means no state for this zone: the row is marked unknown and counts as
    // handled, without looking at the other bytes.
    if (*first == 0) {
        MarkUnknown(row);
        return true;
    }
    // The zone's four bytes, read only when the controller sent them all.
    const std::optional<TCommandAnswer::TApbZoneState> state = answer.ApbZone(zone);
    if (!state)
        return false;
    if (state->validity == 'O')
        SetPicture(row, colValidity, picValid);
    else if (state->validity == 'E')
        SetPicture(row, colValidity, picExcluded);
    if (state->thresholdExceeded)
        SetPicture(row, colThreshold, picThreshold);
    // An empty zone shows a blank cell, not "0".
    SetCell(row, colPresent, state->present == 0 ? QString() : QString::number(state->present));
    SetCell(row, colValidity, QString());
    SetCell(row, colThreshold, QString());
    return true;
}

int TForm_Cde_APB::BuildCommand(QByteArray& frame, int number) {
    using Action = TCommandFrame::TApbZoneAction;
    // Validate is the default, so only the other two buttons need a test. The journal action
    // changes together with the frame's action, so that the journal names the command really
    // built.
    Action action = Action::Validate;
    int journal = kActionValidate;
    if (RadioExclude->isChecked()) {
        action = Action::Exclude;
        journal = kActionExclude;
    } else if (RadioReset->isChecked()) {
        action = Action::ResetCount;
        journal = kActionReset;
        // The users leave the zone now, whatever the controllers answer.
        ResetZoneOccupants();
    }
    frame = TCommandFrame::ApbZoneCommand(action, number);
    return journal + Context().LanguageOffset();
}

bool TForm_Cde_APB::ResetZoneOccupants() {
    // The zone comes from the current row and not from BuildCommand's `number`, so the row of the
    // commanded zone must be the current one when this runs.
    const int row = CurrentRow();
    return RunStatement(SiteOperationSupport::Lines(
                            {QStringLiteral("UPDATE T_UTILISATEURS_SUP"),
                             QStringLiteral(" SET APB_ID = null, APB_DATE = null, MOD_ID = null"),
                             QStringLiteral(" WHERE APB_ID = ?")}),
                        {CellText(row, colNumber).toInt()}, Text(txtOccupantsError));
}

void TForm_Cde_APB::ApplyCommand(int row) {
    if (RadioValidate->isChecked() || RadioExclude->isChecked()) {
        const bool validate = RadioValidate->isChecked();
        SetPicture(row, colValidity, validate ? picValid : picExcluded);
        // The database stores the same letters that ShowRowState reads from the controller: "O"
        // for valid, "E" for excluded.
        UpdateValidity(QStringLiteral("T_ANTIPASSBACK_APB"), QStringLiteral("APB_VALIDE"),
                       QStringLiteral("APB_ID"),
                       validate ? QStringLiteral("O") : QStringLiteral("E"), CommandedNumber());
    } else {
        // After a reset the count and the threshold mark are blanked; the validity stays, as the
        // command does not touch it. No database write is needed here, since BuildCommand has
        // already cleared the users.
        SetCell(row, colPresent, QString());
        SetCell(row, colThreshold, QString());
        SetPicture(row, colPresent, CommandCellStates::NoState);
        SetPicture(row, colThreshold, CommandCellStates::NoState);
    }
}

QString TForm_Cde_APB::ExecutedText() const {
    return Text(txtExecuted);
}

QString TForm_Cde_APB::NotAcknowledgedText() const {
    return Text(txtNotAcknowledged);
}

QString TForm_Cde_APB::DatabaseErrorText() const {
    return Text(txtDatabaseError);
}

} // namespace tess
