/*
 * Runs the modal wizard that gathers a new site's name, sectors, controllers, modules and users on
 * stacked pages and then saves them in one go. Entries live in the widgets, in `sectorList_` and
 * in `modules_` until `btnTerminerClick` collects them through `Content` and passes them to
 * `save_`. The trees are views of `modules_`: drops and edits go to `modules_` first and the trees
 * are then redrawn or corrected from it, with `rebuilding_` muting the signals this causes.
 * `searchWindow_` doubles as the record of the chosen method: while it exists, the controller
 * pages are skipped and the save writes no controllers. `pageHistory_` holds the route taken, so
 * going back retraces it even where pages were skipped.
 */
#include "workstation/sitedb/TAssistantSite.h"

#include "common/PictureHelpers.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "common/texts/StringResources.h"
#include "workstation/core/PlaceholderWindows.h"
#include "workstation/sitedb/SiteTextCheck.h"
#include "workstation/sitedb/SiteWizardValidation.h"
#include "workstation/sitedb/TdlgSociete.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

constexpr int TextCreationError = 4; // "Erreur pendant la création"
constexpr int TextValidation = 13;   // "Validation"
// The validity of a sector is added to this number to get its text: validity 0 gives text 14, 1
// gives 15 and 2 gives 16. The three texts must therefore stay consecutive and in the order of the
// validity values.
constexpr int TextYes = 14;          // "Oui"; 15 "Non", 16 "Exclu"
constexpr int TextController = 19;   // "Centrale"
constexpr int TextUser = 21;         // "Utilisateur"
constexpr int TextQuitWizard = 28;   // "Voulez-vous quitter l'assistant ?"
constexpr int TextMaxUsers = 140;    // "Le nombre maximum d'utilisateurs a été atteint"
constexpr int TextSector = 275;      // "Secteur"
constexpr int ResourceSectors = 133; // "Secteurs"
constexpr int ResourceSector = 134;  // "Secteur"

// Images of the trees' list, by index.
constexpr int ImageReaderModule = 1;
constexpr int ImageReader = 2;
constexpr int ImageVxmModule = 3;

// What a drag inside the wizard carries: "P<model>" from the palette, "T<bus>" from a tree.
const QString DragFormat = QStringLiteral("application/x-tessaline-wizard-module");

// The caller hands the result to `QDrag::setMimeData`, which takes ownership. A drag from the
// third bus tree, for example, carries the text "T2", because buses count from 0 here.
QMimeData* DragData(QChar kind, int value) {
    auto* data = new QMimeData;
    data->setData(DragFormat, (QString(kind) + QString::number(value)).toLatin1());
    return data;
}

// Reads back what `DragData` wrote: "T2" becomes a tree source with value 2. A drag from
// elsewhere, an unknown first letter or a missing number gives the default source. The number is
// not checked against a range here; the drop handlers of the wizard do that for buses.
TAssistantSite::DragSource SourceOf(const QMimeData* data) {
    TAssistantSite::DragSource source;
    if (!data || !data->hasFormat(DragFormat))
        return source;
    const QString text = QString::fromLatin1(data->data(DragFormat));
    bool ok = false;
    // A text of one letter leaves an empty remainder, for which `toInt` clears `ok`, so it is
    // rejected like any other malformed number.
    const int value = text.mid(1).toInt(&ok);
    if (!ok)
        return source;
    if (text.startsWith(QLatin1Char('P')))
        source = {TAssistantSite::DragSource::Picture, value};
    else if (text.startsWith(QLatin1Char('T')))
        source = {TAssistantSite::DragSource::Tree, value};
    return source;
}

// A module picture of the palette: dragging it starts a drop of a new module.
class PaletteImage : public QLabel {
public:
    PaletteImage(qint32 model, const QString& caption, QWidget* parent)
        : QLabel(caption, parent), model_(model) {
        setProperty("Tag", model);
        setCursor(Qt::PointingHandCursor);
        setFrameShape(QFrame::StyledPanel);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(DragData(QLatin1Char('P'), model_));
        // Blocks until the drag ends. A drop on a bus tree is handled while this call is still
        // running.
        drag->exec(Qt::CopyAction);
    }

private:
    qint32 model_;
};

// The recycle bin: accepts the selection of a bus tree.
class RecycleBin : public QLabel {
public:
    RecycleBin(TAssistantSite* wizard, QWidget* parent)
        : QLabel(QStringLiteral("Supprimer module"), parent), wizard_(wizard) {
        setAcceptDrops(true);
        setFrameShape(QFrame::StyledPanel);
    }

protected:
    // A palette picture is not accepted here, as it stands for a module that has not been placed
    // yet and so has nothing to delete.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (SourceOf(event->mimeData()).kind == TAssistantSite::DragSource::Tree)
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        const TAssistantSite::DragSource source = SourceOf(event->mimeData());
        if (source.kind != TAssistantSite::DragSource::Tree)
            return;
        event->acceptProposedAction();
        // Passes the bus number alone; the wizard reads the selected rows from that tree itself.
        wizard_->imgCorbeilleDragDrop(source.value);
    }

private:
    TAssistantSite* wizard_;
};

// One bus tree: drags its selection, accepts pictures and tree selections.
class BusTree : public QTreeWidget {
public:
    BusTree(TAssistantSite* wizard, int bus, QWidget* parent)
        : QTreeWidget(parent), wizard_(wizard), bus_(bus) {
        setProperty("Tag", bus);
        setHeaderHidden(true);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(false);
        setDragDropMode(QAbstractItemView::DragDrop);
        setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        // The position of a row is used as its index into `modules_.Nodes(bus)` when nodes are
        // moved, binned or edited. Sorting the tree would make these positions point at other
        // modules.
        setSortingEnabled(false);
        setIconSize(QSize(16, 16));
    }

protected:
    // Replaces the view's own drag, which would carry item data. Just the bus number travels, and
    // the selection is looked up again at the drop, so it has to stay unchanged in the source tree
    // until then.
    void startDrag(Qt::DropActions) override {
        if (selectedItems().isEmpty())
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(DragData(QLatin1Char('T'), bus_));
        drag->exec(Qt::CopyAction);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (SourceOf(event->mimeData()).kind != TAssistantSite::DragSource::Other)
            event->acceptProposedAction();
    }
    // The base class would judge the drag by the item formats of its model, which this private
    // format is not, so the move has to be accepted here as well as the entry.
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (SourceOf(event->mimeData()).kind != TAssistantSite::DragSource::Other)
            event->acceptProposedAction();
    }
    // The base class is deliberately not called: it would insert items of its own, while the rows
    // must come from `modules_` through the rebuild that follows the drop.
    void dropEvent(QDropEvent* event) override {
        const TAssistantSite::DragSource source = SourceOf(event->mimeData());
        if (source.kind == TAssistantSite::DragSource::Other)
            return;
        event->acceptProposedAction();
        wizard_->TreeView1DragDrop(bus_, source);
    }

private:
    TAssistantSite* wizard_;
    int bus_;
};

// Opens the editor of `index` in `view` again with `text` in it, once the events under way are
// handled: a refused entry whose editor was closed all the same comes back for correction.
void ReopenEditor(QAbstractItemView* view, const QPersistentModelIndex& index,
                  const QString& text) {
    // The row can be deleted, or the grid destroyed, before the timer fires. The persistent index
    // turns invalid in the first case and the guarded pointer null in the second.
    const QPointer<QAbstractItemView> guarded(view);
    QTimer::singleShot(0, view, [guarded, index, text] {
        if (!guarded || !index.isValid())
            return;
        const QModelIndex cell(index);
        guarded->setCurrentIndex(cell);
        guarded->edit(cell);
        // `edit` fills the new editor from the cell, which still holds the last accepted value, so
        // the refused text has to be put over it afterwards.
        if (auto* line = qobject_cast<QLineEdit*>(guarded->indexWidget(cell))) {
            line->setText(text);
            line->setFocus();
        }
    });
}

// Editors of the user grid: plain text or digits, 16 characters; a value the wizard refuses
// keeps the editor open with the text typed, for correction, and never reaches the cell.
//
// The refusal is a modal box shown while the editor is open. The box takes the focus from the
// editor: left to the delegate's own handling, that focus loss would commit the refused text
// and close the editor, which the view then deletes, so that giving the focus back to the
// editor after the box touched freed memory. While the wizard checks an entry, the editor's
// focus loss is therefore the editor's alone, and the editor is looked for again after the box.
class UserGridDelegate : public QStyledItemDelegate {
public:
    // The grid is made the parent because `setItemDelegate` does not take ownership; the delegate
    // is then destroyed with the grid.
    UserGridDelegate(TAssistantSite* wizard, QTableWidget* grid)
        : QStyledItemDelegate(grid), wizard_(wizard), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        // One limit serves both columns, since labels and badges are both held to 16 characters.
        editor->setMaxLength(SiteWizardValidation::BadgeMaxLength);
        // The validator keeps other characters out but lets short numbers through, so that the
        // operator can type at all. The minimum of 4 digits is checked when the editor is left.
        if (index.column() == 1)
            editor->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), editor));
        // The event filter receives the editor without its index, so the cell is noted on the
        // editor itself.
        editor->setProperty("row", index.row());
        editor->setProperty("column", index.column());
        return editor;
    }

    // What reaches the cell: only a value the wizard takes. A refused one (its editor closed by
    // a click into another cell after the refusal) comes back in its editor.
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // Asks for the refusal without showing it: the operator has already seen the box from the
        // event filter, and a second one for the same text would follow otherwise. The cell keeps
        // its old value when the text is refused.
        const auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && !wizard_->sgUtilisateursCellRefusal(index.row(), index.column(), line->text())
                         .isEmpty()) {
            ReopenEditor(grid_, index, line->text());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    // Checks an entry before the base class can commit it. An accepted entry falls through to the
    // base class, which writes it by way of `setModelData` and closes the editor; a refused one
    // stops here.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor && validating_ && event->type() == QEvent::FocusOut)
            return false; // the box's, not the operator leaving the cell
        if (editor && !validating_ && LeavesEditor(event)) {
            const int row = editor->property("row").toInt();
            const int column = editor->property("column").toInt();
            // The text and the guarded pointer are taken before the check, because the message box
            // runs its own event loop and the editor may be deleted before it returns.
            const QString text = editor->text();
            const QPointer<QLineEdit> guarded(editor);
            // Must be set before the check, since the box takes the focus while the call is
            // running. Without it, the focus loss would start a second check, and a second box,
            // inside the first.
            validating_ = true;
            const bool accepted = wizard_->sgUtilisateursCellValidate(row, column, text);
            validating_ = false;
            if (!accepted) {
                // Normally the editor has survived the box and just needs the focus back. If the
                // view has closed it meanwhile, a new one is opened on the same cell with the
                // refused text.
                if (guarded)
                    guarded->setFocus();
                else
                    ReopenEditor(grid_, grid_->model()->index(row, column), text);
                // Reporting the event as handled keeps the base class from committing the text and
                // closing the editor.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // The ways of leaving a cell that commit its text. Escape is not among them, so it reaches the
    // base class, which cancels the edit without any check of the text.
    static bool LeavesEditor(QEvent* event) {
        if (event->type() == QEvent::FocusOut)
            return true;
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
               key == Qt::Key_Backtab;
    }

    TAssistantSite* wizard_;
    QTableWidget* grid_;
    // True while `sgUtilisateursCellValidate` runs for an editor, including the time its message
    // box is open.
    bool validating_ = false;
};

QPushButton* Button(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

// Builds the pages, then the initial state, then the connections. The application, the site and
// the message sink are kept by reference, here or in the members built from them, and must outlive
// the dialog.
TAssistantSite::TAssistantSite(QWidget* owner, TdmApplication& application, TdmSite& site,
                               MessageSink& messages)
    : QDialog(owner), application_(application), site_(site), messages_(messages),
      modules_(messages), save_(application, site) {
    setObjectName(QStringLiteral("AssistantSite"));
    setWindowTitle(QStringLiteral("Assistant ajouter un site"));
    setProperty("HelpContext", HelpContext);
    setModal(true);

    // The order of these names gives the image indexes: "QRN_16x16" is 1, "Lecteur_16x16" is 2 and
    // "VXM_Sorties_16x16" is 3, as the image constants expect. A new image belongs at the end, or
    // the constants have to move with it.
    for (const char* name : {"Supprimer_16x16", "QRN_16x16", "Lecteur_16x16", "VXM_Sorties_16x16"})
        if (!AddResourceBitmapToImageList(QString::fromLatin1(name), 16, 16, imageList_)) {
            // The indexes of the trees' images hold even without the bitmap.
            QPixmap blank(16, 16);
            blank.fill(Qt::transparent);
            imageList_.append(blank);
        }

    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    // Page 0: the creation method.
    QWidget* page = BuildPage(QStringLiteral("Ajouter un site"));
    addMethodGroupBox = new QGroupBox(page);
    addMethodGroupBox->setObjectName(QStringLiteral("addMethodGroupBox"));
    methodGroup_ = new QButtonGroup(this);
    auto* methodLayout = new QVBoxLayout(addMethodGroupBox);
    const QStringList methods{
        QStringLiteral("Ajouter un site avec création manuelle des centrales"),
        QStringLiteral("Ajouter un site avec recherche automatique des centrales"),
        QStringLiteral("Ajouter un site vide")};
    for (int i = 0; i < 3; ++i) {
        methodButtons[i] = new QRadioButton(methods[i], addMethodGroupBox);
        // The position in the list becomes the button's id, which `checkedId` later returns for
        // comparison with `ManualControllers`, `AutomaticSearch` and `EmptySite`. Reordering the
        // texts alone would attach them to the wrong methods.
        methodGroup_->addButton(methodButtons[i], i);
        methodLayout->addWidget(methodButtons[i]);
    }
    methodButtons[ManualControllers]->setChecked(true);
    page->layout()->addWidget(addMethodGroupBox);

    // Page 1: the site name. The name column of the site database holds 36 characters.
    page = BuildPage(QStringLiteral("Nom du site"));
    page->layout()->addWidget(new QLabel(QStringLiteral("Nom du site"), page));
    edSite = new QLineEdit(page);
    edSite->setObjectName(QStringLiteral("edSite"));
    edSite->setMaxLength(SiteWizardValidation::SiteNameLength);
    page->layout()->addWidget(edSite);
    // Decides whether the sector page is shown after this one. The sector list goes into the save
    // either way; it starts with one valid sector.
    chkSocietes = new QCheckBox(QStringLiteral("Gestion multi-secteurs"), page);
    chkSocietes->setObjectName(QStringLiteral("chkSocietes"));
    page->layout()->addWidget(chkSocietes);

    // Page 2: the sectors.
    page = BuildPage(QStringLiteral("Secteurs"));
    sgSocietes = new QTableWidget(0, 2, page);
    sgSocietes->setObjectName(QStringLiteral("sgSocietes"));
    // Cells are changed through the sector dialog alone, which keeps the grid in step with
    // `sectorList_`, the list that is actually saved.
    sgSocietes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgSocietes->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgSocietes->setSelectionMode(QAbstractItemView::SingleSelection);
    sgSocietes->verticalHeader()->hide();
    sgSocietes->setColumnWidth(0, 156);
    sgSocietes->setColumnWidth(1, 160);
    sgSocietes->setHorizontalHeaderLabels(
        {StringResources::Localised(ResourceSectors), MessageTable::Textes(TextValidation)});
    page->layout()->addWidget(sgSocietes);
    auto* sectorButtons = new QHBoxLayout;
    btnAjouterSociete =
        Button(QStringLiteral("btnAjouterSociete"), QStringLiteral("Ajouter"), page);
    btnModifierSociete =
        Button(QStringLiteral("btnModifierSociete"), QStringLiteral("Modifier"), page);
    btnSupprimerSociete =
        Button(QStringLiteral("btnSupprimerSociete"), QStringLiteral("Supprimer"), page);
    sectorButtons->addWidget(btnAjouterSociete);
    sectorButtons->addWidget(btnModifierSociete);
    sectorButtons->addWidget(btnSupprimerSociete);
    static_cast<QVBoxLayout*>(page->layout())->addLayout(sectorButtons);

    // Page 3: the number of controllers.
    page = BuildPage(QStringLiteral("Centrales"));
    auto* note = new QLabel(QStringLiteral("Indiquer le nombre de centrales"), page);
    note->setStyleSheet(QStringLiteral("color: grey"));
    page->layout()->addWidget(note);
    edNbCentrales = new QSpinBox(page);
    edNbCentrales->setObjectName(QStringLiteral("edNbCentrales"));
    // The range holds for finished values. While typing, the field can still be empty, which
    // `edNbCentralesChange` deals with.
    edNbCentrales->setRange(1, SiteWizardModules::ControllerCount);
    edNbCentrales->setValue(1);
    page->layout()->addWidget(edNbCentrales);

    // Page 4: controllers and modules.
    page = BuildPage(QStringLiteral("Centrales & modules"));
    BuildControllerPage(page);

    // Page 5: the users.
    page = BuildPage(QStringLiteral("Utilisateurs"));
    auto* userButtons = new QHBoxLayout;
    btnOperateurAjouter =
        Button(QStringLiteral("btnOperateurAjouter"), QStringLiteral("Ajouter"), page);
    btnOperateurSupprimer =
        Button(QStringLiteral("btnOperateurSupprimer"), QStringLiteral("Supprimer"), page);
    userButtons->addWidget(btnOperateurAjouter);
    userButtons->addWidget(btnOperateurSupprimer);
    userButtons->addStretch();
    static_cast<QVBoxLayout*>(page->layout())->addLayout(userButtons);
    sgUtilisateurs = new QTableWidget(0, 2, page);
    sgUtilisateurs->setObjectName(QStringLiteral("sgUtilisateurs"));
    sgUtilisateurs->verticalHeader()->hide();
    sgUtilisateurs->setHorizontalHeaderLabels(
        {QStringLiteral("Matricule"), QStringLiteral("Badge")});
    // All typing into the grid passes through this delegate. Items set by code, such as the
    // default label of a new user, do not.
    sgUtilisateurs->setItemDelegate(new UserGridDelegate(this, sgUtilisateurs));
    sgUtilisateurs->setEditTriggers(QAbstractItemView::DoubleClicked |
                                    QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed);
    // Twenty wide letters leave some room around a value of at most 16 characters, whatever the
    // font.
    const int width = QFontMetrics(sgUtilisateurs->font())
                          .horizontalAdvance(QStringLiteral("XXXXXXXXXXXXXXXXXXXX"));
    sgUtilisateurs->setColumnWidth(0, width);
    sgUtilisateurs->setColumnWidth(1, width);
    page->layout()->addWidget(sgUtilisateurs);

    // Buttons under the pages.
    auto* buttons = new QHBoxLayout;
    btnPrecedent = Button(QStringLiteral("btnPrecedent"), QStringLiteral("<< Précédent"), this);
    btnSuivant = Button(QStringLiteral("btnSuivant"), QStringLiteral("Suivant >>"), this);
    btnTerminer = Button(QStringLiteral("btnTerminer"), QStringLiteral("Enregistrer"), this);
    btnAnnuler = Button(QStringLiteral("btnAnnuler"), QStringLiteral("Annuler"), this);
    btnSuivant->setDefault(true);
    // Enter never goes to "<< Précédent" or "Annuler", even with the focus on them: it presses
    // the page's default button ("Suivant >>", or "Enregistrer" on the last page).
    btnPrecedent->setAutoDefault(false);
    btnAnnuler->setAutoDefault(false);
    buttons->addStretch();
    for (QPushButton* button : {btnPrecedent, btnSuivant, btnTerminer, btnAnnuler})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    // Never shown: it is a store of texts. `addMethodGroupBoxClick` picks the caption of
    // `btnTerminer` from it by position, item 1 or item 2, so the order of the entries matters.
    ListBoxAssistantSite = new QListWidget(this);
    ListBoxAssistantSite->setObjectName(QStringLiteral("ListBoxAssistantSite"));
    ListBoxAssistantSite->addItems(
        {QStringLiteral("Lecteur"), QStringLiteral("Enregistrer"), QStringLiteral("Suivant >>")});
    ListBoxAssistantSite->hide();

    // Initial state.
    PageControl1->setCurrentIndex(tsAccueil);
    btnPrecedent->hide();
    btnPrecedent->setEnabled(false);
    btnTerminer->hide();
    // This entry and grid row 0 describe the same sector. The label in the list is the one that
    // gets saved.
    sectorList_.push_back({MessageTable::Textes(TextSector) + QStringLiteral(" 1"), 0});
    sgSocietes->setRowCount(1);
    sgSocietes->setItem(
        0, 0,
        new QTableWidgetItem(StringResources::Localised(ResourceSector) + QStringLiteral(" 1")));
    sgSocietes->setItem(0, 1, new QTableWidgetItem(MessageTable::Textes(TextYes)));
    EnableSectorButtons();
    // One tab matches the initial controller count of 1. Later counts get their tabs when the
    // count page is left.
    TabControl1->addTab(MessageTable::Textes(TextController) + QStringLiteral(" 1"));
    TabControl1->setCurrentIndex(0);
    cbModele->setCurrentIndex(modules_.ControllerModel(0));
    ShowBusesOfModel();

    connect(btnSuivant, &QPushButton::clicked, this, &TAssistantSite::btnSuivantClick);
    connect(btnPrecedent, &QPushButton::clicked, this, &TAssistantSite::btnPrecedentClick);
    connect(btnTerminer, &QPushButton::clicked, this, &TAssistantSite::btnTerminerClick);
    // This button closes the wizard at once, because `done` bypasses `reject`. Escape and the
    // window's close box go through `reject`, which asks first.
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { done(int(ModalResult::Close)); });
    // `idClicked` is emitted for clicks, not for `setChecked`, so selecting a method from code
    // does not update the buttons.
    connect(methodGroup_, &QButtonGroup::idClicked, this, &TAssistantSite::addMethodGroupBoxClick);
    connect(edSite, &QLineEdit::textChanged, this, &TAssistantSite::edSiteChange);
    // The editor's own signal: the spin box says nothing while its text is not a number.
    if (auto* countText = edNbCentrales->findChild<QLineEdit*>())
        connect(countText, &QLineEdit::textChanged, this, &TAssistantSite::edNbCentralesChange);
    connect(btnAjouterSociete, &QPushButton::clicked, this,
            &TAssistantSite::btnAjouterSocieteClick);
    connect(btnModifierSociete, &QPushButton::clicked, this,
            &TAssistantSite::btnModifierSocieteClick);
    connect(btnSupprimerSociete, &QPushButton::clicked, this,
            &TAssistantSite::btnSupprimerSocieteClick);
    connect(btnOperateurAjouter, &QPushButton::clicked, this,
            &TAssistantSite::btnOperateurAjouterClick);
    connect(btnOperateurSupprimer, &QPushButton::clicked, this,
            &TAssistantSite::btnOperateurSupprimerClick);
    // `activated` reports the operator's choice and not `setCurrentIndex`. Showing another
    // controller's model in the combo therefore does not write a model back to `modules_`.
    connect(cbModele, &QComboBox::activated, this, &TAssistantSite::cbModeleChange);
    // Removing and adding tabs also changes the current one. The flag keeps these passing states
    // from selecting controllers while the tabs are rebuilt.
    connect(TabControl1, &QTabBar::currentChanged, this, [this] {
        if (!rebuilding_)
            TabControl1Change();
    });
    // `itemChanged` also fires when code sets a text, an icon or flags. Without the flag, filling
    // a tree would be taken for edits by the operator.
    for (int bus = 0; bus < SiteWizardModules::BusCount; ++bus)
        connect(treeViews_[bus], &QTreeWidget::itemChanged, this,
                [this, bus](QTreeWidgetItem* item) {
                    if (!rebuilding_)
                        TreeView1Edited(bus, item, item->text(0));
                });
}

TAssistantSite::~TAssistantSite() = default;

// Both ways of giving up, `Cancel` after the question and `Close` from the button, end in the
// default case. `No` stands for the empty site, for which nothing has been saved.
SiteWizardResult TAssistantSite::ResultOf(ModalResult result) {
    switch (result) {
    case ModalResult::Ok:
        return SiteWizardResult::Created;
    case ModalResult::No:
        return SiteWizardResult::DescribeInRecordDialog;
    default:
        return SiteWizardResult::Cancelled;
    }
}

// Blocks until the wizard closes. `choice` is written just for a created site and keeps the
// caller's value otherwise; an empty site has to be told from a cancelled wizard by the result.
SiteWizardResult TAssistantSite::RunModal(QWidget* owner, TdmApplication& application,
                                          TdmSite& site, MessageSink& messages, SiteChoice& choice,
                                          SearchWindowMaker searchWindow) {
    TAssistantSite wizard(owner, application, site, messages);
    // Has to come before `exec`, because the search window is made as soon as the operator leaves
    // the first page with that method.
    wizard.SetSearchWindowMaker(std::move(searchWindow));
    const SiteWizardResult result = ResultOf(ModalResult(wizard.exec()));
    if (result == SiteWizardResult::Created)
        choice = {wizard.SiteName(), wizard.DatabaseFileName()};
    return result;
}

// The page gets a `QVBoxLayout`, and the callers that add nested layouts cast to that type.
// Another layout class here would break those casts.
QWidget* TAssistantSite::BuildPage(const QString& title) {
    auto* page = new QWidget(PageControl1);
    auto* layout = new QVBoxLayout(page);
    auto* caption = new QLabel(title, page);
    caption->setObjectName(QStringLiteral("lbTitle"));
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
    layout->addWidget(caption);
    // A page's index is the order in which it was added, and the `ts` constants stand for these
    // indexes. Pages must therefore be built in the order of their numbers.
    PageControl1->addWidget(page);
    return page;
}

// Creates the tabs, the model combo and the trees that the constructor fills right after the pages
// are built, so it cannot be postponed to the first display of the page.
void TAssistantSite::BuildControllerPage(QWidget* page) {
    auto* body = new QHBoxLayout;
    auto* palette = new QVBoxLayout;
    imgCorbeille = new RecycleBin(this, page);
    imgCorbeille->setObjectName(QStringLiteral("imgCorbeille"));
    img4330 = new PaletteImage(TModule::Reader4330, QStringLiteral("QRN 4330 (1 porte)"), page);
    img4350 = new PaletteImage(TModule::Reader4350, QStringLiteral("QRN 4350 (2 portes)"), page);
    img4390 = new PaletteImage(TModule::Vxm4390, QStringLiteral("VXM 4390 (8 relais)"), page);
    img4330->setObjectName(QStringLiteral("img4330"));
    img4350->setObjectName(QStringLiteral("img4350"));
    img4390->setObjectName(QStringLiteral("img4390"));
    for (QLabel* label : {imgCorbeille, img4330, img4350, img4390})
        palette->addWidget(label);
    palette->addStretch();
    body->addLayout(palette);

    auto* right = new QVBoxLayout;
    TabControl1 = new QTabBar(page);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    right->addWidget(TabControl1);
    auto* modelRow = new QHBoxLayout;
    modelRow->addWidget(new QLabel(QStringLiteral("Modèle de la centrale :"), page));
    cbModele = new QComboBox(page);
    cbModele->setObjectName(QStringLiteral("cbModele"));
    // The row of an entry is used directly as the model value, both when the combo is read and
    // when it is set, so the order of the entries must follow the values of the model constants.
    cbModele->addItems({SiteWizardModules::ModelText(SiteWizardModules::Model6150),
                        SiteWizardModules::ModelText(SiteWizardModules::Model6170)});
    modelRow->addWidget(cbModele);
    modelRow->addStretch();
    right->addLayout(modelRow);
    auto* trees = new QHBoxLayout;
    // Buses count from 0 in the code and from 1 on screen and in object names: bus 0 is labelled
    // "Bus 1" and its tree is named "TreeView1".
    for (int bus = 0; bus < SiteWizardModules::BusCount; ++bus) {
        auto* column = new QVBoxLayout;
        lbBus[bus] = new QLabel(QStringLiteral("Bus %1").arg(bus + 1), page);
        lbBus[bus]->setObjectName(QStringLiteral("lbBus%1").arg(bus + 1));
        treeViews_[bus] = new BusTree(this, bus, page);
        treeViews_[bus]->setObjectName(QStringLiteral("TreeView%1").arg(bus + 1));
        column->addWidget(lbBus[bus]);
        column->addWidget(treeViews_[bus]);
        trees->addLayout(column);
    }
    right->addLayout(trees);
    body->addLayout(right);
    static_cast<QVBoxLayout*>(page->layout())->addLayout(body);
}

QString TAssistantSite::SiteName() const {
    return edSite->text();
}

int TAssistantSite::ActivePageIndex() const {
    return PageControl1->currentIndex();
}

// ------------------------------------------------------------------ pages

void TAssistantSite::GoToPage(int index) {
    // The page being left is recorded before the switch; afterwards `ActivePageIndex` would
    // already give the new one.
    pageHistory_.append(ActivePageIndex());
    PageControl1->setCurrentIndex(index);
    btnPrecedent->setVisible(!pageHistory_.isEmpty());
    btnPrecedent->setEnabled(!pageHistory_.isEmpty());
}

// Follows each page change. The first page handles the empty site separately, in
// `addMethodGroupBoxClick`, where `btnTerminer` is shown although it is not the last page.
void TAssistantSite::UpdateButtons() {
    const bool last = ActivePageIndex() == tsUtilisateurs;
    // Read before the buttons are hidden, since hiding the focused button moves the focus
    // elsewhere and the answer would be lost.
    const bool focused = focusWidget() == btnSuivant || focusWidget() == btnTerminer;
    btnSuivant->setHidden(last);
    btnTerminer->setHidden(!last);
    ShowDefaultButton(last ? btnTerminer : btnSuivant, focused);
}

void TAssistantSite::ShowDefaultButton(QPushButton* shown, bool takeFocus) {
    // The hidden button's focus would otherwise pass to the next one in the chain, "Annuler".
    btnSuivant->setDefault(shown == btnSuivant);
    btnTerminer->setDefault(shown == btnTerminer);
    if (takeFocus)
        shown->setFocus();
}

// The manual method runs through pages 0, 1, 3, 4 and 5, the automatic search through 0, 1 and 5.
// Page 2 comes after page 1 in both when several sectors are managed.
void TAssistantSite::btnSuivantClick() {
    switch (ActivePageIndex()) {
    case tsAccueil:
        if (methodGroup_->checkedId() == ManualControllers) {
            GoToPage(tsSite);
            // `edSiteChange` runs just when the text changes, so the state of the button has to be
            // set by hand on arrival, for an empty name as well as for one typed earlier.
            btnSuivant->setEnabled(!edSite->text().isEmpty());
            // After going back from the automatic search, the window may still exist. It must go,
            // because later steps take its existence as the sign of the automatic method; the
            // guarded pointer becomes null with it.
            delete searchWindow_.data();
        } else if (methodGroup_->checkedId() == AutomaticSearch) {
            GoToPage(tsSite);
            btnSuivant->setEnabled(!edSite->text().isEmpty());
            // A window made on an earlier pass is kept, so going back and forth does not create a
            // second one.
            if (!searchWindow_) {
                searchWindow_ =
                    searchWindowMaker_
                        ? searchWindowMaker_(this)
                        : new PlaceholderDialog(this, QStringLiteral("Form_Find_Centrales"),
                                                QStringLiteral("Recherche des centrales"));
            }
        }
        break;
    case tsSite:
        // The site row holds ISO 8859-1: a name it cannot hold is refused where it is typed.
        if (const QString refusal = SiteTextCheck::Check(
                edSite->text(), SiteTextCheck::Charset::Latin1, QStringLiteral("Nom du site"));
            !refusal.isEmpty()) {
            messages_.Error(refusal);
            edSite->setFocus();
            return;
        }
        // Without the sector page, the next one depends on the method: the users when controllers
        // will be searched for, the controller count otherwise.
        GoToPage(chkSocietes->isChecked() ? tsSecteurs
                                          : (searchWindow_ ? tsUtilisateurs : tsNbCentrales));
        break;
    case tsSecteurs:
        GoToPage(searchWindow_ ? tsUtilisateurs : tsNbCentrales);
        break;
    case tsNbCentrales: {
        // The tabs are rebuilt for the count; the controller shown stays when it still exists,
        // so that the tab, the model combo, the trees and the lists drops write to agree.
        const int count = edNbCentrales->text().toInt();
        // Controllers count from 0. With 3 controllers, the one at index 2 stays shown, while
        // index 4 no longer exists and the first is shown instead. Modules placed on controllers
        // beyond the count are not erased here; the save stops at the count.
        const int shown = modules_.CurrentController() < count ? modules_.CurrentController() : 0;
        rebuilding_ = true;
        while (TabControl1->count() > 0)
            TabControl1->removeTab(0);
        for (int i = 1; i <= count; ++i)
            TabControl1->addTab(
                QString::asprintf("%s %d", qPrintable(MessageTable::Textes(TextController)), i));
        TabControl1->setCurrentIndex(shown);
        rebuilding_ = false;
        // Called directly because the tab signals were muted during the rebuild. It also covers
        // the case where the index is the same as before but the tabs are new.
        TabControl1Change();
        GoToPage(tsCentrales);
        break;
    }
    case tsCentrales:
        GoToPage(tsUtilisateurs);
        break;
    default:
        break;
    }
    UpdateButtons();
}

void TAssistantSite::btnPrecedentClick() {
    if (pageHistory_.isEmpty())
        return;
    // Goes back along the route taken rather than to the previous index. From the user page with
    // history 0, 1, it returns to page 1 and leaves 0 in the history.
    PageControl1->setCurrentIndex(pageHistory_.takeLast());
    // The page returned to was left through this button, so its entry was acceptable then. An
    // empty name or count on the page just left may have disabled the button, and nothing else
    // would enable it again.
    btnSuivant->setEnabled(true);
    btnPrecedent->setVisible(!pageHistory_.isEmpty());
    btnPrecedent->setEnabled(!pageHistory_.isEmpty());
    UpdateButtons();
}

void TAssistantSite::addMethodGroupBoxClick() {
    const int method = methodGroup_->checkedId();
    // The manual method ends with "Enregistrer". For the other two the caption is "Suivant >>",
    // since another window follows: the search window, or the record dialog for an empty site.
    btnTerminer->setText(ListBoxAssistantSite->item(method == ManualControllers ? 1 : 2)->text());
    const bool empty = method == EmptySite;
    btnSuivant->setHidden(empty);
    btnTerminer->setHidden(!empty);
    ShowDefaultButton(empty ? btnTerminer : btnSuivant, true);
}

void TAssistantSite::edSiteChange() {
    btnSuivant->setEnabled(!edSite->text().isEmpty());
}

void TAssistantSite::edNbCentralesChange() {
    const int count = edNbCentrales->text().toInt();
    // An empty or unreadable text converts to 0 and so disables the button, as does a number above
    // the limit.
    btnSuivant->setEnabled(count >= 1 && count <= SiteWizardModules::ControllerCount);
}

// ------------------------------------------------------------------ sectors

ModalResult TAssistantSite::RunSectorDialog(qint32& validity, QString& label) {
    // When set, this function stands in for the real dialog and receives the same two values to
    // change.
    if (sectorDialog_)
        return sectorDialog_(this, validity, label);
    TdlgSociete dialog(this, validity, label, messages_);
    const auto result = ModalResult(dialog.exec());
    // The arguments are changed on `Ok` alone, so a cancelled dialog leaves the caller's values as
    // they were.
    if (result == ModalResult::Ok) {
        validity = dialog.Validity();
        label = dialog.Label();
    }
    return result;
}

void TAssistantSite::EnableSectorButtons() {
    btnAjouterSociete->setEnabled(int(sectorList_.size()) < MaxSectors);
    btnSupprimerSociete->setEnabled(sectorList_.size() > 1);
}

void TAssistantSite::btnAjouterSocieteClick() {
    // The button is disabled at the limit as well; the test keeps the rule for calls that do not
    // come from a click.
    if (int(sectorList_.size()) >= MaxSectors)
        return;
    qint32 validity = TdlgSociete::Valid;
    QString label;
    if (RunSectorDialog(validity, label) == ModalResult::Ok) {
        // The new row and the new list entry both go to the end. Row and list index must stay
        // equal, because changing and deleting use the grid's row to address `sectorList_`.
        const int row = sgSocietes->rowCount();
        sgSocietes->setRowCount(row + 1);
        sgSocietes->setItem(row, 0, new QTableWidgetItem(label));
        sgSocietes->setItem(row, 1, new QTableWidgetItem(MessageTable::Textes(TextYes + validity)));
        sectorList_.push_back({label, validity});
    }
    EnableSectorButtons();
}

void TAssistantSite::btnModifierSocieteClick() {
    const int row = sgSocietes->currentRow();
    if (row < 0 || row >= int(sectorList_.size()))
        return;
    // The dialog works on copies, so neither the list nor the grid changes unless it ends with
    // `Ok`.
    qint32 validity = sectorList_[row].validity;
    QString label = sectorList_[row].label;
    if (RunSectorDialog(validity, label) != ModalResult::Ok)
        return;
    sectorList_[row] = {label, validity};
    sgSocietes->setItem(row, 0, new QTableWidgetItem(label));
    sgSocietes->setItem(row, 1, new QTableWidgetItem(MessageTable::Textes(TextYes + validity)));
}

// Fills the grid again from `sectorList_`, which is the reference; surplus rows disappear with the
// new row count.
void TAssistantSite::RewriteSectorGrid() {
    sgSocietes->setRowCount(int(sectorList_.size()));
    for (int row = 0; row < int(sectorList_.size()); ++row) {
        sgSocietes->setItem(row, 0, new QTableWidgetItem(sectorList_[row].label));
        sgSocietes->setItem(
            row, 1,
            new QTableWidgetItem(MessageTable::Textes(TextYes + sectorList_[row].validity)));
    }
}

void TAssistantSite::btnSupprimerSocieteClick() {
    const int row = sgSocietes->currentRow();
    // The site keeps at least one sector (the button is disabled then too).
    if (row < 0 || row >= int(sectorList_.size()) || sectorList_.size() <= 1)
        return;
    // The save gives the first entry to the sector that comes with a new database and creates the
    // others in order. Deleting row 0 thus makes the next sector take that place.
    sectorList_.erase(sectorList_.begin() + row);
    RewriteSectorGrid();
    EnableSectorButtons();
}

// ------------------------------------------------------------------ users

bool TAssistantSite::sgUtilisateursCanEditCell(int row, int) const {
    return row >= 0;
}

// Answers the message without showing it, so that it can serve both the check with a box and the
// silent one in `setModelData`.
QString TAssistantSite::sgUtilisateursCellRefusal(int row, int column, const QString& value) const {
    if (column == 0)
        return SiteWizardValidation::CheckUserLabel(value);
    // The row's own badge is left out; otherwise an unchanged number would be refused as its own
    // duplicate. Empty badges of other rows do no harm, since an empty value already fails on its
    // length.
    QStringList others;
    for (int other = 0; other < sgUtilisateurs->rowCount(); ++other)
        if (other != row && sgUtilisateurs->item(other, 1))
            others << sgUtilisateurs->item(other, 1)->text();
    return SiteWizardValidation::CheckBadge(value, others);
}

// Shows the refusal in a modal box, during which events go on being handled. The caller must not
// count on its editor still existing afterwards.
bool TAssistantSite::sgUtilisateursCellValidate(int row, int column, const QString& value) {
    const QString refusal = sgUtilisateursCellRefusal(row, column, value);
    if (refusal.isEmpty())
        return true;
    messages_.Error(refusal);
    return false;
}

void TAssistantSite::btnOperateurAjouterClick() {
    if (sgUtilisateurs->rowCount() >= MaxUsers) {
        messages_.Error(MessageTable::Textes(TextMaxUsers));
        return;
    }
    const int row = sgUtilisateurs->rowCount();
    sgUtilisateurs->setRowCount(row + 1);
    // Written straight into the grid, without passing through the delegate's checks. The first row
    // gets number 1.
    sgUtilisateurs->setItem(
        row, 0,
        new QTableWidgetItem(MessageTable::Textes(TextUser) + ' ' + QString::number(row + 1)));
    // An empty badge is allowed as long as the cell is left alone: the save then creates the user
    // without an identifier. Once edited, the cell has to hold 4 to 16 digits.
    sgUtilisateurs->setItem(row, 1, new QTableWidgetItem(QString()));
    // The label already has a default, so the badge cell is made current as the next one to fill
    // in.
    sgUtilisateurs->setCurrentCell(row, 1);
}

void TAssistantSite::btnOperateurSupprimerClick() {
    const int row = sgUtilisateurs->currentRow();
    if (row < 0)
        return;
    // The default labels of the rows below are not renumbered.
    sgUtilisateurs->removeRow(row);
}

// ------------------------------------------------------------------ controller page

void TAssistantSite::ShowBusesOfModel() {
    // Starts at index 2 because the first two buses are shown for either model; just buses 3 and 4
    // depend on it.
    for (int bus = 2; bus < SiteWizardModules::BusCount; ++bus) {
        lbBus[bus]->setHidden(!modules_.BusVisible(bus));
        treeViews_[bus]->setHidden(!modules_.BusVisible(bus));
    }
}

void TAssistantSite::cbModeleChange() {
    // The trees need no rebuild: a hidden bus keeps its modules in the wizard and shows them again
    // when the model is changed back. The save leaves out buses the model does not have.
    modules_.SetControllerModel(cbModele->currentIndex());
    ShowBusesOfModel();
}

void TAssistantSite::TabControl1Change() {
    // The index is -1 when the bar has no tabs.
    const int controller = TabControl1->currentIndex();
    if (controller < 0)
        return;
    // Must come first: `BusVisible` and `Nodes`, used below without a controller argument, answer
    // for the controller selected here.
    modules_.SelectController(controller);
    cbModele->setCurrentIndex(modules_.ControllerModel(controller));
    ShowBusesOfModel();
    for (int bus = 0; bus < SiteWizardModules::BusCount; ++bus)
        RebuildTree(bus);
}

void TAssistantSite::RebuildTree(int bus) {
    // Setting flags and icons on items that are already in the tree emits `itemChanged`, which
    // must not be taken for an edit.
    rebuilding_ = true;
    QTreeWidget* tree = treeViews_[bus];
    tree->clear();
    // Rows are added in the order of the nodes, so that the row number can serve as the node's
    // index later.
    for (const SiteWizardModules::Node& node : modules_.Nodes(bus)) {
        auto* top = new QTreeWidgetItem(tree, {node.text});
        top->setFlags(top->flags() | Qt::ItemIsEditable);
        const bool reader = node.module->IsReaderModule();
        top->setIcon(0, imageList_.value(reader ? ImageReaderModule : ImageVxmModule));
        for (const QString& child : node.children) {
            auto* item = new QTreeWidgetItem(top, {child});
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            item->setIcon(0, imageList_.value(ImageReader));
        }
        top->setExpanded(true);
    }
    // The flag is a plain switch, not a counter. A caller that sets it itself would find it
    // cleared after this method.
    rebuilding_ = false;
}

// Walks the tree from top to bottom, which gives a fixed order that `selectedItems` does not
// promise. A child index of -1 means the module itself: module row 1 selected with its second
// reader gives {1, -1} and then {1, 1}.
std::vector<SiteWizardModules::NodeRef> TAssistantSite::SelectedNodes(int bus) const {
    std::vector<SiteWizardModules::NodeRef> selection;
    QTreeWidget* tree = treeViews_[bus];
    for (int top = 0; top < tree->topLevelItemCount(); ++top) {
        QTreeWidgetItem* item = tree->topLevelItem(top);
        if (item->isSelected())
            selection.push_back({top, -1});
        for (int child = 0; child < item->childCount(); ++child)
            if (item->child(child)->isSelected())
                selection.push_back({top, child});
    }
    return selection;
}

void TAssistantSite::TreeView1DragDrop(int bus, const DragSource& source) {
    // Guards the target here and the source bus below, as the number of the source was read from
    // the text of the drag.
    if (bus < 0 || bus >= SiteWizardModules::BusCount)
        return;
    if (source.kind == DragSource::Picture) {
        modules_.DropPicture(bus, source.value);
    } else if (source.kind == DragSource::Tree && source.value >= 0 &&
               source.value < SiteWizardModules::BusCount) {
        // The selection is read before any rebuild, since clearing the source tree would lose it.
        // The outcome of the move needs no test: both trees are redrawn from `modules_` and show
        // whatever it now holds.
        modules_.MoveNodes(source.value, SelectedNodes(source.value), bus);
        RebuildTree(source.value);
    } else {
        return;
    }
    RebuildTree(bus);
}

void TAssistantSite::imgCorbeilleDragDrop(int sourceBus) {
    if (sourceBus < 0 || sourceBus >= SiteWizardModules::BusCount)
        return;
    modules_.BinNodes(sourceBus, SelectedNodes(sourceBus));
    RebuildTree(sourceBus);
}

void TAssistantSite::TreeView1Edited(int bus, QTreeWidgetItem* item, const QString& text) {
    if (!item)
        return;
    // Turns the item back into its position: a reader gets the row of its module and its own
    // index, a module gets its row and -1.
    SiteWizardModules::NodeRef ref;
    QTreeWidget* tree = treeViews_[bus];
    if (QTreeWidgetItem* parent = item->parent()) {
        ref = {tree->indexOfTopLevelItem(parent), parent->indexOfChild(item)};
    } else {
        ref = {tree->indexOfTopLevelItem(item), -1};
    }
    if (!modules_.EditNode(bus, ref, text)) {
        // Refused: the node shows its text again.
        const SiteWizardModules::Node* node =
            ref.top >= 0 && ref.top < int(modules_.Nodes(bus).size())
                ? &modules_.Nodes(bus)[ref.top]
                : nullptr;
        if (node) {
            // Without the flag, putting the old text back would emit `itemChanged` and call this
            // method again.
            rebuilding_ = true;
            item->setText(0, ref.child < 0 ? node->text : node->children.value(ref.child));
            rebuilding_ = false;
        }
    }
}

// ------------------------------------------------------------------ save and close

SiteWizardSave::Content TAssistantSite::Content() const {
    SiteWizardSave::Content content;
    content.siteName = edSite->text();
    content.sectors = sectorList_;
    // The order of the rows matters to the save: when a badge number occurs twice, the first row
    // that holds it keeps it.
    for (int row = 0; row < sgUtilisateurs->rowCount(); ++row) {
        const QTableWidgetItem* label = sgUtilisateurs->item(row, 0);
        const QTableWidgetItem* badge = sgUtilisateurs->item(row, 1);
        content.users.push_back(
            {label ? label->text() : QString(), badge ? badge->text() : QString()});
    }
    content.searchControllers = !searchWindow_.isNull();
    // Also filled in for the automatic search, where the save returns before it looks at the count
    // or the modules.
    content.controllerCount = edNbCentrales->text().toInt();
    // Points to the wizard's own member rather than a copy. This holds because `Run` finishes
    // before the wizard can be destroyed.
    content.modules = &modules_;
    return content;
}

void TAssistantSite::btnTerminerClick() {
    // On the first page the button is visible for the empty site alone. The wizard closes without
    // saving and leaves the description to the record dialog.
    if (ActivePageIndex() == tsAccueil) {
        done(int(ModalResult::No));
        return;
    }
    // One save at a time: a second press while the error box of the first is up does nothing.
    if (saving_)
        return;
    // Set before `Run` and cleared right after it, so that a nested press cannot start a second
    // save on the same `save_` object.
    saving_ = true;
    btnTerminer->setEnabled(false);
    const bool saved = save_.Run(Content());
    btnTerminer->setEnabled(true);
    saving_ = false;
    if (!saved) {
        // Nothing of the failed save is left; the wizard stays on its page.
        messages_.Error(MessageTable::Textes(TextCreationError));
        setResult(int(ModalResult::None));
        return;
    }
    // Copied because `RunModal` reads the name from the wizard after it has closed.
    databaseFileName_ = save_.DatabaseFileName();
    // The search comes after the save because the site it fills must exist by then. Its result is
    // not looked at: the site has been written, so the wizard ends with `Ok` either way.
    if (searchWindow_) {
        hide();
        searchWindow_->exec();
    }
    done(int(ModalResult::Ok));
}

// Reached by Escape and by the window's close box. Any answer other than yes returns without
// calling `done`, which keeps the wizard open with its entries.
void TAssistantSite::reject() {
    if (messages_.Question(MessageTable::Textes(TextQuitWizard), MessageButtons::YesNo) !=
        MessageAnswer::Yes)
        return;
    done(int(ModalResult::Cancel));
}

} // namespace tess
