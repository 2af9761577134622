/*
 * Drives one command window that serves eight kinds of entity, the kind number given to the
 * constructor deciding everything that differs. That number picks the caption and help context,
 * the SQL statements of ValidationKinds, the object class put in the controller frames and the
 * journal action. The base class is handed the rows to list, the state query and, for a command, a
 * frame; an answer comes back through ShowRowState, and a command that took effect through
 * ApplyCommand, which updates both the picture and the database. The two radio buttons are the
 * shared state: they are read when the frame is built and again when the command is applied.
 */
#include "workstation/commands/TForm_Cde_Divers.h"

#include "common/commands/TCommandFrame.h"
#include "workstation/commands/ValidationKinds.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace tess {

namespace {

// ListBoxCdeDivers: 0 to 7 the captions of kinds 6 to 13, then these.
enum Text { txtExecuted = 8, txtKindNames = 9, txtDatabaseError = 10, txtNotAcknowledged = 11 };

// Help context of the first kind; the others follow in kind order, so kind 9 gives 6002 + 9 - 6 =
// 6005.
constexpr int kFirstHelpContext = 6002;

// Position is the key here: the first eight entries are reached by kind minus the first kind, the
// last four by the Text enum. An entry inserted or moved shifts the texts after it, and the quoted
// name list must keep the same kind order as the captions.
QStringList WindowTexts() {
    return {QStringLiteral("Commandes groupes de lecteurs."),
            QStringLiteral("Commandes familles."),
            QStringLiteral("Commandes secteurs."),
            QStringLiteral("Commandes horloges utilisateurs."),
            QStringLiteral("Commandes horloges automatismes."),
            QString::fromUtf8("Commandes jours fériés."),
            QStringLiteral("Commandes groupes de sorties."),
            QStringLiteral("Commandes groupes ascenseurs."),
            QString::fromUtf8("commande exécutée"),
            QString::fromUtf8("\"groupes lecteurs\",\"familles\",\"secteurs\",\"horaires "
                              "utilisateurs\",\"horaires automatismes\",\"jours feriés\","
                              "\"groupes sorties\",\"groupes ascenseurs\""),
            QStringLiteral("BD erreur"),
            QStringLiteral("Erreur acquit commande")};
}

} // namespace

TForm_Cde_Divers::TForm_Cde_Divers(QWidget* owner, Session* session, const CommandContext& context,
                                   int kind)
    : CommandWindowBase(
          owner, session, context, QStringLiteral("Form_Cde_Divers"),
          {QString::fromUtf8("N°"), QString::fromUtf8("Libellé"), QStringLiteral("Validation")},
          {QStringLiteral("Cde_Valide"), QStringLiteral("Cde_Exclu")}, WindowTexts()),
      kind_(kind) {
    resize(500, 473);
    Grid->setObjectName(QStringLiteral("StringGrid_Divers"));
    SelectedLabel->setObjectName(QStringLiteral("Label_Cde_Divers"));
    RadioValidate = new QRadioButton(QStringLiteral("Valider"), GroupBox_Commande);
    RadioExclude = new QRadioButton(QStringLiteral("Exclure"), GroupBox_Commande);
    // One button has to start checked, because BuildCommand looks at RadioValidate alone and takes
    // an unchecked one to mean exclude.
    RadioValidate->setChecked(true);
    QGridLayout* layout = CommandLayout();
    layout->addWidget(SelectedLabel, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Validation"), GroupBox_Commande), 1, 0);
    layout->addWidget(RadioValidate, 2, 0);
    layout->addWidget(RadioExclude, 3, 0);
    layout->addWidget(Button_Valide_Commande, 3, 1);
    FillLegend({{QStringLiteral("Signalisation validation"),
                 {{picValid, QStringLiteral("Valide")}, {picExcluded, QStringLiteral("Exclu")}}}});

    // Comes last, once the radio buttons, layout and legend exist. Virtual calls made from this
    // constructor already reach the overrides of this class, which the base constructor could not
    // do.
    FormCreate();
}

void TForm_Cde_Divers::ApplyKind() {
    if (!ValidationKinds::IsKind(kind_))
        return;
    // The range test above keeps this index between 0 and 7, within the captions.
    setWindowTitle(Text(kind_ - ValidationKinds::First));
    setProperty("HelpContext", kFirstHelpContext + kind_ - ValidationKinds::First);
}

QString TForm_Cde_Divers::KindName() const {
    // Splits on the commas first and strips the quotes afterwards: kind 8 takes index 2,
    // "secteurs" in quotes, and returns it bare. An index past the end gives an empty name, not a
    // failure.
    const QStringList names = Text(txtKindNames).split(QLatin1Char(','));
    QString name = names.value(kind_ - ValidationKinds::First);
    name.remove(QLatin1Char('"'));
    return name;
}

CommandWindowBase::RowQuery TForm_Cde_Divers::Rows() const {
    const ValidationKinds::Kind& kind = ValidationKinds::Of(kind_);
    // Read once and passed to both calls, so that the statement and the list of values bound to it
    // agree on whether the sector condition is there.
    const bool filtered = IsSectorFiltered();
    return {ValidationKinds::Statement(kind_, filtered),
            ValidationKinds::StatementValues(kind_, filtered, SectorMask()), kind.NumberColumn(),
            kind.LabelColumn(), kind.ValidityColumn()};
}

QByteArray TForm_Cde_Divers::StateQuery() const {
    // The cast relies on the kind numbers being the values of TObjectClass; renumbering either one
    // would query another class of entity.
    return TCommandFrame::ValidationQuery(static_cast<TObjectClass>(kind_));
}

bool TForm_Cde_Divers::ShowRowState(int row, const TCommandAnswer& answer) {
    // The answer is searched by the entity's index, worked out from the number in the row, so the
    // order of the rows does not matter.
    const int index = TCommandFrame::EntityIndex(static_cast<TObjectClass>(kind_),
                                                 CellText(row, colNumber).toInt());
    const std::optional<quint8> letter = answer.State(index);
    if (!letter)
        return false;
    // A zero byte is an answer too: the row is marked unknown and counts as handled, unlike a
    // missing state, which returns false.
    if (*letter == 0) {
        MarkUnknown(row);
        return true;
    }
    if (*letter == 'O')
        SetPicture(row, colValidity, picValid);
    else if (*letter == 'E')
        SetPicture(row, colValidity, picExcluded);
    // Drops any text left in the cell. A letter other than O or E also gets here, with its picture
    // unchanged.
    SetCell(row, colValidity, QString());
    return true;
}

// Fills the frame for the caller and returns the journal action, already shifted by the language
// offset.
int TForm_Cde_Divers::BuildCommand(QByteArray& frame, int number) {
    const bool validate = RadioValidate->isChecked();
    const auto objectClass = static_cast<TObjectClass>(kind_);
    frame = TCommandFrame::ValidationCommand(objectClass, validate,
                                             TCommandFrame::EntityIndex(objectClass, number));
    const ValidationKinds::Kind& kind = ValidationKinds::Of(kind_);
    return (validate ? kind.validateAction : kind.excludeAction) + Context().LanguageOffset();
}

void TForm_Cde_Divers::ApplyCommand(int row) {
    const bool validate = RadioValidate->isChecked();
    SetPicture(row, colValidity, validate ? picValid : picExcluded);
    // The values follow the statement's placeholders: the letter first, then the entity number,
    // which must still be the commanded one at this point.
    RunStatement(ValidationKinds::Update(kind_),
                 {validate ? QStringLiteral("O") : QStringLiteral("E"), CommandedNumber()},
                 DatabaseErrorText());
}

QString TForm_Cde_Divers::ExecutedText() const {
    return Text(txtExecuted);
}

QString TForm_Cde_Divers::NotAcknowledgedText() const {
    return Text(txtNotAcknowledged);
}

// "BD erreur" and the kind's name.
QString TForm_Cde_Divers::DatabaseErrorText() const {
    return Text(txtDatabaseError) + KindName();
}

QString TForm_Cde_Divers::LoadErrorText(const QString& driverText) const {
    return DatabaseErrorText() + driverText;
}

} // namespace tess
