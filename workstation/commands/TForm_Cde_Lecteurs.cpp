/*
 * Lists the readers with their validity, mode, exit button and door contact, and sends commands to
 * one reader at a time. The state query goes to every target, and ControllerOfRow then tells which
 * controller's answer holds the state of a row, which ShowRowState decodes into pictures. For a
 * command, BuildCommand turns the checked radio button into a frame and a journal action,
 * CommandTarget names the reader's controller, and ShowCommandResult looks for the acknowledgement
 * in that controller's slot. The reader number in the first column links all these steps, so
 * nothing depends on the order of the rows. The refresh button is shown and hidden together with
 * the commands.
 */
#include "workstation/commands/TForm_Cde_Lecteurs.h"

#include "common/commands/TCommandFrame.h"
#include "common/texts/MessageTable.h"
#include "workstation/commands/TFrameExploitation.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tess {

namespace {

// ListBoxCdeLecteurs (index 0 unused).
enum Text { txtExecuted = 1, txtDatabaseError = 2 };

// lstTextes 19 "Centrale", 90 "Bus", 12 "Adresse".
constexpr int kTextController = 19;
constexpr int kTextBus = 90;
constexpr int kTextAddress = 12;

// Journal actions, before the language offset.
constexpr int kActionOpen = 87;
// These values go to the journal only; the frame carries the matching TReaderAction, and
// BuildCommand sets the two side by side.
constexpr int kActionValidate = 101;
constexpr int kActionExclude = 102;
constexpr int kActionControlled = 103;
constexpr int kActionFree = 104;
constexpr int kActionBlocked = 105;

} // namespace

TForm_Cde_Lecteurs::TForm_Cde_Lecteurs(QWidget* owner, Session* session,
                                       const CommandContext& context)
    : CommandWindowBase(owner, session, context, QStringLiteral("Form_Cde_Lecteurs"),
                        {QString::fromUtf8("N°"), QString::fromUtf8("Libellé"),
                         QStringLiteral("Validation"), QStringLiteral("Mod Fonct"),
                         QStringLiteral("Evacuat."), QStringLiteral("Contact porte")},
                        {QStringLiteral("Cde_Valide"), QStringLiteral("Cde_Exclu"),
                         QStringLiteral("Cde_Controle"), QStringLiteral("Cde_Libre"),
                         QStringLiteral("Cde_Bloque"), QStringLiteral("Cde_Evacuation_Fermee"),
                         QStringLiteral("Cde_Evacuation_Ouverte"),
                         QStringLiteral("Cde_Porte_Ouverte"), QStringLiteral("Cde_Porte_Fermee"),
                         QStringLiteral("Cde_Porte_Alarme")},
                        {QString(), QString::fromUtf8("commande exécutée"),
                         QStringLiteral("BD erreur lecteurs prox")}) {
    setWindowTitle(QStringLiteral("Commandes Lecteurs."));
    setProperty("HelpContext", HelpContext);
    resize(670, 617);
    Grid->setObjectName(QStringLiteral("StringGrid_Lecteurs"));
    Grid->setToolTip(QString::fromUtf8("Sélectionner un lecteur dans la liste."));

    SpeedButton_Rafraichir = new QToolButton(this);
    SpeedButton_Rafraichir->setObjectName(QStringLiteral("SpeedButton_Rafraichir"));
    SpeedButton_Rafraichir->setText(QStringLiteral("Rafraichir"));
    SpeedButton_Rafraichir->setToolTip(QString::fromUtf8("Rafraichir les points d'accès."));
    // Starts hidden, so that no new query can be asked for before the commands are usable;
    // ShowQueryAnswer and SetCommandsEnabled decide its visibility from then on.
    SpeedButton_Rafraichir->hide();
    connect(SpeedButton_Rafraichir, &QToolButton::clicked, this,
            &TForm_Cde_Lecteurs::SpeedButton_RafraichirClick);
    MainLayout()->insertWidget(1, SpeedButton_Rafraichir, 0, Qt::AlignRight);

    SelectedLabel->setObjectName(QStringLiteral("Label_Cde_Nom_Lecteur"));
    RadioOpen = new QRadioButton(QString::fromUtf8("Ouvrir l'accès"), GroupBox_Commande);
    RadioValidate = new QRadioButton(QStringLiteral("Valider"), GroupBox_Commande);
    RadioExclude = new QRadioButton(QStringLiteral("Exclure"), GroupBox_Commande);
    RadioControlled = new QRadioButton(QString::fromUtf8("Contrôler"), GroupBox_Commande);
    RadioFree = new QRadioButton(QString::fromUtf8("Libérer"), GroupBox_Commande);
    RadioBlocked = new QRadioButton(QStringLiteral("Bloquer"), GroupBox_Commande);
    // Opening the access is the initial choice, and also the one BuildCommand falls back on when
    // no other button is checked.
    RadioOpen->setChecked(true);
    QGridLayout* layout = CommandLayout();
    layout->addWidget(SelectedLabel, 0, 0, 1, 3);
    layout->addWidget(RadioOpen, 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("Validation"), GroupBox_Commande), 2, 0);
    layout->addWidget(RadioValidate, 3, 0);
    layout->addWidget(RadioExclude, 4, 0);
    layout->addWidget(new QLabel(QStringLiteral("Mode de fonctionnement"), GroupBox_Commande), 2,
                      1);
    layout->addWidget(RadioControlled, 3, 1);
    layout->addWidget(RadioFree, 4, 1);
    layout->addWidget(RadioBlocked, 5, 1);
    layout->addWidget(Button_Valide_Commande, 5, 2);

    FillLegend(
        {{QStringLiteral("Validation"),
          {{picValid, QStringLiteral("Valide")}, {picExcluded, QStringLiteral("Exclue")}}},
         {QString::fromUtf8("Bouton évacuation"),
          {{picExitOpen, QStringLiteral("Ouvert")}, {picExitClosed, QString::fromUtf8("Fermé")}}},
         {QStringLiteral("Mode de fonctionnement"),
          {{picControlled, QString::fromUtf8("Controlé")},
           {picFree, QStringLiteral("Libre")},
           {picBlocked, QString::fromUtf8("Bloqué")}}},
         {QStringLiteral("Contact de porte"),
          {{picDoorOpen, QStringLiteral("Ouvert")},
           {picDoorClosed, QString::fromUtf8("Fermé")},
           {picDoorAlarm, QStringLiteral("Alarme")}}}});

    // Has to stay after the refresh button is created: ShowQueryAnswer and SetCommandsEnabled use
    // that pointer without testing it, and would fail on null if they ran earlier.
    FormCreate();
}

CommandWindowBase::RowQuery TForm_Cde_Lecteurs::Rows() const {
    RowQuery query{QStringLiteral("SELECT NUM_LECT, VALIDE, LIBELLE FROM LECTEURS "),
                   {},
                   QStringLiteral("NUM_LECT"),
                   QStringLiteral("LIBELLE"),
                   QStringLiteral("VALIDE")};
    // An operator limited to some sectors gets two more conditions on SOCIETE, both of which a
    // reader must satisfy; without the filter the statement has no WHERE and no value to bind.
    if (IsSectorFiltered()) {
        query.sql = SiteOperationSupport::Lines(
            {query.sql,
             QStringLiteral(" WHERE (%1) ").arg(SiteOperationSupport::MeetsCondition("SOCIETE")) +
                 QStringLiteral(" AND (%1) ")
                     .arg(SiteOperationSupport::InsideCondition("SOCIETE"))});
        // The same mask appears twice because each of the two conditions takes its own value.
        // Adding or removing a condition means changing this list with it.
        query.values = {SiteOperationSupport::MaskValue(SectorMask()),
                        SiteOperationSupport::MaskValue(SectorMask())};
    }
    return query;
}

QByteArray TForm_Cde_Lecteurs::StateQuery() const {
    return TCommandFrame::ReaderQuery();
}

// Tells whose answer to read for this row. Every controller answers the query separately, so the
// states of two neighbouring rows may come from different slots.
int TForm_Cde_Lecteurs::ControllerOfRow(int row) const {
    return TCommandFrame::ReaderController(CellText(row, colNumber).toInt());
}

bool TForm_Cde_Lecteurs::ShowRowState(int row, const TCommandAnswer& answer) {
    // Position of the reader's state within its controller's answer; it has to be used with the
    // answer of the controller given by ControllerOfRow.
    const int index = TCommandFrame::ReaderIndex(CellText(row, colNumber).toInt());
    const std::optional<quint8> state = answer.State(index);
    // False reports that the answer holds nothing for this reader; the cases below return true
    // because a state was found, even one that cannot be drawn.
    if (!state)
        return false;
    // Tested before decoding, since a zero byte stands for an unknown reader here and not for a
    // combination of states.
    if (*state == 0) {
        MarkUnknown(row);
        return true;
    }
    const std::optional<TCommandAnswer::TReaderState> reader =
        TCommandAnswer::DecodeReaderState(*state);
    // A byte that does not decode leaves the whole row as it was, texts included, and still counts
    // as answered.
    if (!reader)
        return true;
    // A group of bits without meaning leaves its column as it was.
    switch (reader->validity) {
    case TCommandAnswer::TReaderValidity::Valid:
        SetPicture(row, colValidity, picValid);
        break;
    case TCommandAnswer::TReaderValidity::Excluded:
        SetPicture(row, colValidity, picExcluded);
        break;
    case TCommandAnswer::TReaderValidity::NotShown:
        break;
    }
    switch (reader->mode) {
    case TCommandAnswer::TReaderMode::Controlled:
        SetPicture(row, colMode, picControlled);
        break;
    case TCommandAnswer::TReaderMode::Free:
        SetPicture(row, colMode, picFree);
        break;
    case TCommandAnswer::TReaderMode::Blocked:
        SetPicture(row, colMode, picBlocked);
        break;
    case TCommandAnswer::TReaderMode::NotShown:
        break;
    }
    switch (reader->door) {
    case TCommandAnswer::TDoorContact::Closed:
        SetPicture(row, colDoor, picDoorClosed);
        break;
    case TCommandAnswer::TDoorContact::Open:
        SetPicture(row, colDoor, picDoorOpen);
        break;
    case TCommandAnswer::TDoorContact::Alarm:
        SetPicture(row, colDoor, picDoorAlarm);
        break;
    case TCommandAnswer::TDoorContact::NotShown:
        break;
    }
    // The exit button is a plain yes or no with no "not shown" value, so its picture is set on
    // every decoded state, unlike the three columns above.
    SetPicture(row, colExitButton, reader->exitButtonOpen ? picExitOpen : picExitClosed);
    // Clears the texts of columns 2 to 5, validity to door contact, and leaves the number and
    // label alone. The loop relies on these columns staying next to each other in the Column enum.
    for (int column = colValidity; column <= colDoor; ++column)
        SetCell(row, column, QString());
    return true;
}

void TForm_Cde_Lecteurs::ShowQueryAnswer() {
    CommandWindowBase::ShowQueryAnswer();
    // Comes after the base class has dealt with the answer, because the group box's enabled state
    // is the result being copied: the refresh button appears only if commands can be given.
    SpeedButton_Rafraichir->setVisible(GroupBox_Commande->isEnabled());
}

void TForm_Cde_Lecteurs::SpeedButton_RafraichirClick() {
    // An empty number in the first row means that no reader is listed, so there is no state to ask
    // for.
    if (!CellText(0, colNumber).isEmpty())
        SendStateQuery();
}

// Maps the checked radio button to two values that must stay in step, the action put in the frame
// and the number written to the journal. Excluding, for example, gives Action::Exclude and 102, to
// which the language offset is added on return.
int TForm_Cde_Lecteurs::BuildCommand(QByteArray& frame, int number) {
    using Action = TCommandFrame::TReaderAction;
    Action action = Action::Open;
    int journal = kActionOpen;
    if (RadioValidate->isChecked()) {
        action = Action::Validate;
        journal = kActionValidate;
    } else if (RadioExclude->isChecked()) {
        action = Action::Exclude;
        journal = kActionExclude;
    } else if (RadioControlled->isChecked()) {
        action = Action::Controlled;
        journal = kActionControlled;
    } else if (RadioFree->isChecked()) {
        action = Action::Free;
        journal = kActionFree;
    } else if (RadioBlocked->isChecked()) {
        action = Action::Blocked;
        journal = kActionBlocked;
    }
    // Takes the reader number itself, not the index within a controller that ShowRowState uses.
    frame = TCommandFrame::ReaderCommand(action, number);
    return journal + Context().LanguageOffset();
}

// The reader's own controller alone.
int TForm_Cde_Lecteurs::CommandTarget(int number) const {
    return TCommandFrame::ReaderController(number);
}

// Only the reader's controller counts; a command it did not acknowledge leaves the window
// disabled, with the frame's failure text on the status line.
void TForm_Cde_Lecteurs::ShowCommandResult() {
    // Kept in a local variable before the next line resets the commanded number; the slot lookup
    // and the database updates below still need it.
    const int number = CommandedNumber();
    // Reset ahead of the acknowledgement test, so that a command which failed does not stay
    // recorded as pending.
    setCommanded(-1);
    if (!TCommandAnswer(FrameExploitation->Slot(TCommandFrame::ReaderController(number)))
             .IsAcknowledged())
        return;
    FrameExploitation->ShowStatus(Text(txtExecuted), TStatusColour::WindowText);
    // Reached only after an acknowledgement. It goes through the override below, which brings the
    // refresh button back as well.
    SetCommandsEnabled(true);
    const int row = CurrentRow();
    // Only validate and exclude are stored, as O or E in LECTEURS.VALIDE. The three modes change
    // the picture alone, and opening the access has no branch because it changes neither a picture
    // nor a column.
    if (RadioValidate->isChecked()) {
        SetPicture(row, colValidity, picValid);
        UpdateValidity(QStringLiteral("LECTEURS"), QStringLiteral("VALIDE"),
                       QStringLiteral("NUM_LECT"), QStringLiteral("O"), number);
    } else if (RadioExclude->isChecked()) {
        SetPicture(row, colValidity, picExcluded);
        UpdateValidity(QStringLiteral("LECTEURS"), QStringLiteral("VALIDE"),
                       QStringLiteral("NUM_LECT"), QStringLiteral("E"), number);
    } else if (RadioControlled->isChecked()) {
        SetPicture(row, colMode, picControlled);
    } else if (RadioFree->isChecked()) {
        SetPicture(row, colMode, picFree);
    } else if (RadioBlocked->isChecked()) {
        SetPicture(row, colMode, picBlocked);
    }
    // Needed once for all the branches, after the pictures have been changed.
    Redraw();
}

void TForm_Cde_Lecteurs::SetCommandsEnabled(bool enabled) {
    CommandWindowBase::SetCommandsEnabled(enabled);
    // Hides the refresh button while commands are disabled, so that a state query cannot be
    // started from it during a dispatch.
    SpeedButton_Rafraichir->setVisible(enabled);
}

void TForm_Cde_Lecteurs::SelectCell(int row) {
    CommandWindowBase::SelectCell(row);
    // With no row, or a row without a number, the tooltip keeps its previous text; converting an
    // empty number would give 0 and describe the place of reader 0.
    if (row >= 0 && !CellText(row, colNumber).isEmpty())
        Grid->setToolTip(ReaderPlace(CellText(row, colNumber).toInt()));
}

// Splits the reader number into its place: 64 readers for a controller, 16 for a bus, 2 for an
// address. Number 100 gives controller 100 / 64 + 1 = 2, bus 36 / 16 + 1 = 3, address 4 / 2 = 2
// and reader 0 + 1 = 1. Addresses count from 0, the other three from 1.
QString TForm_Cde_Lecteurs::ReaderPlace(int numLect) {
    return MessageTable::Textes(kTextController) + QLatin1Char(' ') +
           QString::number(numLect / 64 + 1) + QStringLiteral(", ") +
           MessageTable::Textes(kTextBus) + QLatin1Char(' ') +
           QString::number((numLect % 64) / 16 + 1) + QStringLiteral(", ") +
           MessageTable::Textes(kTextAddress) + QLatin1Char(' ') +
           QString::number((numLect % 16) / 2) + QStringLiteral(", Lecteur ") +
           QString::number(numLect % 2 + 1);
}

QString TForm_Cde_Lecteurs::ExecutedText() const {
    return Text(txtExecuted);
}

QString TForm_Cde_Lecteurs::DatabaseErrorText() const {
    return Text(txtDatabaseError);
}

} // namespace tess
