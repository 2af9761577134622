/*
 * Lists the users, optionally by exact last name, and sends status and antipassback zone commands
 * for the selected one. Opening the window or reloading the list reads the database only;
 * controllers are reached when a command is sent. BuildCommand picks the frame from the checked
 * radio button and sets localising_, which CommandTarget uses to choose the destination and
 * OnDispatchDone to choose how to read the answer. A localisation reads one controller's reply and
 * may correct the stored status; the other commands go to every target. Each dispatch ends with
 * the commanded number reset and the window usable again, whatever the answer.
 */
#include "workstation/commands/TForm_Cde_Util.h"

#include "common/commands/TCommandFrame.h"
#include "common/commands/TCommandTargets.h"
#include "common/platform/MessageSink.h"
#include "workstation/commands/TFrameExploitation.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

// ListBoxCdeUtil.
enum Text {
    // The order is that of the text list given to the base constructor; a text inserted there
    // needs its name at the same position here.
    txtExecuted,
    txtStatusError,
    txtNotAcknowledged,
    txtUsersError,
    txtZonesError,
    txtUserZoneError
};

// Journal actions, before the language offset. Tracking is journalled as a ban and visitor as a
// reinstatement, as the journal's readers know them.
constexpr int kActionForbid = 118;
constexpr int kActionReinstate = 89;
constexpr int kActionLocalise = 119;
constexpr int kActionResetZone = 120;

constexpr int kRowHeight = 32;

} // namespace

TForm_Cde_Util::TForm_Cde_Util(QWidget* owner, Session* session, const CommandContext& context)
    : CommandWindowBase(
          owner, session, context, QStringLiteral("Form_Cde_Util"),
          {QString::fromUtf8("N°"), QString::fromUtf8("Libellé"), QStringLiteral("Statut"),
           QStringLiteral("Localisation")},
          {QStringLiteral("Cde_Util_Interdit"), QStringLiteral("Cde_Util_Autorise"),
           QStringLiteral("Cde_Util_Tracking"), QStringLiteral("Cde_Util_Accompagne"),
           QStringLiteral("Cde_Util_Visiteur")},
          {QString::fromUtf8("commande exécutée"), QStringLiteral("BD erreur utilisateur"),
           QStringLiteral("Erreur acquit commande"), QStringLiteral("BD erreur utilisateurs"),
           QStringLiteral("BD erreur zones APB"),
           QStringLiteral("BD erreur zones APB utilisateurs")}) {
    setWindowTitle(QStringLiteral("Commandes utilisateur"));
    setProperty("HelpContext", HelpContext);
    resize(597, 564);
    Grid->setObjectName(QStringLiteral("StringGrid_Util"));
    Grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    const int widths[] = {40, 144, 36, 120};
    // One width for each of the four titles given to the base constructor: a new column needs its
    // entry in the table and a new bound here.
    for (int column = 0; column < 4; ++column)
        Grid->setColumnWidth(column, widths[column]);
    DrawPicturesAtCorner();

    GroupBox_Modif_Liste = new QGroupBox(QStringLiteral("Modification de la liste"), this);
    GroupBox_Modif_Liste->setObjectName(QStringLiteral("GroupBox_Modif_Liste"));
    auto* list = new QGridLayout(GroupBox_Modif_Liste);
    RadioSortByUser =
        new QRadioButton(QStringLiteral("Trier par utilisateur"), GroupBox_Modif_Liste);
    RadioSortByNumber =
        new QRadioButton(QString::fromUtf8("Trier par numéro"), GroupBox_Modif_Liste);
    // Decides the order of the first load, which happens in this constructor.
    RadioSortByUser->setChecked(true);
    Edit_Recherche_Nom = new QLineEdit(GroupBox_Modif_Liste);
    Edit_Recherche_Nom->setObjectName(QStringLiteral("Edit_Recherche_Nom"));
    Button_Lancer_Requete =
        new QPushButton(QString::fromUtf8("Lancer la requête"), GroupBox_Modif_Liste);
    Button_Lancer_Requete->setObjectName(QStringLiteral("Button_Lancer_Requete"));
    connect(Button_Lancer_Requete, &QPushButton::clicked, this,
            &TForm_Cde_Util::Button_Lancer_RequeteClick);
    list->addWidget(RadioSortByUser, 0, 0, 1, 2);
    list->addWidget(RadioSortByNumber, 1, 0, 1, 2);
    list->addWidget(
        new QLabel(QStringLiteral("Rechercher avec le nom saisi"), GroupBox_Modif_Liste), 2, 0, 1,
        2);
    list->addWidget(Edit_Recherche_Nom, 3, 0);
    list->addWidget(Button_Lancer_Requete, 3, 1);
    list->setColumnStretch(0, 1);

    SelectedLabel->setObjectName(QStringLiteral("Label_Cde_Zone_Util"));
    SelectedLabel->setText(QString::fromUtf8("Utilisateur sélectionné"));
    RadioForbidden = new QRadioButton(QStringLiteral("Interdit"), GroupBox_Commande);
    RadioAuthorised = new QRadioButton(QString::fromUtf8("Autorisé"), GroupBox_Commande);
    RadioTracking = new QRadioButton(QStringLiteral("Tracking"), GroupBox_Commande);
    RadioVisitor = new QRadioButton(QStringLiteral("Visiteur"), GroupBox_Commande);
    RadioAccompanied = new QRadioButton(QString::fromUtf8("Accompagné"), GroupBox_Commande);
    // Kept out of sight with its combo box: ChosenStatus has no case for this button, so the
    // operator must not be able to check it.
    RadioAccompanied->hide();
    auto* cbAccompagne = new QComboBox(GroupBox_Commande);
    cbAccompagne->setObjectName(QStringLiteral("cbAccompagne"));
    cbAccompagne->hide();
    RadioLocalisation = new QRadioButton(QStringLiteral("Localisation"), GroupBox_Commande);
    RadioReset = new QRadioButton(QString::fromUtf8("Remise à zéro"), GroupBox_Commande);
    // The default choice is the command that asks for information and does not start by changing
    // the user.
    RadioLocalisation->setChecked(true);
    QGridLayout* layout = CommandLayout();
    layout->addWidget(SelectedLabel, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Statut"), GroupBox_Commande), 1, 0);
    layout->addWidget(RadioForbidden, 2, 0);
    layout->addWidget(RadioAuthorised, 3, 0);
    layout->addWidget(RadioTracking, 4, 0);
    layout->addWidget(RadioVisitor, 5, 0);
    layout->addWidget(new QLabel(QStringLiteral("Zone antipassback"), GroupBox_Commande), 1, 1);
    layout->addWidget(RadioLocalisation, 2, 1);
    layout->addWidget(RadioReset, 3, 1);
    layout->addWidget(Button_Valide_Commande, 6, 0, 1, 2, Qt::AlignRight);
    PlaceBesideGrid();
    FillLegend({{QString::fromUtf8("Signalisation statut"),
                 {{picForbidden, QStringLiteral("Interdit")},
                  {picAuthorised, QString::fromUtf8("Autorisé")},
                  {picTracking, QStringLiteral("Tracking")},
                  {picAccompanied, QString::fromUtf8("Accompagné")},
                  {picVisitor, QStringLiteral("Visiteur")}}}},
               Qt::Horizontal);

    // Creation: no query is sent; a localisation goes to the first target.
    SelectedLabel->clear();
    setCommanded(-1);
    FrameExploitation->LoadTargets();
    // Remembered for the localisation: CommandTarget sends to this controller and ShowLocalisation
    // reads the answer from its slot. It follows LoadTargets, which has to know the targets first.
    setQueried(FrameExploitation->FirstTarget());
    // Needs the search field and sort buttons created above, since Rows reads them. SelectCell
    // comes after it because it reads the number and label of a loaded row.
    LoadRows();
    LoadZoneLabels();
    SelectCell(CurrentRow());
}

// The list of users fills the window's height on the left, as wide as its columns; the list's
// and the command's boxes stand on its right, the legend runs under both. Stacked under the
// list, the boxes and the legend would leave it one or two rows of the window's designed height.
void TForm_Cde_Util::PlaceBesideGrid() {
    QVBoxLayout* main = MainLayout();
    // Taking a widget out of a layout does not delete it; the grid and command box remain children
    // of the window and are placed again below.
    main->removeWidget(Grid);
    main->removeWidget(GroupBox_Commande);
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(GroupBox_Modif_Liste);
    boxes->addWidget(GroupBox_Commande);
    boxes->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(Grid, 1);
    row->addLayout(boxes);
    // Placed relative to FrameExploitation, not at a fixed position, so the list stays right after
    // it whatever stands above. The stretch of 1 gives this row the spare height.
    main->insertLayout(main->indexOf(FrameExploitation) + 1, row, 1);
}

void TForm_Cde_Util::showEvent(QShowEvent* event) {
    CommandWindowBase::showEvent(event);
    // Every column whole, without a horizontal scroll bar, once the titles are in the
    // program's language and the columns widened to them.
    int width = 2 * Grid->frameWidth() + Grid->verticalScrollBar()->sizeHint().width();
    // Adds the visible columns to the frame and scroll bar widths. The four widths set in the
    // constructor, for instance, contribute 40 + 144 + 36 + 120 = 340 when none is hidden or
    // widened.
    for (int column = 0; column < Grid->columnCount(); ++column)
        if (!Grid->isColumnHidden(column))
            width += Grid->columnWidth(column);
    Grid->setMinimumWidth(width);
}

// Works from its parameters alone and touches no widget, so the statement can be built for any
// search, order and filter. The text and the bound values are put together side by side and must
// stay in the same order.
CommandWindowBase::RowQuery TForm_Cde_Util::UserRows(const QString& lastName, bool byNumber,
                                                     bool filtered, qint32 sectorMask) {
    RowQuery rows;
    rows.sql = QStringLiteral("select T_UTILISATEURS_UTI.numero, T_UTILISATEURS_UTI.UTI_LIBELLE, "
                              "T_UTILISATEURS_UTI.UTI_STATUT, T_INFOS_UTILISATEURS_IFU.IFU_NOM, "
                              "T_INFOS_UTILISATEURS_IFU.IFU_PRENOM from T_UTILISATEURS_UTI join "
                              "T_INFOS_UTILISATEURS_IFU on (T_UTILISATEURS_UTI.NUMERO = "
                              "T_INFOS_UTILISATEURS_IFU.UTI_ID)");
    // Each condition is added in the same block as its value, so that placeholders and values
    // match by position. A name with the sector filter gives three conditions, bound to the name,
    // the mask and the mask again.
    QStringList conditions;
    // The searched name is a value, never part of the statement: an exact match, quotes and all.
    if (!lastName.isEmpty()) {
        conditions << QStringLiteral("IFU_NOM = ?");
        rows.values << lastName;
    }
    // The operator's sector limit applies on top of the name search, so searching by name cannot
    // bring up a user outside it.
    if (filtered) {
        conditions << QStringLiteral("(%1)").arg(
                          SiteOperationSupport::MeetsCondition(QStringLiteral("UTI_SOCIETE")))
                   << QStringLiteral("(%1)").arg(
                          SiteOperationSupport::InsideCondition(QStringLiteral("UTI_SOCIETE")));
        rows.values << SiteOperationSupport::MaskValue(sectorMask)
                    << SiteOperationSupport::MaskValue(sectorMask);
    }
    // With neither a name nor a filter there is no WHERE at all; an empty one would make the
    // statement invalid.
    if (!conditions.isEmpty())
        rows.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Equal names keep one order from one load to the next.
    rows.sql += byNumber ? QStringLiteral(" ORDER BY NUMERO ASC")
                         : QStringLiteral(" ORDER BY IFU_NOM ASC, NUMERO ASC");
    // LoadRows reads the result by position and does not use these names; they complete the
    // RowQuery for code that goes by column name.
    rows.numberColumn = QStringLiteral("NUMERO");
    rows.labelColumn = QStringLiteral("UTI_LIBELLE");
    return rows;
}

// Reads the search field and sort button at the moment of the call, so each reload follows what
// the window shows.
CommandWindowBase::RowQuery TForm_Cde_Util::Rows() const {
    return UserRows(Edit_Recherche_Nom->text(), RadioSortByNumber->isChecked(), IsSectorFiltered(),
                    SectorMask());
}

// Every listed user is shown, whatever the status; the cell states are made from the rows
// loaded, so that they always cover them.
void TForm_Cde_Util::LoadRows() {
    struct User {
        QString number;
        QString label;
        QVariant status;
    };
    // The users are gathered before the grid is touched, because the number of rows is known only
    // at the end of the read.
    QList<User> users;
    const RowQuery query = Rows();
    QSqlDatabase db = Database();
    QSqlQuery read(db);
    const int code =
        SiteOperationSupport::Select(read, query.sql, query.values, [&](const QSqlQuery& row) {
            // The positions follow the select list: 0 number, 1 label, 2 status, 3 last name, 4
            // first name. Reordering the statement means changing them here. A user with no last
            // name is shown under UTI_LIBELLE; otherwise the label is last name, space, first
            // name.
            const QString lastName = row.value(3).toString();
            users.append({row.value(0).toString(),
                          lastName.isEmpty()
                              ? row.value(1).toString()
                              : lastName + QLatin1Char(' ') + row.value(4).toString(),
                          row.value(2)});
            return true;
        });
    Grid->clearContents();
    // An empty result still leaves one blank row, which SelectCell recognises by its missing
    // number.
    Grid->setRowCount(qMax(1, int(users.size())));
    // Has to come after the row count is set and before the first picture, as the states are sized
    // on the grid and start afresh.
    ResetStates();
    for (int row = 0; row < users.size(); ++row) {
        SetCell(row, colNumber, users.at(row).number);
        SetCell(row, colLabel, users.at(row).label);
        // A null status gets no picture. Converted directly it would become 0, which is the
        // forbidden status.
        if (!users.at(row).status.isNull())
            ShowStatusPicture(row, users.at(row).status.toInt());
    }
    Redraw();
    // Reported after the grid is filled, so any users read before the failure are still displayed.
    if (!SiteOperationSupport::IsSuccess(code))
        Messages().Error(Text(txtUsersError));
}

void TForm_Cde_Util::Button_Lancer_RequeteClick() {
    LoadRows();
    // The current row may now hold another user, or none, so the selected name and the send button
    // are worked out again.
    SelectCell(CurrentRow());
}

// The labels of every zone, by number.
void TForm_Cde_Util::LoadZoneLabels() {
    // Emptied first, so that a label from an earlier load cannot outlive its zone.
    zoneLabels_.clear();
    QSqlDatabase db = Database();
    QSqlQuery read(db);
    const int code = SiteOperationSupport::Select(
        read, QStringLiteral("SELECT APB_ID, APB_LIBELLE FROM T_ANTIPASSBACK_APB"), {},
        [&](const QSqlQuery& row) {
            zoneLabels_.insert(row.value(0).toInt(), row.value(1).toString());
            return true;
        });
    if (!SiteOperationSupport::IsSuccess(code))
        Messages().Error(Text(txtZonesError));
}

// Gives the status number that goes into the frame and the database; 3 is not produced. The result
// -1 means that a zone command is checked, and ApplyCommand relies on it to leave the stored
// status alone.
int TForm_Cde_Util::ChosenStatus() const {
    if (RadioForbidden->isChecked())
        return 0;
    if (RadioAuthorised->isChecked())
        return 1;
    if (RadioTracking->isChecked())
        return 2;
    if (RadioVisitor->isChecked())
        return 4;
    return -1;
}

int TForm_Cde_Util::BuildCommand(QByteArray& frame, int number) {
    // Cleared on every build, so that a flag from an earlier localisation cannot send this command
    // to a single controller. CommandTarget depends on it and therefore must be called after this
    // method.
    localising_ = false;
    int action = kActionReinstate;
    if (RadioLocalisation->isChecked()) {
        frame = TCommandFrame::UserLocalisationQuery(number);
        action = kActionLocalise;
        localising_ = true;
    } else if (RadioReset->isChecked()) {
        // The user leaves the zones now, whatever the controllers answer.
        ResetUserZone();
        frame = TCommandFrame::UserApbResetCommand(number);
        action = kActionResetZone;
    } else {
        const int status = ChosenStatus();
        frame = TCommandFrame::UserStatusCommand(status, number);
        // Status 0 and 2 are journalled as 118, status 1 and 4 as 89: a visitor, status 4, thus
        // gives 89 before the language offset.
        action = status == 0 || status == 2 ? kActionForbid : kActionReinstate;
    }
    return action + Context().LanguageOffset();
}

// The localisation asks the queried controller (every target when there is none); every other
// command goes to every target.
int TForm_Cde_Util::CommandTarget(int) const {
    return localising_ ? QueriedController() : TCommandTargets::AllTargets;
}

// Clears zone, date and module identifier in one statement, so that the row cannot keep part of an
// old passage. The user comes from the current row, as this runs while the command is still being
// built.
bool TForm_Cde_Util::ResetUserZone() {
    return RunStatement(SiteOperationSupport::Lines(
                            {QStringLiteral("UPDATE T_UTILISATEURS_SUP"),
                             QStringLiteral(" SET APB_ID = null, APB_DATE = null, MOD_ID = null"),
                             QStringLiteral(" WHERE UTI_ID = ?")}),
                        {CellText(CurrentRow(), colNumber).toInt()}, Text(txtUserZoneError));
}

// Works on the commanded number, not the current row, so it must run before OnDispatchDone resets
// that number to -1.
bool TForm_Cde_Util::UpdateStatus(int status) {
    return RunStatement(SiteOperationSupport::Lines({QStringLiteral("UPDATE T_UTILISATEURS_UTI"),
                                                     QStringLiteral(" SET UTI_STATUT = ?"),
                                                     QStringLiteral(" WHERE NUMERO = ?")}),
                        {status, CommandedNumber()}, Text(txtStatusError));
}

void TForm_Cde_Util::ShowStatusPicture(int row, int status) {
    // The status number is used directly as the picture number, so the pictures must keep the
    // order of the statuses. The cast keeps 8 bits only: 256 would come out as 0.
    SetPicture(row, colStatus, quint8(status));
}

void TForm_Cde_Util::ApplyCommand(int row) {
    // Runs the same lookup as BuildCommand, so the picture and the stored status match what the
    // frame carried as long as the choice has not changed. A localisation matches neither branch,
    // being handled by ShowLocalisation.
    const int status = ChosenStatus();
    if (status >= 0) {
        ShowStatusPicture(row, status);
        UpdateStatus(status);
    } else if (RadioReset->isChecked()) {
        SetPicture(row, colZone, CommandCellStates::NoState);
    }
}

void TForm_Cde_Util::ShowLocalisation() {
    const int controller = QueriedController();
    // With no controller queried there is no single slot to read, so the row stays as it is. The
    // next two tests do the same for a slot that holds no query answer or no readable
    // localisation.
    if (controller < 1 || controller > MaxControllers)
        return;
    const TCommandAnswer answer(FrameExploitation->Slot(controller));
    if (!answer.IsQueryAnswer())
        return;
    const std::optional<TCommandAnswer::TUserLocalisation> where = answer.UserLocalisation();
    if (!where)
        return;
    const int row = CurrentRow();
    // The controller's status prevails over the listed one, and the database is written only when
    // they differ. If the row shows 1 and the answer says 0, the picture and UTI_STATUT both
    // become 0; if both say 1, no statement runs.
    if (where->status != States().At(row, colStatus)) {
        ShowStatusPicture(row, where->status);
        UpdateStatus(where->status);
    }
    SetCell(row, colZone, ZoneLabel(where->zone));
    Redraw();
    FrameExploitation->ShowStatus(ExecutedText(), TStatusColour::WindowText);
}

void TForm_Cde_Util::OnDispatchDone() {
    // The flag says which kind of answer has arrived, so it is tested here and cleared only
    // afterwards.
    if (localising_)
        ShowLocalisation();
    else
        ShowCommandResult();
    localising_ = false;
    // Comes after the answer is handled, because UpdateStatus still needs the commanded number on
    // both paths.
    setCommanded(-1);
    SetCommandsEnabled(true);
    // Last on purpose: it sets the send button from the current row, so enabling the commands in
    // general does not leave it enabled on an empty list.
    SelectCell(CurrentRow());
}

void TForm_Cde_Util::SetCommandsEnabled(bool enabled) {
    CommandWindowBase::SetCommandsEnabled(enabled);
    // The list cannot be searched or sorted while commands are disabled. Answers are shown on the
    // current row, and a reload in the meantime could put another user there.
    GroupBox_Modif_Liste->setEnabled(enabled);
}

// Any listed user may be commanded: the window never marks one unknown. The empty row of an
// empty list has no user to command.
void TForm_Cde_Util::SelectCell(int row) {
    bool listed = false;
    // Only the conversion flag matters: an empty cell fails and counts as not listed, while a user
    // numbered 0 is accepted. A negative row skips the test and leaves the flag false.
    if (row >= 0)
        CellText(row, colNumber).toInt(&listed);
    SelectedLabel->setText(listed ? CellText(row, colLabel) : QString());
    Button_Valide_Commande->setEnabled(listed);
}

QString TForm_Cde_Util::ExecutedText() const {
    return Text(txtExecuted);
}

QString TForm_Cde_Util::NotAcknowledgedText() const {
    return Text(txtNotAcknowledged);
}

QString TForm_Cde_Util::DatabaseErrorText() const {
    return Text(txtUsersError);
}

} // namespace tess
