/*
 * Lets an operator search, print, export and purge the stored event history of the open site in
 * one modal dialog. The panel's widgets hold the criteria: BuildHistoryQuery turns them into a
 * statement, RunHistoryQuery keeps it in statement_ and hands it to the table model, which fills
 * the grid. Export takes its rows from the model, while printing runs the kept statement again.
 * The first show fills the sector and filter lists before it searches, because the criteria are
 * read from those widgets. Database failures in a search leave as exceptions; export and purge
 * report theirs through the message sink.
 */
#include "workstation/events/TfrmHistorique.h"

#include "common/DateFieldTyping.h"
#include "common/PictureHelpers.h"
#include "common/WindowTextTranslator.h"
#include "common/firebird/JoiningTransaction.h"
#include "common/platform/DataFolder.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"
#include "workstation/events/HistoryFilterStore.h"
#include "workstation/events/HistoryFindBar.h"
#include "workstation/events/HistoryReport.h"
#include "workstation/events/HistoryRows.h"
#include "workstation/events/HistoryTableModel.h"
#include "workstation/events/TAssistantFiltreHisto.h"
#include "workstation/reports/ReportPreview.h"
#include "workstation/reports/ReportTexts.h"
#include "workstation/reports/SpreadsheetWriter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <vector>

namespace tess {

namespace {

// lstTextes 262 the purge question, 263 the purge failure, 264 the count, 274 the limit warning.
constexpr int kTextPurgeQuestion = 262;
constexpr int kTextPurgeFailed = 263;
constexpr int kTextPurged = 264;
constexpr int kTextLimitWarning = 274;
// lstInfos 72 "BD erreur filtres historique": the chosen saved filter cannot be read.
constexpr int kInfoFilterError = 72;
// An offset equal to this makes ShowReport pass true to ReportPreview; other offsets pass false.
constexpr qint32 kSpanishOffset = 1000;
// Pixels added to each column after it was fitted to its contents.
constexpr int kColumnPadding = 16;

// Restores the cursor whatever ends the search.
struct SearchCursor {
    // Qt keeps override cursors on a stack, so each construction must be matched by exactly one
    // restore. Where the guard sits inside a try block, it is gone before the catch part runs, and
    // an error box there shows with the normal cursor.
    SearchCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~SearchCursor() { QApplication::restoreOverrideCursor(); }
};

// A message table text with its "%d" replaced by `value`.
QString WithNumber(int text, qint64 value) {
    // Replaces each "%d" in the text; a text without one comes back unchanged.
    return MessageTable::Textes(text).replace(QStringLiteral("%d"), QString::number(value));
}

} // namespace

// Index 0 is the caption of an unrestricted search, index 1 that of a search with a filter or
// dates; UpdateCaption chooses between them.
const QStringList TfrmHistorique::Captions{
    QStringLiteral("Historique"), QString::fromUtf8("Historique (filtre évènement sélectionné).")};

// Builds the widgets and their connections; the lists are filled and the first search runs in
// showEvent. Of the operator's record only the number is kept.
TfrmHistorique::TfrmHistorique(QWidget* owner, const FicheOperateur& record,
                               HistoryWindowServices services)
    : QDialog(owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      operatorId_(record.Id), services_(std::move(services)) {
    setObjectName(QStringLiteral("frmHistorique"));
    setWindowTitle(Captions[0]);
    setProperty("HelpContext", HelpContext);
    setModal(true);
    resize(1000, 700);

    model_ = new HistoryTableModel(this);
    // A search read in the background and refused half-way keeps the rows read and says why.
    connect(model_, &HistoryTableModel::ReadFailed, this, [this](const QString& message) {
        if (services_.messages)
            services_.messages->Error(message);
    });
    DBAdvGrid1 = new QTableView(this);
    DBAdvGrid1->setObjectName(QStringLiteral("DBAdvGrid1"));
    DBAdvGrid1->setModel(model_);
    DBAdvGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBAdvGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBAdvGrid1->verticalHeader()->hide();
    SearchBar = new HistoryFindBar(DBAdvGrid1, model_, this);
    SearchBar->hide();

    // Both builders must run before the layout is filled: it takes the panel and the menu bar they
    // create.
    BuildPanel();
    BuildMenu();
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(ActionMainMenuBar1);
    layout->addWidget(Panel_Requetes);
    layout->addWidget(DBAdvGrid1, 1);
    layout->addWidget(SearchBar);

    const QString documents = UserDocumentsFolder();
    // The modal windows are reached through assignable callables, so another function can stand in
    // for a real dialog. An empty path means the operator cancelled, and Export then writes
    // nothing.
    ChooseExportFile = [this, documents](HistoryExports::Format format) {
        const std::unique_ptr<QFileDialog> dialog =
            ExportDialog(this, documents, format, services_.languageOffset);
        return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    };
    ExecWizard = [](TAssistantFiltreHisto& wizard) { return wizard.exec(); };
    ShowReport = [this](const ReportDocument& document) {
        ReportPreview preview(document, services_.languageOffset == kSpanishOffset, this);
        preview.exec();
    };
}

TfrmHistorique::~TfrmHistorique() = default;

// The caller owns the dialog even though it has a parent: deleting it through the pointer also
// takes it off the parent's list of children.
std::unique_ptr<QFileDialog> TfrmHistorique::ExportDialog(QWidget* parent, const QString& folder,
                                                          HistoryExports::Format format,
                                                          int languageOffset) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The folder alone: no file name is proposed.
    dialog->setDirectory(folder);
    dialog->setNameFilter(HistoryExports::DialogFilter(format, languageOffset));
    // Qt appends this extension when the typed name has none.
    dialog->setDefaultSuffix(HistoryExports::DefaultExtension(format));
    return dialog;
}

// Creates the criteria widgets in four columns: sectors, dates, filter choice, and limit with the
// search button. The panel ends up hidden until Action_SelectionExecute shows it.
void TfrmHistorique::BuildPanel() {
    Panel_Requetes = new QWidget(this);
    Panel_Requetes->setObjectName(QStringLiteral("Panel_Requetes"));
    auto* row = new QHBoxLayout(Panel_Requetes);

    GroupBoxSecteurs = new QGroupBox(QStringLiteral("Secteurs"), Panel_Requetes);
    auto* sectors = new QVBoxLayout(GroupBoxSecteurs);
    AreasCheckListBox = new QListWidget(GroupBoxSecteurs);
    AreasCheckListBox->setObjectName(QStringLiteral("AreasCheckListBox"));
    sectors->addWidget(AreasCheckListBox);
    row->addWidget(GroupBoxSecteurs);

    auto* dates = new QGridLayout;
    DateFilterCheckBox = new QCheckBox(QStringLiteral("Filtrer par dates"), Panel_Requetes);
    LabelDebut = new QLabel(QStringLiteral("Début de la recherche"), Panel_Requetes);
    LabelFin = new QLabel(QStringLiteral("Fin de la recherche"), Panel_Requetes);
    fromDateTimePicker = new QDateEdit(Panel_Requetes);
    toDateTimePicker = new QDateEdit(Panel_Requetes);
    // Midnight is set here and nowhere else: FormShow presets the other three pickers and leaves
    // this one alone.
    fromTimePicker = new QTimeEdit(QTime(0, 0), Panel_Requetes);
    toTimePicker = new QTimeEdit(Panel_Requetes);
    for (QDateEdit* picker : {fromDateTimePicker, toDateTimePicker}) {
        picker->setCalendarPopup(true);
        // Typed digits, with or without separators, go into the section at the cursor.
        DateFieldTyping::Install(picker, services_.messages);
    }
    for (QTimeEdit* picker : {fromTimePicker, toTimePicker})
        picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    LabelDebut->setText(QString::fromUtf8("Début de la recherche"));
    dates->addWidget(DateFilterCheckBox, 0, 0, 1, 3);
    dates->addWidget(LabelDebut, 1, 0);
    dates->addWidget(fromDateTimePicker, 1, 1);
    dates->addWidget(fromTimePicker, 1, 2);
    dates->addWidget(LabelFin, 2, 0);
    dates->addWidget(toDateTimePicker, 2, 1);
    dates->addWidget(toTimePicker, 2, 2);
    row->addLayout(dates);

    auto* filters = new QVBoxLayout;
    // The three radio buttons share one parent, which is enough for Qt to keep them mutually
    // exclusive without a button group.
    RadioButtonCategorie =
        new QRadioButton(QStringLiteral("Ne pas utiliser de filtre"), Panel_Requetes);
    RadioButtonCategorieEnreg =
        new QRadioButton(QString::fromUtf8("Choisir un filtre enregistré"), Panel_Requetes);
    RadioButtonCategorieCreer = new QRadioButton(
        QString::fromUtf8("Générer un filtre pour cette recherche"), Panel_Requetes);
    AdvDBLookupComboBox_Filtre = new QComboBox(Panel_Requetes);
    AdvDBLookupComboBox_Filtre->setObjectName(QStringLiteral("AdvDBLookupComboBox_Filtre"));
    // The names of the saved filters.
    WindowTextTranslator::KeepStoredTexts(AdvDBLookupComboBox_Filtre);
    RadioButtonCategorie->setChecked(true);
    AdvDBLookupComboBox_Filtre->hide();
    for (QRadioButton* radio :
         {RadioButtonCategorie, RadioButtonCategorieEnreg, RadioButtonCategorieCreer}) {
        filters->addWidget(radio);
        // The signal clicked comes from the user and not from setChecked, so code that changes the
        // choice itself, as LoadSavedFilterList does, has to call the handler too.
        connect(radio, &QRadioButton::clicked, this, [this] { RadioButtonCategorieEnregClick(); });
    }
    filters->addWidget(AdvDBLookupComboBox_Filtre);
    row->addLayout(filters);

    auto* limit = new QVBoxLayout;
    LimitResultsCheckBox =
        new QCheckBox(QString::fromUtf8("Limiter les résultats"), Panel_Requetes);
    LimitResultsCheckBox->setChecked(true);
    recordLimitSpin = new QSpinBox(Panel_Requetes);
    // The database refuses a negative " first ".
    recordLimitSpin->setRange(0, std::numeric_limits<int>::max());
    recordLimitSpin->setValue(DefaultLimit);
    refreshButton = new QPushButton(QStringLiteral("Lancer la recherche"), Panel_Requetes);
    limit->addWidget(LimitResultsCheckBox);
    limit->addWidget(recordLimitSpin);
    limit->addWidget(refreshButton);
    row->addLayout(limit);

    connect(DateFilterCheckBox, &QCheckBox::clicked, this, [this] { DateFilterCheckBoxClick(); });
    connect(LimitResultsCheckBox, &QCheckBox::clicked, this,
            [this] { LimitResultsCheckBoxClick(); });
    connect(refreshButton, &QPushButton::clicked, this, [this] { refreshButtonClick(); });
    Panel_Requetes->hide();
    // Comes last because it hides the date widgets and then, through UpdateCaption, reads the
    // filter radio button: all of them must exist by now.
    DateFilterCheckBoxClick();
}

void TfrmHistorique::BuildMenu() {
    ActionMainMenuBar1 = new QMenuBar(this);
    // The dialog is the parent of each action and deletes it; the menus only refer to them.
    const auto add = [this](const QString& text, auto handler) {
        auto* action = new QAction(text, this);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    Action_Selection = add(QString::fromUtf8("&Sélection"), [this] { Action_SelectionExecute(); });
    actionChercher = add(QStringLiteral("&Chercher"), [this] { actionChercherExecute(); });
    ActionFiltres = add(QStringLiteral("&Filtres"), [this] { ActionFiltresExecute(); });
    actionImprimer = add(QStringLiteral("&Imprimer"), [this] { actionImprimerExecute(); });
    acExportTXT = add(QStringLiteral("&Format TXT (CSV)"), [this] { acExportTXTExecute(); });
    acExportXLS = add(QStringLiteral("F&ormat XLS"), [this] { acExportXLSExecute(); });
    acExportXML = add(QStringLiteral("Fo&rmat XML"), [this] { acExportXMLExecute(); });
    ActionPurge =
        add(QString::fromUtf8("&Purger la base de données"), [this] { ActionPurgeExecute(); });
    Action_Connexion =
        add(QStringLiteral("C&onnexion centralisation"), [this] { Action_ConnexionExecute(); });
    Action_Rafraichir =
        add(QStringLiteral("&Rafraichir l'historique"), [this] { Action_RafraichirExecute(); });
    // The eight pictures of the image list, each 24 x 24; a picture the resources lack leaves
    // its actions without one.
    const struct {
        const char* name;
        QList<QAction*> actions;
    } pictures[] = {{"Preferences_16x16", {Action_Selection}},
                    {"Rechercher_16x16", {actionChercher}},
                    {"Exporter_16x16", {acExportTXT, acExportXLS, acExportXML}},
                    {"Supprimer_16x16", {ActionPurge}},
                    {"Connecter_16x16", {Action_Connexion}},
                    {"Raffraichir_16x16", {Action_Rafraichir}},
                    {"Imprimer_16x16", {actionImprimer}},
                    {"Statistiques_16x16", {ActionFiltres}}};
    // The loop at the end of this method takes the pictures off the bar's own items again, so
    // those that remain visible are the ones of the three export actions in the submenu.
    for (const auto& picture : pictures) {
        QList<QPixmap> images;
        if (AddResourceBitmapToImageList(QString::fromLatin1(picture.name), 24, 24, images))
            for (QAction* action : picture.actions)
                action->setIcon(QIcon(images.first()));
    }
    ActionMainMenuBar1->addAction(Action_Selection);
    ActionMainMenuBar1->addAction(actionChercher);
    ActionMainMenuBar1->addAction(ActionFiltres);
    ActionMainMenuBar1->addAction(actionImprimer);
    QMenu* exports = ActionMainMenuBar1->addMenu(QStringLiteral("E&xporter"));
    exports->addActions({acExportTXT, acExportXLS, acExportXML});
    ActionMainMenuBar1->addAction(ActionPurge);
    ActionMainMenuBar1->addAction(Action_Connexion);
    ActionMainMenuBar1->addAction(Action_Rafraichir);
    // A menu bar draws an item's picture in place of its caption: the items of the bar itself
    // show their captions ("&Purger la base de données" was a bare red picture).
    for (QAction* action : ActionMainMenuBar1->actions())
        if (!action->menu())
            action->setIcon(QIcon());
}

// Qt sends a show event each time the window appears again; shown_ limits the presets and the
// first search to the first one, so that hiding and showing keeps the operator's criteria.
void TfrmHistorique::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    // Set before FormShow, so a show event that arrives while it is still working cannot start it
    // a second time.
    shown_ = true;
    FormShow();
}

// Operator number 1 is the administrator. The answer decides whether the purge item is visible and
// is asked again when the purge runs.
bool TfrmHistorique::IsAdministrator() const {
    return operatorId_ == 1;
}

// Fetches the rest of the search first, since the store otherwise holds only the rows read so far,
// then returns copies in store order.
QList<QStringList> TfrmHistorique::Rows() const {
    model_->FetchAll();
    QList<QStringList> rows;
    rows.reserve(model_->Store().Size());
    for (qsizetype row = 0; row < model_->Store().Size(); ++row)
        rows.append(model_->Store().Row(row));
    return rows;
}

// -------------------------------------------------------------------------- show

void TfrmHistorique::FormShow() {
    // A date search covers today from midnight up to the moment the window opened.
    const QDateTime now = QDateTime::currentDateTime();
    fromDateTimePicker->setDate(now.date());
    toDateTimePicker->setDate(now.date());
    // Drops the milliseconds: 14:05:09.730 becomes 14:05:09, the precision the picker displays.
    toTimePicker->setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    LimitResultsCheckBox->setChecked(true);
    recordLimitSpin->setVisible(true);
    DateFilterCheckBox->setChecked(false);
    // The setChecked call above emits no clicked signal, so the handler is called here to hide the
    // date widgets and refresh the caption.
    DateFilterCheckBoxClick();
    ActionPurge->setVisible(IsAdministrator());
    // Must precede the search: the sector mask is collected from the ticked items, and an unfilled
    // list would give mask 0.
    LoadSectorChecklist();
    LoadSavedFilterList();
    RunHistoryQuery();
}

// Offers the sectors of the operator, all ticked at first. Bit n of the operator's mask stands for
// the SECTEURS row with ID n + 1: mask 5 has bits 0 and 2 set and lists the sectors 1 and 3. A
// sector without a row, or with a null label, gets no item and so never enters the search mask.
void TfrmHistorique::LoadSectorChecklist() {
    AreasCheckListBox->clear();
    // Without the operatorSectors service the mask is 0 and the list stays empty.
    const qint32 mask = services_.operatorSectors ? services_.operatorSectors(operatorId_) : 0;
    QSqlDatabase db = services_.site();
    for (int bit = 0; bit < 32; ++bit) {
        // Tested as unsigned because bit 31 is the sign bit of the mask: a mask of -1 means all 32
        // sectors.
        if (!(quint32(mask) & (quint32(1) << bit)))
            continue;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("Select ID,LIBELLE from SECTEURS where ID=?")))
            throw TessalineError(query.lastError().text());
        query.addBindValue(bit + 1);
        if (!query.exec())
            throw TessalineError(query.lastError().text());
        const bool found = query.next();
        // A false next() means either no row or a failed fetch; only the error tells them apart. A
        // missing sector is skipped, a failed read ends the loading.
        if (!found && query.lastError().isValid())
            throw TessalineError(query.lastError().text());
        if (found && !query.value(1).isNull()) {
            // Giving the list as parent both adds the item and makes the list its owner.
            auto* item = new QListWidgetItem(query.value(1).toString(), AreasCheckListBox);
            // The bit number, not the sector's ID, is stored: CheckedSectorMask shifts by it
            // directly.
            item->setData(Qt::UserRole, bit);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Qt draws a check box only for an item that has a check state, so the flag alone
            // would not show one.
            item->setCheckState(Qt::Checked);
        }
    }
}

// Fills the combo box again from the store. It runs at the first show, after the filter wizard of
// the menu, and when a chosen filter turns out to be gone, so it must cope with a choice that no
// longer exists.
void TfrmHistorique::LoadSavedFilterList() {
    AdvDBLookupComboBox_Filtre->clear();
    std::vector<HistoryFilterStore::Entry> entries;
    QString error;
    if (!HistoryFilterStore(services_.site).List(entries, error))
        throw TessalineError(error);
    // Listed by name; the first filter by number is the one chosen.
    std::vector<HistoryFilterStore::Entry> byName = entries;
    // Sorts a copy, because the store's own order is still needed below to pick the first entry.
    // Filters with equal names keep that order.
    std::stable_sort(byName.begin(), byName.end(),
                     [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const HistoryFilterStore::Entry& entry : byName)
        AdvDBLookupComboBox_Filtre->addItem(entry.name, entry.id);
    // With the entries 1 "Zone" and 2 "Alarmes", the box lists "Alarmes" then "Zone", and findData
    // selects index 1, the place of filter 1.
    if (!entries.empty())
        AdvDBLookupComboBox_Filtre->setCurrentIndex(
            AdvDBLookupComboBox_Filtre->findData(entries.front().id));
    // With no saved filter, or a chosen one with an empty name, the option cannot be picked.
    RadioButtonCategorieEnreg->setEnabled(!AdvDBLookupComboBox_Filtre->currentText().isEmpty());
    // A changed list never leaves a stale choice selected.
    if (RadioButtonCategorieEnreg->isChecked()) {
        RadioButtonCategorie->setChecked(true);
        RadioButtonCategorieEnregClick();
    }
}

// Reads the chosen filter into filter_. True tells the caller to go on with the search, which
// includes the case of nothing being chosen, where filter_ stays as it is. False means the filter
// no longer exists: the operator is told, if there is a message sink, and the list is read again.
// A failing database throws.
bool TfrmHistorique::LoadSavedFilter() {
    const QVariant id = AdvDBLookupComboBox_Filtre->currentData();
    if (!id.isValid())
        return true;
    bool found = false;
    THistoryFilter filter;
    QString name;
    QString error;
    if (!HistoryFilterStore(services_.site).Load(id.toInt(), found, filter, name, error))
        throw TessalineError(error);
    if (!found) {
        // A search now would use the filter held before (every criterion off at first) under
        // the caption of a chosen filter, and show rows the chosen one leaves out.
        if (services_.messages)
            services_.messages->Error(MessageTable::Infos(kInfoFilterError));
        LoadSavedFilterList();
        return false;
    }
    // Assigned only after a successful read, so the earlier exits leave the previous filter whole.
    filter_ = filter;
    return true;
}

// -------------------------------------------------------------------------- panel rules

void TfrmHistorique::RadioButtonCategorieEnregClick() {
    AdvDBLookupComboBox_Filtre->setVisible(RadioButtonCategorieEnreg->isChecked());
    UpdateCaption();
}

void TfrmHistorique::UpdateCaption() {
    // Either a filter mode or the date box is enough for the filtered caption: no filter but dates
    // ticked still gives index 1.
    const bool plain = RadioButtonCategorie->isChecked() && !DateFilterCheckBox->isChecked();
    // Changed while the window shows: in the process language here.
    setWindowTitle(TextTranslation::Localised(Captions[plain ? 0 : 1]));
}

void TfrmHistorique::DateFilterCheckBoxClick() {
    const bool on = DateFilterCheckBox->isChecked();
    for (QWidget* widget :
         std::initializer_list<QWidget*>{LabelDebut, LabelFin, fromDateTimePicker, toDateTimePicker,
                                         fromTimePicker, toTimePicker})
        widget->setVisible(on);
    UpdateCaption();
}

// Asks for confirmation only when the limit is being taken off. Any answer but Yes ticks the box
// again; without a message sink the change is accepted unasked.
void TfrmHistorique::LimitResultsCheckBoxClick() {
    if (!LimitResultsCheckBox->isChecked() && services_.messages &&
        services_.messages->Question(MessageTable::Textes(kTextLimitWarning),
                                     MessageButtons::YesNo) != MessageAnswer::Yes)
        LimitResultsCheckBox->setChecked(true);
    // Reads the box after the question, so a refused change leaves the number visible.
    recordLimitSpin->setVisible(LimitResultsCheckBox->isChecked());
}

// -------------------------------------------------------------------------- search

qint32 TfrmHistorique::CheckedSectorMask() const {
    quint32 mask = 0;
    for (int i = 0; i < AreasCheckListBox->count(); ++i) {
        const QListWidgetItem* item = AreasCheckListBox->item(i);
        if (item->checkState() == Qt::Checked)
            mask |= quint32(1) << item->data(Qt::UserRole).toInt();
    }
    return qint32(mask);
}

// Takes a snapshot of the panel at the moment of the call. The limit, the dates and filter_ are
// filled in even when they are switched off; limited, byDates and useFilter carry the switches.
HistoryQuery::Statement TfrmHistorique::BuildHistoryQuery() const {
    HistorySearch search;
    search.limited = LimitResultsCheckBox->isChecked();
    search.limit = recordLimitSpin->value();
    search.sectorMask = CheckedSectorMask();
    search.byDates = DateFilterCheckBox->isChecked();
    search.from = QDateTime(fromDateTimePicker->date(), fromTimePicker->time());
    search.to = QDateTime(toDateTimePicker->date(), toTimePicker->time());
    search.useFilter =
        RadioButtonCategorieEnreg->isChecked() || RadioButtonCategorieCreer->isChecked();
    search.filter = filter_;
    return HistoryQuery::BuildHistoryQuery(search, services_.identifierNumber);
}

// Replaces the grid's rows with those of a new search. Painting is suspended from the start until
// the columns have their widths, so it has to be enabled again on both ways out.
void TfrmHistorique::RunHistoryQuery() {
    // Counted before the work, so a search that fails counts too.
    ++searches_;
    DBAdvGrid1->setUpdatesEnabled(false);
    try {
        SearchCursor cursor;
        // Kept after the search: printing runs it again, and Export reads its limit for the
        // closing message.
        statement_ = BuildHistoryQuery();
        model_->Clear();
        QSqlDatabase db = services_.site();
        // The first rows show at once; the rest follows between the window's events.
        model_->Search(db, statement_);
    } catch (...) {
        // The grid shows no rows and paints again; the error goes on to the handler.
        DBAdvGrid1->setUpdatesEnabled(true);
        throw;
    }
    // The widths are fitted once, to the rows present now; this method does not adjust them for
    // rows read later.
    DBAdvGrid1->resizeColumnsToContents();
    for (int column = 0; column < HistoryRows::ColumnCount; ++column)
        DBAdvGrid1->setColumnWidth(column, DBAdvGrid1->columnWidth(column) + kColumnPadding);
    SearchBar->hide();
    DBAdvGrid1->setUpdatesEnabled(true);
}

// The search button first obtains the filter its mode needs. A saved filter that is gone or a
// cancelled wizard ends here, leaving the rows and filter_ untouched.
void TfrmHistorique::refreshButtonClick() {
    if (RadioButtonCategorieEnreg->isChecked()) {
        if (LoadSavedFilter())
            RunHistoryQuery();
    } else if (RadioButtonCategorieCreer->isChecked()) {
        TAssistantFiltreHisto wizard(this, false, services_.wizard);
        if (ExecWizard(wizard) == QDialog::Accepted) {
            filter_ = wizard.Filter();
            RunHistoryQuery();
        }
    } else {
        RunHistoryQuery();
    }
}

// Searches with the current widgets and with filter_ as it stands; unlike the search button, it
// reads no saved filter and opens no wizard.
void TfrmHistorique::Action_RafraichirExecute() {
    RunHistoryQuery();
}

// -------------------------------------------------------------------------- other actions

void TfrmHistorique::Action_SelectionExecute() {
    // isHidden looks at the panel's own state, whereas isVisible would also depend on whether the
    // dialog is on screen.
    Panel_Requetes->setVisible(Panel_Requetes->isHidden());
}

void TfrmHistorique::actionChercherExecute() {
    SearchBar->setVisible(SearchBar->isHidden());
}

// The wizard's result is not looked at: the list is read again however it was closed. The inner
// block destroys the wizard before that.
void TfrmHistorique::ActionFiltresExecute() {
    {
        TAssistantFiltreHisto wizard(this, true, services_.wizard);
        ExecWizard(wizard);
    }
    LoadSavedFilterList();
}

void TfrmHistorique::Action_ConnexionExecute() {
    if (!services_.centralisationWindow)
        return;
    // The pointer takes over the window the service returns and deletes it when exec ends, rather
    // than leaving it to the parent until this dialog closes. A null result opens nothing.
    std::unique_ptr<QDialog> window(services_.centralisationWindow(this));
    if (window)
        window->exec();
}

// Writes the whole search to a file in the chosen format. Failures of the fetch or of the writer
// are shown with their chain of causes, one per line, and do not leave this method.
void TfrmHistorique::Export(HistoryExports::Format format) {
    const QString path = ChooseExportFile ? ChooseExportFile(format) : QString();
    if (path.isEmpty())
        return;
    qsizetype written = 0;
    try {
        SearchCursor cursor;
        // Every row of the search, also those not read yet.
        model_->FetchAll();
        const HistoryRowStore& rows = model_->Store();
        switch (format) {
        case HistoryExports::Text:
            HistoryExports::WriteText(path, HistoryRows::Headers, rows);
            break;
        case HistoryExports::Spreadsheet:
            HistoryExports::WriteSpreadsheet(
                path, HistoryExports::SheetName(QDateTime::currentDateTime()), HistoryRows::Headers,
                rows);
            break;
        case HistoryExports::Xml:
            HistoryExports::WriteXml(path, rows);
            break;
        }
        // Reached only when the writer returned without an exception, so the closing message never
        // counts rows of a failed export.
        written = rows.Size();
    } catch (const std::exception& e) {
        if (services_.messages)
            services_.messages->Error(ExceptionChain(e).join(QLatin1Char('\n')));
        return;
    }
    // The rows written, and whether the search's limit may have left some out.
    if (services_.messages)
        services_.messages->Information(HistoryExports::DoneText(written, statement_.limit));
}

// Returns the SITE value of the first row of the table, or an empty string when the table has no
// rows. A failed fetch throws instead of passing for an empty table.
QString TfrmHistorique::SiteName() const {
    QSqlQuery query(services_.site());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM sites")))
        throw TessalineError(query.lastError().text());
    if (query.next())
        return query.value(QStringLiteral("SITE")).toString();
    if (query.lastError().isValid())
        throw TessalineError(query.lastError().text());
    return QString();
}

// Reads from the database instead of the model, so the grid need not have fetched everything. The
// criteria are those of the last search, whatever the panel shows now. Errors are not caught here,
// and the report is then not opened.
void TfrmHistorique::actionImprimerExecute() {
    // The rows of the last statement, read again with its values.
    QList<QStringList> rows;
    QString site;
    {
        SearchCursor cursor;
        QSqlDatabase db = services_.site();
        rows = HistoryRows::Read(db, statement_);
        site = SiteName();
    }
    // Outside the block above so that the wait cursor is gone before the preview opens.
    if (ShowReport)
        ShowReport(HistoryReport::Build(site, rows));
}

void TfrmHistorique::ActionPurgeExecute() {
    // Only operator 1 purges, whoever reaches this handler.
    if (!IsAdministrator() || !services_.messages)
        return;
    MessageSink& messages = *services_.messages;
    // The months shown in the question and the value bound to the statement below are the same
    // constant, so the operator confirms exactly what is applied.
    if (messages.Question(WithNumber(kTextPurgeQuestion, HistoryQuery::PurgeMonths),
                          MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    int deleted = 0;
    try {
        // The rows are gone once the deletion is committed alone: a refused commit is a failure.
        JoiningTransaction transaction(services_.site(), nullptr);
        QSqlQuery query(services_.site());
        if (!query.prepare(HistoryQuery::PurgeStatement()))
            throw TessalineError(query.lastError().text());
        query.addBindValue(HistoryQuery::PurgeMonths);
        if (!query.exec())
            throw TessalineError(query.lastError().text());
        // Must be read before finish(): Qt gives -1 for a query that is no longer active.
        deleted = query.numRowsAffected();
        query.finish();
        if (!transaction.Commit())
            throw TessalineError(transaction.ErrorText());
        messages.Information(WithNumber(kTextPurged, deleted));
    } catch (const std::exception& e) {
        messages.Error(MessageTable::Textes(kTextPurgeFailed) +
                       ExceptionChain(e).join(QLatin1Char('\n')));
        return;
    }
    // Outside the try block, so a failing search is not reported as a failed purge. Nothing
    // deleted leaves the grid alone; a count of -1, Qt's answer when the number is unknown, still
    // refreshes it.
    if (deleted != 0)
        RunHistoryQuery();
}

} // namespace tess
