/*
 * Runs an equipment diagnostic in three successive queries to all targets and shows the outcome as
 * a coloured tree. Each query goes out through FrameExploitation, and its end comes back as a
 * window message that event() passes to OnDispatchDone, which stores the answers in model_ and
 * starts a short timer for the next query. The member step_ ties this chain together, since it
 * tells both the timer and the end handler which query is current. After the third answer, the
 * model is compared with the reader and VXM tables of the site database and turned into rows. The
 * same model later supplies the SQL updates of the supervision button.
 */
#include "workstation/commands/TForm_Diagnostic_Equipements.h"
#include "common/firebird/JoiningTransaction.h"

#include "common/PictureHelpers.h"
#include "common/commands/TCommandFrame.h"
#include "common/commands/TCommandTargets.h"
#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"
#include "workstation/commands/CommandWindowLook.h"
#include "workstation/commands/TForm_Cde_Lecteurs.h"
#include "workstation/commands/TFrameExploitation.h"
#include "workstation/core/Rights.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

// ListBoxDiagnosticEquipements.
enum Text {
    // These values index texts_, so their order must match the list given in the constructor:
    // txtExecuted is 4 and selects "commande exécutée", the fifth text.
    txtCentralesError,
    txtConnexionError,
    txtReadersError,
    txtVxmError,
    txtExecuted,
    txtTreeHint,
    txtSupervisionError
};

// The position in this list is the hint number that the model puts in each row, so inserting or
// moving a text shifts the ones after it. Numbers 0 to 4 speak of the controller, 5 to 7 of the
// bus, 8 to 13 of a reader and 14 to 19 of a VXM module.
const QStringList& HintTexts() {
    static const QStringList texts = {
        QStringLiteral("Centrale OK"),
        QString::fromUtf8("Centrale non sélectionnée dans la liste"),
        QString::fromUtf8("Erreur, centrale ne répond pas"),
        QString::fromUtf8("Erreur, centrale en défaut"),
        QString::fromUtf8("Erreur, module en défaut sur la centrale"),
        QStringLiteral("Bus OK"),
        QString::fromUtf8("Erreur, module en défaut sur le bus"),
        QString::fromUtf8("Erreur, un module n'est pas reconnu"),
        QStringLiteral("Lecteur QRN OK"),
        QString::fromUtf8("Erreur, le lecteur est en défaut"),
        QString::fromUtf8("Erreur, le lecteur n'est pas reconnu"),
        QString::fromUtf8("Attention, le lecteur n'est pas transféré"),
        QString::fromUtf8("Erreur, le lecteur est différent de la base de données"),
        QString::fromUtf8("Attention, le lecteur n'existe pas dans la base de données"),
        QStringLiteral("Module VXM OK"),
        QString::fromUtf8("Erreur, le module VXM est en défaut"),
        QString::fromUtf8("Erreur, le module VXM n'est pas reconnu"),
        QString::fromUtf8("Attention, le module VXM n'est pas transféré"),
        QString::fromUtf8("Erreur, le module VXM est différent de la base de données"),
        QString::fromUtf8("Attention, le module VXM n'existe pas dans la base de données")};
    return texts;
}

constexpr int kPictureSize = 16;
// Also the number of the last query, used as a case label in OnDispatchDone. A longer sequence
// needs new branches there and in Timer_EtatTimer, which goes straight from 2 to this value.
constexpr int kSteps = 3;
constexpr int kStepDelayMs = 100;

} // namespace

// Text colours of the equipment column. BuildTree uses Grey for whatever the model marks as
// neither green nor red.
const QColor TForm_Diagnostic_Equipements::Green(0x00, 0x80, 0x00);
const QColor TForm_Diagnostic_Equipements::Red(0xFF, 0x00, 0x00);
const QColor TForm_Diagnostic_Equipements::Grey(0x80, 0x80, 0x80);

// Builds the widgets and reads the controllers, but sends nothing: the first diagnostic starts
// when the window is shown. context.messages must not be null, as it is dereferenced here and used
// for every error.
TForm_Diagnostic_Equipements::TForm_Diagnostic_Equipements(QWidget* owner, Session* session,
                                                           const CommandContext& context)
    : QDialog(owner), session_(session), context_(context),
      texts_({QStringLiteral("BD erreur centrales"), QStringLiteral("BD erreur Connexion"),
              QStringLiteral("BD erreur modules lecteurs prox"),
              QStringLiteral("BD erreur modules VXM E/S"), QString::fromUtf8("commande exécutée"),
              QStringLiteral("Passer la souris dans la liste des équipements"),
              QStringLiteral("BD erreur MAJ table modules superviseur.")}) {
    setObjectName(QStringLiteral("Form_Diagnostic_Equipements"));
    ApplyCommandWindowLook(*this);
    setWindowTitle(QString::fromUtf8("Diagnostic équipements"));
    setProperty("HelpContext", HelpContext);
    resize(610, 434);

    // The order of the names matters, because the model designates a picture by its index in
    // pictures_: 0 is Diag_Normal and 3 is Diag_Attention.
    QList<QPixmap> pixmaps;
    for (const char* name : {"Diag_Normal", "Diag_Defaut", "Diag_Erreur", "Diag_Attention"})
        AddResourceBitmapToImageList(QString::fromLatin1(name), kPictureSize, kPictureSize,
                                     pixmaps);
    for (const QPixmap& pixmap : pixmaps)
        pictures_ << QIcon(pixmap);

    FrameExploitation = new TFrameExploitation(*context_.messages, context_.database, this);
    HTMLTreeList_Equipements = new QTreeWidget(this);
    HTMLTreeList_Equipements->setObjectName(QStringLiteral("HTMLTreeList_Equipements"));
    // These six headings also set the column count, which BuildTree goes through to put the
    // tooltip on every cell of a row.
    HTMLTreeList_Equipements->setHeaderLabels(
        {QStringLiteral("Equipements"), QStringLiteral("Communication"),
         QStringLiteral("Autosurveillance"), QStringLiteral("Tension basse"),
         QString::fromUtf8("Défaut secteur"), QString::fromUtf8("Alim. supplétive")});
    HTMLTreeList_Equipements->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HTMLTreeList_Equipements->setIconSize(QSize(kPictureSize, kPictureSize));
    HTMLTreeList_Equipements->setColumnWidth(colEquipment, 200);
    HTMLTreeList_Equipements->setToolTip(Text(txtTreeHint));

    Button_Diagnostic = new QPushButton(QStringLiteral("Diagnostic"), this);
    Button_Diagnostic->setObjectName(QStringLiteral("Button_Diagnostic"));
    connect(Button_Diagnostic, &QPushButton::clicked, this,
            &TForm_Diagnostic_Equipements::Button_DiagnosticClick);
    SpeedButtonVisuLecteurs = new QToolButton(this);
    SpeedButtonVisuLecteurs->setObjectName(QStringLiteral("SpeedButtonVisuLecteurs"));
    SpeedButtonVisuLecteurs->setToolTip(QStringLiteral("Afficher le diagnostic des lecteurs."));
    SpeedButtonVisuLecteurs->setText(QStringLiteral("..."));
    connect(SpeedButtonVisuLecteurs, &QToolButton::clicked, this,
            &TForm_Diagnostic_Equipements::SpeedButtonVisuLecteursClick);
    SpeedButton_Superviseur = new QToolButton(this);
    SpeedButton_Superviseur->setObjectName(QStringLiteral("SpeedButton_Superviseur"));
    SpeedButton_Superviseur->setToolTip(QStringLiteral("Synchroniser les modules avec Quorvane."));
    SpeedButton_Superviseur->setText(QStringLiteral("Q"));
    connect(SpeedButton_Superviseur, &QToolButton::clicked, this,
            &TForm_Diagnostic_Equipements::SpeedButton_SuperviseurClick);

    Timer_Etat = new QTimer(this);
    Timer_Etat->setInterval(kStepDelayMs);
    connect(Timer_Etat, &QTimer::timeout, this, &TForm_Diagnostic_Equipements::Timer_EtatTimer);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button_Diagnostic);
    buttons->addStretch();
    buttons->addWidget(
        new QLabel(QStringLiteral("Visualisation fonctionnement des lecteurs "), this));
    buttons->addWidget(SpeedButtonVisuLecteurs);
    buttons->addWidget(SpeedButton_Superviseur);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FrameExploitation);
    layout->addWidget(HTMLTreeList_Equipements, 1);
    layout->addLayout(buttons);

    // The reader window as its own tile opens it.
    openReaderWindow_ = [this](QWidget* owner) {
        // A copy is changed, so this window keeps its own right key while the reader window gets
        // the one of its tile. The call to exec() returns only once that window is closed, so the
        // local objects outlive its use.
        CommandContext readersContext = context_;
        readersContext.rightKey = QStringLiteral("command_accessPoint");
        TForm_Cde_Lecteurs readers(owner, session_, readersContext);
        readers.exec();
    };

    FrameExploitation->LoadTargets();
    LoadControllers();
    step_ = 0;
}

TForm_Diagnostic_Equipements::~TForm_Diagnostic_Equipements() = default;

// An index outside the list gives an empty string, and so an empty tooltip, rather than a failure.
QString TForm_Diagnostic_Equipements::HintText(int index) {
    return HintTexts().value(index);
}

QString TForm_Diagnostic_Equipements::Text(int index) const {
    return texts_.value(index);
}

// Fills the model in two passes: CENTRALES says which controllers exist and gives their model,
// then CONNEXION says which are selected. BuildTree compares with the database only the
// controllers that are both present and selected.
void TForm_Diagnostic_Equipements::LoadControllers() {
    model_.ClearControllers();
    QSqlDatabase db = context_.database ? context_.database() : QSqlDatabase();
    QSqlQuery read(db);
    int code = SiteOperationSupport::Select(
        read, QStringLiteral("SELECT CONFIG_NUM, CONFIG_REF FROM CENTRALES"), {},
        [&](const QSqlQuery& row) {
            const int number = row.value(0).toInt();
            // Controllers are numbered from 1, and a row with a number outside the range is
            // ignored without a message.
            if (number >= 1 && number <= EquipmentDiagnostic::Controllers) {
                EquipmentDiagnostic::Controller& controller = model_.ControllerRecord(number);
                controller.present = true;
                controller.model = SiteOperationSupport::TrimmedChar(row.value(1));
            }
            return true;
        });
    if (!SiteOperationSupport::IsSuccess(code))
        context_.messages->Error(Text(txtCentralesError));
    bool shortLetters = false;
    code = SiteOperationSupport::Select(
        read, QStringLiteral("SELECT DEMARRAGE, CENT_TCP_IP FROM CONNEXION"), {},
        [&](const QSqlQuery& row) {
            const QString letters = row.value(1).toString();
            // A string with fewer letters than there are controllers is refused as a whole: no
            // selection is taken from it, and the flag leads to the same message as a failed read.
            if (letters.size() < EquipmentDiagnostic::Controllers) {
                shortLetters = true;
                return false;
            }
            // The letter at index i belongs to controller i + 1, so an "O" in third place selects
            // controller 3. Any other letter, a lowercase "o" included, leaves the controller
            // unselected.
            for (int i = 0; i < EquipmentDiagnostic::Controllers; ++i)
                model_.ControllerRecord(i + 1).selected = letters.at(i) == QLatin1Char('O');
            return false;
        });
    if (!SiteOperationSupport::IsSuccess(code) || shortLetters)
        context_.messages->Error(Text(txtConnexionError));
}

// Called with false when a diagnostic or a supervision update begins and with true at its end, so
// that neither can be started over the other. The right is checked again on every call, so
// re-enabling never opens the reader button to an operator without it.
void TForm_Diagnostic_Equipements::SetButtonsEnabled(bool enabled) {
    Button_Diagnostic->setEnabled(enabled);
    // The reader window opens only for an operator who may open it from its own tile.
    SpeedButtonVisuLecteurs->setEnabled(
        enabled &&
        context_.HasRight(session_, QStringLiteral("command_accessPoint"), RightConsult));
    SpeedButton_Superviseur->setEnabled(enabled);
}

void TForm_Diagnostic_Equipements::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing starts a diagnostic by itself. When the window is hidden and shown
    // again, the tree stays as it was.
    if (!shownOnce_) {
        shownOnce_ = true;
        Button_DiagnosticClick();
    }
}

// Starts the sequence from query 1. The buttons stay disabled until the end of the third dispatch,
// where OnDispatchDone enables them again.
void TForm_Diagnostic_Equipements::Button_DiagnosticClick() {
    SetButtonsEnabled(false);
    HTMLTreeList_Equipements->clear();
    // Set before the sending, because OnDispatchDone chooses what to do with the answers from this
    // value alone.
    step_ = 1;
    FrameExploitation->Send(TCommandFrame::DiagnosticQuery(1), 0, TCommandTargets::AllTargets);
}

void TForm_Diagnostic_Equipements::Timer_EtatTimer() {
    // A QTimer repeats by default, so it is stopped here to send one query per start.
    // OnDispatchDone starts it again when another query is due.
    Timer_Etat->stop();
    if (step_ == 1) {
        HTMLTreeList_Equipements->clear();
        step_ = 2;
    } else {
        step_ = kSteps;
    }
    FrameExploitation->Send(TCommandFrame::DiagnosticQuery(step_), 0, TCommandTargets::AllTargets);
}

// Reads the engine's slots before the next query is sent, since each dispatch is read from that
// same place. The first answers are stored as types, the second are merged into them, and the
// third are left to BuildTree.
void TForm_Diagnostic_Equipements::OnDispatchDone() {
    switch (step_) {
    case 1:
        model_.StoreTypes(FrameExploitation->Engine().Slots());
        Timer_Etat->start();
        break;
    case 2:
        model_.MergeTypes(FrameExploitation->Engine().Slots());
        Timer_Etat->start();
        break;
    case kSteps:
        BuildTree();
        SetButtonsEnabled(true);
        break;
    default:
        // Step 0: the end of another dispatch than a diagnostic's.
        break;
    }
}

// Reads the modules that the database declares for one controller and hands them to the model. A
// failed read shows its message but does not stop the method: the modules gathered up to then,
// possibly none, are still compared.
void TForm_Diagnostic_Equipements::CompareWithDatabase(int controller) {
    using Module = EquipmentDiagnostic::DatabaseModule;
    QSqlDatabase db = context_.database ? context_.database() : QSqlDatabase();
    QSqlQuery read(db);
    QList<Module> readers;
    bool emptyType = false;
    // The type of a module is the first character of its reference. An empty or null reference has
    // none, so the flag is raised and the caller reports it as a read error.
    const auto typeOf = [&](const QVariant& reference, char& type) {
        const QString text = reference.toString();
        if (text.isEmpty()) {
            emptyType = true;
            return false;
        }
        type = text.at(0).toLatin1();
        return true;
    };
    // A row whose bus or address lies outside the 144 positions is skipped.
    int code = SiteOperationSupport::Select(
        read,
        QStringLiteral("SELECT NUM_LECT, ID_CENTRALE, NUMERO_BUS, REF FROM LECTEURS"
                       " WHERE ID_CENTRALE = ? ORDER BY NUM_LECT"),
        {controller}, [&](const QSqlQuery& row) {
            Module module;
            if (!typeOf(row.value(3), module.type))
                return false;
            module.position =
                EquipmentDiagnostic::ReaderPosition(row.value(0).toInt(), row.value(2).toInt());
            if (module.position >= 0)
                readers << module;
            return true;
        });
    if (!SiteOperationSupport::IsSuccess(code) || emptyType)
        context_.messages->Error(Text(txtReadersError));
    QList<Module> vxms;
    // The flag is shared by both reads and must be cleared, or an empty reader reference would
    // also be reported as a VXM error.
    emptyType = false;
    code = SiteOperationSupport::Select(
        read,
        QStringLiteral("SELECT ID_CENTRALE, VXM_BUS, VXM_ADR, VXM_REF FROM T_VXM"
                       " WHERE ID_CENTRALE = ? ORDER BY VXM_BUS"),
        {controller}, [&](const QSqlQuery& row) {
            Module module;
            if (!typeOf(row.value(3), module.type))
                return false;
            module.position =
                EquipmentDiagnostic::VxmPosition(row.value(1).toInt(), row.value(2).toInt());
            if (module.position >= 0)
                vxms << module;
            return true;
        });
    if (!SiteOperationSupport::IsSuccess(code) || emptyType)
        context_.messages->Error(Text(txtVxmError));
    model_.CompareWithDatabase(controller, readers, vxms);
}

// Finishes the diagnostic. The order matters: the states of the third answer are stored,
// unrecognised modules are marked, the database is compared, and only then are the rows built from
// the result.
void TForm_Diagnostic_Equipements::BuildTree() {
    // Back to 0 at once, so that the end of a later dispatch from the frame falls in the default
    // branch of OnDispatchDone and does not rebuild the tree.
    step_ = 0;
    model_.StoreStates(FrameExploitation->Engine().Slots());
    model_.MarkNotRecognised();
    for (int controller = 1; controller <= EquipmentDiagnostic::Controllers; ++controller) {
        const EquipmentDiagnostic::Controller& record = model_.ControllerRecord(controller);
        if (record.present && record.selected)
            CompareWithDatabase(controller);
    }
    bool shown = false;
    const QList<EquipmentDiagnostic::Row> rows = model_.BuildRows(&shown);

    QTreeWidget* tree = HTMLTreeList_Equipements;
    tree->setUpdatesEnabled(false);
    tree->clear();
    // Holds the latest item of levels 0 and 1. Rows are expected parent first: a level 2 row goes
    // under the latest level 1 item, and a row with no parent yet is placed at the top.
    QTreeWidgetItem* parents[2] = {nullptr, nullptr};
    for (const EquipmentDiagnostic::Row& row : rows) {
        QTreeWidgetItem* item = nullptr;
        if (row.level == 0 || !parents[row.level - 1])
            item = new QTreeWidgetItem(tree);
        else
            item = new QTreeWidgetItem(parents[row.level - 1]);
        if (row.level < 2)
            parents[row.level] = item;
        item->setText(colEquipment, row.label);
        const QColor colour = row.colour == EquipmentDiagnostic::Colour::Green ? Green
                              : row.colour == EquipmentDiagnostic::Colour::Red ? Red
                                                                               : Grey;
        item->setForeground(colEquipment, colour);
        item->setData(colEquipment, DataRole, row.hint);
        for (int column = 0; column < tree->columnCount(); ++column)
            item->setToolTip(column, HintText(row.hint));
        for (int cell = 0; cell < row.pictures.size(); ++cell) {
            const int picture = row.pictures.at(cell);
            // The picture number is kept as data even when it has no icon. A value such as -1
            // leaves the cell without a picture but can still be read from the item.
            item->setData(colCommunication + cell, DataRole, picture);
            if (picture >= 0 && picture < pictures_.size())
                item->setIcon(colCommunication + cell, pictures_.at(picture));
        }
    }
    tree->expandAll();
    tree->setUpdatesEnabled(true);
    if (shown)
        FrameExploitation->ShowStatus(Text(txtExecuted), TStatusColour::WindowText);
}

void TForm_Diagnostic_Equipements::SpeedButtonVisuLecteursClick() {
    // The right is tested here as well as on the button, so a direct call to this slot also
    // respects it.
    if (!context_.HasRight(session_, QStringLiteral("command_accessPoint"), RightConsult))
        return;
    if (openReaderWindow_)
        openReaderWindow_(this);
}

// Runs the updates that the model draws from the diagnostic, with the buttons disabled meanwhile.
// One message is shown for each failed statement, so two failures out of five give two messages
// and three applied updates.
void TForm_Diagnostic_Equipements::SpeedButton_SuperviseurClick() {
    SetButtonsEnabled(false);
    QSqlDatabase db = context_.database ? context_.database() : QSqlDatabase();
    // Each statement in a transaction of its own: a failure is shown and the next one runs.
    for (const EquipmentDiagnostic::Update& update : model_.SupervisionUpdates()) {
        QSqlQuery query(db);
        // When no transaction could be started, the statement is still tried, and its own result
        // decides alone: there is then nothing to commit or roll back here.
        const bool began = db.isOpen() && db.transaction();
        const int code = SiteOperationSupport::Execute(query, update.sql, update.values);
        if (SiteOperationSupport::IsSuccess(code) &&
            (!began || JoiningTransaction::CommitConnection(db)))
            continue;
        if (began)
            db.rollback();
        context_.messages->Error(Text(txtSupervisionError));
    }
    SetButtonsEnabled(true);
}

bool TForm_Diagnostic_Equipements::event(QEvent* event) {
    // The end of a dispatch arrives as a posted window message wrapped in a Qt event. Returning
    // true marks it as handled, and everything else goes to QDialog.
    if (WindowMessageEvent::MessageOf(event) == WM_COMMAND_DISPATCH_DONE) {
        OnDispatchDone();
        return true;
    }
    return QDialog::event(event);
}

} // namespace tess
