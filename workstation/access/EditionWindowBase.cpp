#include "workstation/access/EditionWindowBase.h"
#include "common/firebird/JoiningTransaction.h"

#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/LiveUpdateSend.h"
#include "workstation/access/SaveQuestion.h"
#include "workstation/access/SectorCheckList.h"
#include "workstation/access/SectorChecks.h"
#include "workstation/access/ValidityLetter.h"
#include "workstation/core/Rights.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/core/TfrmParentChild.h"
#include "workstation/core/WindowFit.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/sitedb/SiteWizardValidation.h"
#include "workstation/sitedb/TdmSite.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace tess {

namespace {
// lstTextes 3 read error, 4 creation error, 5 write error, 6 deletion error, 172 live update
// busy; lstInfos 76 the last sector.
constexpr int kTextReadFailed = 3;
constexpr int kTextCreateFailed = 4;
constexpr int kTextWriteFailed = 5;
constexpr int kTextDeleteFailed = 6;
constexpr int kTextControllersBusy = 172;
constexpr int kInfoLastSector = 76;
} // namespace

EditionWindowBase::EditionWindowBase(QWidget* owner, Session* session, qint32 recordId,
                                     const AccessContext& context,
                                     const EditionWindowParameters& parameters)
    : QDialog(nullptr), session_(session), context_(context), parameters_(parameters),
      owner_(owner), recordId_(recordId), buffer_(parameters.table, parameters.idColumn) {
    setObjectName(parameters_.objectName);
    setWindowTitle(parameters_.caption);
    setProperty("HelpContext", parameters_.helpContext);
    TfrmParentChild::SetTagOf(this, TfrmParentChild::EditionWindowTag);
    setProperty(EditionWindowLookup::RecordIdProperty, recordId_);
    BuildComponents();
    // The button-only variant shows Save only to whoever may change the row.
    if (parameters_.saveGate == EditionWindowParameters::SaveGate::Hide)
        btnValider->setVisible(OperatorHasRight(RightModify));
}

EditionWindowBase::~EditionWindowBase() = default;

void EditionWindowBase::BuildComponents() {
    auto* layout = new QVBoxLayout(this);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* top = new QVBoxLayout(Panel1);
    LabelNum = new QLabel(Panel1);
    LabelNum->setObjectName(QStringLiteral("LabelNum"));
    LabelNum->hide();
    top->addWidget(LabelNum);
    top->addWidget(new QLabel(QString::fromUtf8("Libellé:"), Panel1));
    edLibelle = new QLineEdit(Panel1);
    edLibelle->setObjectName(QStringLiteral("edLibelle"));
    edLibelle->setMaxLength(SiteWizardValidation::LabelLength);
    edLibelle->setToolTip(QStringLiteral("16 caractères ASCII (0-9,A-z)"));
    top->addWidget(edLibelle);
    connect(edLibelle, &QLineEdit::textEdited, this, [this] { Modified = true; });

    if (!parameters_.sectorColumn.isEmpty()) {
        grpSecteurs = new QGroupBox(QStringLiteral("Secteurs"), Panel1);
        auto* sectors = new QVBoxLayout(grpSecteurs);
        lboxSocietes = new QListWidget(grpSecteurs);
        lboxSocietes->setObjectName(QStringLiteral("lboxSocietes"));
        sectors->addWidget(lboxSocietes);
        top->addWidget(grpSecteurs);
        connect(lboxSocietes, &QListWidget::itemChanged, this,
                [this](QListWidgetItem* item) { lboxSocietesClickCheck(item); });
    }

    grpValidation = new QGroupBox(QStringLiteral("Validation"), Panel1);
    grpValidation->setObjectName(QStringLiteral("grpValidation"));
    auto* validation = new QHBoxLayout(grpValidation);
    rbtnOui = new QRadioButton(QStringLiteral("Oui"), grpValidation);
    rbtnOui->setObjectName(QStringLiteral("rbtnOui"));
    rbtnOui->setChecked(true);
    rbtnNon = new QRadioButton(QStringLiteral("Non"), grpValidation);
    rbtnNon->setObjectName(QStringLiteral("rbtnNon"));
    chkExclu = new QCheckBox(parameters_.excludedCaption, grpValidation);
    chkExclu->setObjectName(QStringLiteral("chkExclu"));
    validation->addWidget(rbtnOui);
    validation->addWidget(rbtnNon);
    validation->addWidget(chkExclu);
    top->addWidget(grpValidation);
    connect(rbtnOui, &QRadioButton::clicked, this, [this] { grpValidationClick(); });
    connect(rbtnNon, &QRadioButton::clicked, this, [this] { grpValidationClick(); });
    connect(chkExclu, &QCheckBox::clicked, this, [this] { chkExcluClick(); });
    layout->addWidget(Panel1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->hide();
    layout->addWidget(PageControl1, 1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* bottom = new QHBoxLayout(Panel2);
    Label_Maj_Auto =
        new QLabel(QString::fromUtf8("Mise à jour automatique vers centrales."), Panel2);
    Label_Maj_Auto->setObjectName(QStringLiteral("Label_Maj_Auto"));
    Label_Maj_Auto->hide();
    btnValider = new QPushButton(QStringLiteral("Enregistrer"), Panel2);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), Panel2);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    bottom->addWidget(Label_Maj_Auto, 1);
    bottom->addWidget(btnValider);
    bottom->addWidget(btnAnnuler);
    layout->addWidget(Panel2);
    connect(btnValider, &QPushButton::clicked, this, [this] { btnValiderClick(); });
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { btnAnnulerClick(); });
}

// -------------------------------------------------------------------------- helpers

const FicheOperateur& EditionWindowBase::OperatorRecord() const {
    return AccessContext::OperatorOf(session_);
}

SiteOperator EditionWindowBase::Operator() const {
    return {OperatorRecord().Id, OperatorRecord().SectorMask};
}

bool EditionWindowBase::OperatorHasRight(qint32 mask) const {
    return context_.HasRight(session_, parameters_.rightsKey, mask);
}

void EditionWindowBase::Error(int textIndex) const {
    if (context_.messages)
        context_.messages->Error(MessageTable::Textes(textIndex));
}

bool EditionWindowBase::IsMdiChild() const {
    return qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
}

bool EditionWindowBase::LiveUpdateOn() const {
    return !Label_Maj_Auto->isHidden();
}

void EditionWindowBase::CloseLater() {
    // Only noted here: the close is posted once the first show has been delivered whole (see
    // showEvent), never from inside it.
    closingAtShow_ = true;
}

bool EditionWindowBase::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // Texts that change once the window is placed (a holder shown, a row read again, a text
    // set in the program's language) may make the layout need more than the window was given:
    // the window and its frame grow to it, never shrink, so that nothing is cut.
    if (event->type() == QEvent::LayoutRequest && shown_ && isVisible()) {
        const QSize least = WindowFit::LeastClient(*this, QSize());
        if (least.width() > width() || least.height() > height())
            WindowFit::Fit(*this, qobject_cast<QMdiSubWindow*>(parentWidget()), QSize());
    }
    return handled;
}

void EditionWindowBase::PostCloseAtShowEnd() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Closed meanwhile (its frame's close box, its list): nothing left to end.
            if (isHidden())
                return;
            if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
                frame->close();
            else
                reject();
        },
        Qt::QueuedConnection);
}

// -------------------------------------------------------------------------- show

void EditionWindowBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
        // As a window of its own (a view dialog) it is at least what its pages, built now,
        // need; as an MDI child its frame is fitted where it is placed.
        if (!IsMdiChild())
            WindowFit::Fit(*this, nullptr, QSize());
        // A window that ends itself at its first show closes through its frame once that
        // show is over. Posted from inside it, the close could run in an event loop the
        // loading runs (a modal message box): the MDI frame, still being shown, would be
        // closed and queued for deletion under its own show and then come up around a hidden
        // editor.
        if (closingAtShow_)
            PostCloseAtShowEnd();
    }
}

void EditionWindowBase::FormShow() {
    // The database server away: no blank editor, one plain refusal.
    if (!context_.DatabasesAvailable()) {
        CloseLater();
        return;
    }
    TForm_Maj_Auto_Centrales* live = context_.LiveUpdate();
    Label_Maj_Auto->setVisible(live && live->IsLinkEnabled());

    if (recordId_ == parameters_.newRecordId) {
        qint32 id = parameters_.newRecordId;
        if (CreateRow(id) != 0) {
            Error(kTextCreateFailed);
            CloseLater();
            return;
        }
        if (id == parameters_.newRecordId) {
            if (parameters_.fullText != 0)
                Error(parameters_.fullText);
            CloseLater();
            return;
        }
        recordId_ = id;
        setProperty(EditionWindowLookup::RecordIdProperty, recordId_);
        CreatedHere = true;
    }

    if (!LoadRow()) {
        Error(kTextReadFailed);
        // Through the close protocol, which deletes a row created here.
        CloseLater();
        return;
    }
    if (parameters_.saveGate == EditionWindowParameters::SaveGate::Disable) {
        btnValider->setEnabled(CanModify);
        Panel1->setEnabled(CanModify);
        PageControl1->setEnabled(CanModify);
    }
    // A new row counts as modified; what loading changed does not.
    Modified = CreatedHere;
}

bool EditionWindowBase::LoadRow() {
    try {
        if (!context_.site || !buffer_.Read(context_.site->ConnexionSite(), recordId_))
            return false;
        const TRecordRow& row = buffer_.Row();
        edLibelle->setText(row.value(parameters_.labelColumn).toString());
        if (!parameters_.validityColumn.isEmpty()) {
            const auto validity =
                ValidityLetter::FromLetter(row.value(parameters_.validityColumn).toString());
            if (!validity)
                return false;
            ShowValidity(*validity);
        }
        if (lboxSocietes) {
            FillSectorList();
            if (CreatedHere) {
                // A new row belongs to every sector the operator sees.
                SectorMask = SectorCheckList::ListedMask(*lboxSocietes);
            } else {
                SectorMask = qint32(row.value(parameters_.sectorColumn).toLongLong());
            }
            ShowSectorMask();
        }
        LoadControls(row);
        const bool mayModify = OperatorHasRight(RightModify);
        CanModify = mayModify &&
                    (!parameters_.sectorTest || SectorChecks::MayChange(SectorMask, Operator()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void EditionWindowBase::FillSectorList() {
    TextObjectList sectors;
    context_.site->ListSectors(sectors);
    fillingSectors_ = true;
    SectorCheckList::Fill(*lboxSocietes, sectors);
    fillingSectors_ = false;
}

void EditionWindowBase::ShowSectorMask() {
    fillingSectors_ = true;
    SectorCheckList::Show(*lboxSocietes, SectorMask);
    fillingSectors_ = false;
}

void EditionWindowBase::ShowValidity(const ValidityLetter& validity) {
    rbtnOui->setChecked(validity.valid);
    rbtnNon->setChecked(!validity.valid);
    chkExclu->setChecked(validity.valid && validity.excluded);
    chkExclu->setVisible(validity.valid);
}

void EditionWindowBase::LoadControls(const TRecordRow&) {}

// -------------------------------------------------------------------------- changes

void EditionWindowBase::grpValidationClick() {
    chkExclu->setVisible(rbtnOui->isChecked());
    Modified = true;
}

void EditionWindowBase::chkExcluClick() {
    Modified = true;
}

void EditionWindowBase::lboxSocietesClickCheck(QListWidgetItem*) {
    if (fillingSectors_)
        return;
    if (!SectorCheckList::AnyChecked(*lboxSocietes) &&
        !SectorChecks::MayLeaveNoSector(parameters_.lastSector, Operator())) {
        // Undone: the operator would no longer manage the row.
        ShowSectorMask();
        if (context_.messages)
            context_.messages->Information(MessageTable::Infos(kInfoLastSector));
        return;
    }
    // Only the listed sectors change; the bits of the others stay as they were.
    SectorMask = SectorCheckList::Apply(*lboxSocietes, SectorMask);
    Modified = true;
    SectorsChecked();
}

void EditionWindowBase::SectorsChecked() {}

// -------------------------------------------------------------------------- save

bool EditionWindowBase::CheckFields(QString&, int&) {
    return true;
}

bool EditionWindowBase::SaveRecord() {
    QString error = MessageTable::Textes(kTextWriteFailed);
    int page = -1;
    bool passed = true;
    try {
        const QString label = edLibelle->text();
        const QString labelError = SiteWizardValidation::CheckLabel(label);
        if (!labelError.isEmpty()) {
            if (parameters_.labelErrorsAtOnce) {
                if (context_.messages)
                    context_.messages->Error(labelError);
                return false;
            }
            error = labelError;
            page = 0;
            passed = false;
        }
        if (passed) {
            buffer_.SetValue(parameters_.labelColumn, label);
            if (!parameters_.validityColumn.isEmpty())
                buffer_.SetValue(
                    parameters_.validityColumn,
                    ValidityLetter{rbtnOui->isChecked(), chkExclu->isChecked()}.Letter());
            if (lboxSocietes)
                buffer_.SetValue(parameters_.sectorColumn, SectorMask);
            passed = CheckFields(error, page);
        }
    } catch (const std::exception&) {
        error = MessageTable::Textes(kTextWriteFailed);
        passed = false;
    }
    if (!passed) {
        if (context_.messages)
            context_.messages->Error(error);
        if (page >= 0 && page < PageControl1->count())
            PageControl1->setCurrentIndex(page);
        return false;
    }
    QStringList columns{parameters_.labelColumn};
    if (!parameters_.validityColumn.isEmpty())
        columns << parameters_.validityColumn;
    if (lboxSocietes)
        columns << parameters_.sectorColumn;
    columns << WrittenColumns();
    // A refused write, or a row that is gone, is a failed save: nothing is sent or posted.
    if (!context_.site || !WriteRow(columns)) {
        QString text = WriteFailedText();
        if (parameters_.writeErrorWithMessage && WriteRefusal.isEmpty())
            text += QLatin1Char('\n') + buffer_.LastError();
        if (context_.messages)
            context_.messages->Error(text);
        return false;
    }
    return true;
}

QString EditionWindowBase::WriteFailedText() const {
    return WriteRefusal.isEmpty() ? MessageTable::Textes(kTextWriteFailed) : WriteRefusal;
}

bool EditionWindowBase::WriteRow(const QStringList& columns) {
    QSqlDatabase& db = context_.site->ConnexionSite();
    WriteRefusal.clear();
    const bool own = db.transaction();
    bool written = false;
    try {
        written = buffer_.Write(db, recordId_, columns);
        WriteRefusal = buffer_.Refusal();
        written = written && WriteMembers();
    } catch (const std::exception&) {
        written = false;
    }
    if (!own)
        return written;
    if (written && JoiningTransaction::CommitConnection(db))
        return true;
    db.rollback();
    return false;
}

QByteArray EditionWindowBase::BuildRecord(TForm_Maj_Auto_Centrales&) {
    return {};
}

void EditionWindowBase::SendRecord() {
    TForm_Maj_Auto_Centrales* live = context_.LiveUpdate();
    if (!live)
        return;
    HandOverToLiveUpdate(*live, context_.messages, [&] { return HandOverRecord(*live); });
}

bool EditionWindowBase::HandOverRecord(TForm_Maj_Auto_Centrales& live) {
    const QByteArray frame = BuildRecord(live);
    if (frame.isEmpty())
        return true;
    live.LoadTargets();
    return live.Send(frame, lmStandard, 0);
}

// -------------------------------------------------------------------------- close

void EditionWindowBase::btnValiderClick() {
    ClosedByButton = true;
    if (IsMdiChild()) {
        pendingResult_ = CloseResult::Ok;
        parentWidget()->close();
    } else {
        accept();
    }
}

void EditionWindowBase::btnAnnulerClick() {
    ClosedByButton = true;
    Modified = false;
    if (IsMdiChild()) {
        pendingResult_ = CloseResult::Cancel;
        parentWidget()->close();
    } else {
        reject();
    }
}

EditionWindowBase::CloseOutcome EditionWindowBase::RunCloseProtocol(CloseResult result) {
    if (btnValider->isEnabled() && !btnValider->isHidden())
        btnValider->setFocus();
    // The question only to whoever may save.
    if (!ClosedByButton && Modified && CanModify && context_.messages) {
        switch (AskToSave(*context_.messages)) {
        case SaveAnswer::Save:
            result = CloseResult::Ok;
            break;
        case SaveAnswer::Drop:
            result = CloseResult::Cancel;
            break;
        case SaveAnswer::StayOpen:
            return CloseOutcome::StayOpen;
        }
    }
    ClosedByButton = false;

    if (result == CloseResult::Ok && CanModify) {
        TForm_Maj_Auto_Centrales* live = context_.LiveUpdate();
        if (LiveUpdateOn() && live && live->Busy) {
            Error(kTextControllersBusy);
            return CloseOutcome::StayOpen;
        }
        // The database server away: the save is refused plainly and the editor keeps what
        // was typed, to be saved once the server is back.
        if (!context_.DatabasesAvailable() || !SaveRecord())
            return CloseOutcome::StayOpen;
        if (LiveUpdateOn())
            SendRecord();
        // The owner may be gone (a view dialog outliving its list): the post is dropped.
        if (owner_)
            PostWindowMessage(owner_, WM_RECORD_SAVED, recordId_);
        WindowClosed(true);
        return CloseOutcome::Saved;
    }
    if (CreatedHere) {
        if (!DeleteRow(recordId_))
            Error(kTextDeleteFailed);
        if (parameters_.postWhenNewDropped && owner_)
            PostWindowMessage(owner_, WM_RECORD_SAVED, recordId_);
    }
    WindowClosed(false);
    return CloseOutcome::Dropped;
}

void EditionWindowBase::closeEvent(QCloseEvent* event) {
    if (!IsMdiChild()) {
        // The modal dialog closes through `done`.
        QDialog::closeEvent(event);
        return;
    }
    const CloseResult result = pendingResult_;
    pendingResult_ = CloseResult::None;
    if (RunCloseProtocol(result) == CloseOutcome::StayOpen) {
        event->ignore();
        return;
    }
    event->accept();
}

void EditionWindowBase::done(int result) {
    if (IsMdiChild()) {
        // Escape (or any end asked of the form itself) closes the whole window through its
        // frame, with the frame's close protocol; hiding the form alone would leave the frame
        // open and empty.
        if (isVisible() && !parentWidget()->isHidden()) {
            pendingResult_ = result == QDialog::Accepted ? CloseResult::Ok : CloseResult::Cancel;
            parentWidget()->close();
            return;
        }
        QDialog::done(result);
        return;
    }
    const CloseResult asked = result == QDialog::Accepted ? CloseResult::Ok : CloseResult::Cancel;
    if (RunCloseProtocol(asked) == CloseOutcome::StayOpen)
        return; // the dialog stays up, its result reset
    QDialog::done(result);
}

} // namespace tess
