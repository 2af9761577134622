/*
 * Builds one wizard page that lets the operator take everything, pick a row of a list or type a
 * text, with wording chosen by the page's kind. The constructor creates the widgets and applies
 * the show rule, one of the `Show` methods fills the grid, and the wizard then reads the choice,
 * the selected number or a summary line. The checked radio button is the only record of the
 * choice, and visibility is derived from it. Column positions tie the header texts, the filling
 * methods and the summary together, so they must change together.
 */
#include "workstation/events/HistoryFilterChoicePage.h"

#include "workstation/events/HistoryFilterGrid.h"
#include "workstation/events/HistoryFilterTexts.h"
#include "workstation/events/THistoryFilter.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

// The wording of one kind of page. `choices` must hold three texts in the order of the radio ids,
// and `headers` sets the column order that the filling methods follow.
struct PageTexts {
    QString title, group;
    QStringList choices, headers;
    QString editLabel;
    int deletedText;
};

// Kinds 0 and 2 have their own texts, and any other value gets those of the access points.
PageTexts TextsOf(int kind) {
    switch (kind) {
    case 0:
        return {QStringLiteral("Utilisateurs"),
                QStringLiteral(" Sélection des utilisateurs "),
                {QStringLiteral("Tous les utilisateurs"),
                 QStringLiteral("Choisir l'utilisateur dans la liste"),
                 QStringLiteral("Saisir un nom d'utilisateur")},
                {QStringLiteral("Numéro"), QStringLiteral("Matricule"), QStringLiteral("Nom"),
                 QStringLiteral("Date de création")},
                QStringLiteral("Saisir le nom de l'utilisateur"),
                HistoryFilterTexts::UserDeleted};
    // Type and number stand in columns 1 and 2, where `DescribeChoice` reads them.
    case 2:
        return {QStringLiteral("Identifiants"),
                QStringLiteral(" Sélection des identifiants "),
                {QStringLiteral("Tous les identifiants"),
                 QStringLiteral("Choisir l'identifiant dans la liste"),
                 QStringLiteral("Saisir le numéro d'un identifiant")},
                {QStringLiteral("Numéro"), QStringLiteral("Type"), QStringLiteral("N° Identifiant"),
                 QStringLiteral("Statut"), QStringLiteral("Utilisateur"),
                 QStringLiteral("Date de création")},
                QStringLiteral("Saisir le numéro de l'identifiant"),
                HistoryFilterTexts::IdentifierDeleted};
    default:
        return {QStringLiteral("Points d'accès"),
                QStringLiteral(" Sélection des points d'accès "),
                {QStringLiteral("Tous les points d'accès"),
                 QStringLiteral("Choisir un point d'accès dans la liste"),
                 QStringLiteral("Saisir le lecteur du point d'accès")},
                {QStringLiteral("Numéro"), QStringLiteral("Lecteurs points accès")},
                QStringLiteral("Saisir le lecteur du point d'accès"),
                HistoryFilterTexts::AccessPointDeleted};
    }
}

} // namespace

HistoryFilterChoicePage::HistoryFilterChoicePage(int kind, QWidget* parent)
    : QWidget(parent), kind_(kind) {
    const PageTexts texts = TextsOf(kind);
    auto* layout = new QVBoxLayout(this);
    Title = new QLabel(texts.title, this);
    layout->addWidget(Title);
    RadioGroup = new QGroupBox(texts.group, this);
    auto* radios = new QVBoxLayout(RadioGroup);
    group_ = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        Choices[i] = new QRadioButton(texts.choices[i], RadioGroup);
        // The button's id is the choice number itself, so `Choice` needs no translation.
        group_->addButton(Choices[i], i);
        radios->addWidget(Choices[i]);
    }
    // Checked before the user can act. The group is exclusive by default, so from here on one
    // button stays checked.
    Choices[0]->setChecked(true);
    layout->addWidget(RadioGroup);
    Grid = new QTableWidget(this);
    HistoryFilterGrid::Setup(Grid, texts.headers);
    layout->addWidget(Grid, 1);
    EditLabel = new QLabel(texts.editLabel, this);
    Edit = new QLineEdit(this);
    // The column keeps 64 characters: a longer text would make the store fail at the end.
    Edit->setMaxLength(THistoryFilter::MaxTextLength);
    EditLabel->setBuddy(Edit);
    layout->addWidget(EditLabel);
    layout->addWidget(Edit);
    // `idClicked` comes from the user's clicks and not from `setChecked`, which is why `SetChoice`
    // applies the show rule itself.
    connect(group_, &QButtonGroup::idClicked, this, [this] { RadioGroupClick(); });
    // Brings the page to its starting look: choice 0 hides the grid, the label and the edit.
    RadioGroupClick();
}

// The group answers -1 when no button is checked, which counts here as "all".
int HistoryFilterChoicePage::Choice() const {
    return group_->checkedId() < 0 ? 0 : group_->checkedId();
}

// A number outside 0 to 2 leaves the current choice as it is, and the show rule is simply applied
// again.
void HistoryFilterChoicePage::SetChoice(int choice) {
    if (choice >= 0 && choice < 3)
        Choices[choice]->setChecked(true);
    RadioGroupClick();
}

// Hiding clears nothing: the selected row and the typed text are still there when the operator
// comes back to their choice.
void HistoryFilterChoicePage::RadioGroupClick() {
    Grid->setVisible(Choice() == 1);
    EditLabel->setVisible(Choice() == 2);
    Edit->setVisible(Choice() == 2);
}

// Appends without emptying the grid first. The cells follow the kind 0 headers: number, staff
// code, name, creation date.
void HistoryFilterChoicePage::ShowUsers(const std::vector<HistoryFilterLists::User>& rows) {
    for (const auto& u : rows)
        HistoryFilterGrid::AppendRow(Grid, {QString::number(u.number), u.staffCode, u.name,
                                            HistoryFilterTexts::DateCell(u.created)});
    HistoryFilterGrid::SelectFirstRow(Grid);
}

void HistoryFilterChoicePage::ShowIdentifiers(
    const std::vector<HistoryFilterLists::Identifier>& rows) {
    // Type and status are turned into display texts here, so reading those cells back gives the
    // text and not the stored code. The number in column 0 is the value that identifies the row.
    for (const auto& b : rows)
        HistoryFilterGrid::AppendRow(Grid, {QString::number(b.id),
                                            HistoryFilterTexts::IdentifierType(b.type), b.number,
                                            HistoryFilterTexts::IdentifierStatus(b.status), b.owner,
                                            HistoryFilterTexts::DateCell(b.created)});
    HistoryFilterGrid::SelectFirstRow(Grid);
}

void HistoryFilterChoicePage::ShowAccessPoints(
    const std::vector<HistoryFilterLists::AccessPoint>& rows) {
    for (const auto& r : rows)
        HistoryFilterGrid::AppendRow(Grid, {QString::number(r.number), r.label});
    HistoryFilterGrid::SelectFirstRow(Grid);
}

// Column 0 holds the number in all three lists, so the wizard can read it without knowing the
// kind.
QString HistoryFilterChoicePage::SelectedNumberCell() const {
    return HistoryFilterGrid::SelectedCell(Grid, 0);
}

QString HistoryFilterChoicePage::DescribeChoice() const {
    switch (Choice()) {
    case 1:
        if (kind_ == 0) {
            // A user without a name is described by the staff code in column 1, so the summary
            // line does not end up blank for them.
            const QString name = HistoryFilterGrid::SelectedCell(Grid, 2);
            return name.isEmpty() ? HistoryFilterGrid::SelectedCell(Grid, 1) : name;
        }
        // Joins type and number with a space, since the type alone would not tell two identifiers
        // apart.
        if (kind_ == 2)
            return HistoryFilterGrid::SelectedCell(Grid, 1) + QLatin1Char(' ') +
                   HistoryFilterGrid::SelectedCell(Grid, 2);
        return HistoryFilterGrid::SelectedCell(Grid, 1);
    case 2:
        return Edit->text();
    default:
        return QString();
    }
}

int HistoryFilterChoicePage::DeletedText() const {
    return TextsOf(kind_).deletedText;
}

} // namespace tess
