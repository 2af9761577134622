#pragma once

#include "workstation/access/AccessContext.h"
#include "workstation/access/EditionRowBuffer.h"
#include "workstation/access/EditionWindowParameters.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tess {

class Session;
struct FicheOperateur;
struct SiteOperator;
struct ValidityLetter;

// The edition window pattern: one row of a parameter table, shown either as an MDI child that
// its list places (the "...M" classes, the sector window) or as a modal view dialog opened by
// another edition window (`exec`). At its first show it creates the row when it was opened for
// a new one, reads the row by key into an edit buffer on the site connection `ConnexionSite`
// and shows it; at its close it runs one close protocol: ask, save, send, post, or drop (and
// delete a row created here). The save needs `RightModify` on the window's key on every path.
//
// Hooks for each window: `CreateRow`, `DeleteRow` (required), `LoadControls`, `CheckFields`,
// `WrittenColumns`, `BuildRecord` (no record: nothing sent).
class EditionWindowBase : public QDialog {
    Q_OBJECT
public:
    EditionWindowBase(QWidget* owner, Session* session, qint32 recordId,
                      const AccessContext& context, const EditionWindowParameters& parameters);
    ~EditionWindowBase() override;

    const EditionWindowParameters& Parameters() const { return parameters_; }
    Session* OwnerSession() const { return session_; }
    qint32 RecordId() const { return recordId_; }
    bool IsMdiChild() const;
    bool LiveUpdateOn() const;
    const EditionRowBuffer& Buffer() const { return buffer_; }

    bool CreatedHere = false;
    bool Modified = false;
    bool ClosedByButton = false;
    bool CanModify = false;
    // The row's sectors while it is edited (windows with a sector check list).
    qint32 SectorMask = 0;

    // --- handlers named as the window's components
    void btnValiderClick();
    void btnAnnulerClick();
    void grpValidationClick();
    void chkExcluClick();
    void lboxSocietesClickCheck(QListWidgetItem* item);

    // --- components
    QWidget* Panel1 = nullptr;
    QLabel* LabelNum = nullptr;
    QLineEdit* edLibelle = nullptr;
    QGroupBox* grpSecteurs = nullptr;
    QListWidget* lboxSocietes = nullptr;
    QGroupBox* grpValidation = nullptr;
    QRadioButton* rbtnOui = nullptr;
    QRadioButton* rbtnNon = nullptr;
    QCheckBox* chkExclu = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* Label_Maj_Auto = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

    // The modal view dialog stays up when its close protocol keeps it open.
    void done(int result) override;

protected:
    // Creates the new row; 0 with the new id in `id` (still the new-record id when the table
    // is full), else the failure.
    virtual int CreateRow(qint32& id) = 0;
    virtual bool DeleteRow(qint32 id) = 0;
    // Shows the window's own columns of the loaded row. Throw to report a read error.
    virtual void LoadControls(const TRecordRow& row);
    // The window's own checks, in page order, writing their columns into the buffer. On a
    // failure: false with the text and the page to show.
    virtual bool CheckFields(QString& error, int& page);
    // The window's own columns written with the label, validity and sector columns.
    virtual QStringList WrittenColumns() const { return {}; }
    // What the window writes besides its row (member rows), in the row's transaction: the
    // one-statement operations of the site module run on `ConnexionSite` and join it. False
    // undoes the row's write too.
    virtual bool WriteMembers() { return true; }
    // The controller record of the saved row (sets the live update's `RecordLabel`); empty:
    // nothing is sent. May throw.
    virtual QByteArray BuildRecord(TForm_Maj_Auto_Centrales& live);

    // Loads and shows the row at the first show. A window's own loading stops when the
    // pattern ends the window (`ClosingAtShow`).
    virtual void FormShow();
    // The first show found nothing to edit (creation failed, no free number, the row could not
    // be read): the window closes as soon as that show is over.
    bool ClosingAtShow() const { return closingAtShow_; }
    // Writes the row; true when it was written. Shows its own messages.
    virtual bool SaveRecord();
    // Hands the record to the live update; a failure shows lstTextes 173 and clears `Busy`.
    void SendRecord();
    // The hand-over itself: the record to every target. False or a throw: it failed.
    virtual bool HandOverRecord(TForm_Maj_Auto_Centrales& live);
    // After a change of the sector marks was taken into `SectorMask` (not after a refusal).
    virtual void SectorsChecked();
    // The close protocol ended and the window goes: `saved` after a save, else after a drop
    // (a row created here already deleted).
    virtual void WindowClosed(bool saved) { Q_UNUSED(saved); }
    // Writes `columns` of the row and the window's members in one transaction; false when
    // either was refused (nothing of them stays then).
    bool WriteRow(const QStringList& columns);
    // Why the last `WriteRow` wrote nothing when a text could not be held (the row buffer's
    // refusal, or the one a window's `WriteMembers` noted); empty otherwise.
    QString WriteRefusal;
    // The message of a failed write: `WriteRefusal`, else lstTextes 5.
    QString WriteFailedText() const;

    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    const AccessContext& Context() const { return context_; }
    EditionRowBuffer& MutableBuffer() { return buffer_; }
    const FicheOperateur& OperatorRecord() const;
    SiteOperator Operator() const;
    bool OperatorHasRight(qint32 mask) const;
    void Error(int textIndex) const;

private:
    // What a close ends in.
    enum class CloseResult { None, Ok, Cancel };
    enum class CloseOutcome { StayOpen, Saved, Dropped };

    void BuildComponents();
    bool LoadRow();
    void FillSectorList();
    void ShowSectorMask();
    void ShowValidity(const ValidityLetter& validity);
    // The close protocol; `result` is what the button or the modal result asked for.
    CloseOutcome RunCloseProtocol(CloseResult result);
    // Marks the window to close at the end of its first show.
    void CloseLater();
    void PostCloseAtShowEnd();

    Session* session_;
    AccessContext context_;
    EditionWindowParameters parameters_;
    QPointer<QWidget> owner_;
    qint32 recordId_;
    EditionRowBuffer buffer_;
    CloseResult pendingResult_ = CloseResult::None;
    bool shown_ = false;
    bool closingAtShow_ = false;
    bool fillingSectors_ = false;
};

} // namespace tess
