#pragma once

#include "common/commands/TCommandAnswer.h"
#include "workstation/commands/CommandCellStates.h"
#include "workstation/commands/CommandContext.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QVariantList>

class QGridLayout;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace tess {

class CommandCellDelegate;
class Session;
class TFrameExploitation;

// The pattern every modal command window follows: the embedded command frame at the top, a
// grid of one row per entity (number, label, states) drawn over by the cell states, the
// "Commande" box with the window's choices, the selected entity's label and "Valider la
// commande", a legend of pictures, and the window's texts in a hidden list.
//
// At creation the window reads the frame's targets, loads its rows, makes the cell states and,
// when the grid's first cell is not empty, queries the controllers' states. The end of every
// dispatch of its frame (WM_COMMAND_DISPATCH_DONE) shows a query answer while no entity is
// commanded, else the command's result. Each command sent writes one journal entry, before
// its result is known; an acknowledged command is applied to the row and, where the window
// keeps it, written to the site database with bound values.
class CommandWindowBase : public QDialog {
    Q_OBJECT
public:
    // The rows of a window: the statement with its bound values and the columns it reads. Rows
    // whose validity letter is "N" are left out; an empty validity column keeps every row.
    struct RowQuery {
        QString sql;
        QVariantList values;
        QString numberColumn;
        QString labelColumn;
        QString validityColumn;
    };

    ~CommandWindowBase() override;

    int CommandedNumber() const { return commanded_; }
    int QueriedController() const { return queried_; }
    const CommandCellStates& States() const { return states_; }
    const QList<QPixmap>& Pictures() const { return pictures_; }
    Session* OwnerSession() const { return session_; }

    // The validation of a command (the "Valider la commande" button).
    virtual void Button_Valide_CommandeClick();

    TFrameExploitation* FrameExploitation = nullptr;
    QTableWidget* Grid = nullptr;
    QGroupBox* GroupBox_Commande = nullptr;
    QLabel* SelectedLabel = nullptr;
    QPushButton* Button_Valide_Commande = nullptr;
    QListWidget* Texts = nullptr;

protected:
    // The window's picture list (by number) and its legend, as (picture number, label) pairs.
    struct Legend {
        QString caption;
        QList<QPair<int, QString>> items;
    };

    CommandWindowBase(QWidget* owner, Session* session, const CommandContext& context,
                      const QString& name, const QStringList& headings,
                      const QStringList& pictureNames, const QStringList& texts);

    // The creation handler; each window calls it at the end of its constructor, once its own
    // components exist.
    void FormCreate();
    // Widens each grid column to its title, once the window's texts are in the program's
    // language (they are put into it as the window shows).
    void showEvent(QShowEvent* event) override;

    // --- what each window states
    virtual RowQuery Rows() const = 0;
    // The window's query frame; sent to every target, or to the first target alone.
    virtual QByteArray StateQuery() const = 0;
    virtual bool QueriesEveryTarget() const { return false; }
    // The controller whose answer holds the row's states.
    virtual int ControllerOfRow(int row) const;
    // Shows the row's states from its controller's query answer; false when the answer does
    // not reach the row (nothing shown).
    virtual bool ShowRowState(int row, const TCommandAnswer& answer) = 0;
    // Writes the chosen action and the entity's place into `frame` (the window's command
    // template) for entity `number`; returns the journal action, language offset included.
    virtual int BuildCommand(QByteArray& frame, int number) = 0;
    // The controller a command on entity `number` goes to (0: every target).
    virtual int CommandTarget(int number) const;
    // The acknowledged command applied to the row.
    virtual void ApplyCommand(int row) { Q_UNUSED(row); }
    // The texts the window shows.
    virtual QString ExecutedText() const = 0;
    virtual QString NotAcknowledgedText() const = 0;
    virtual QString DatabaseErrorText() const = 0;
    // The database error box of a failed read: the window's text by default.
    virtual QString LoadErrorText(const QString& driverText) const;

    // --- the steps, which a window may extend
    virtual void LoadRows();
    virtual void SendStateQuery();
    virtual void ShowQueryAnswer();
    virtual void ShowCommandResult();
    virtual void OnDispatchDone();
    // Enables or disables the commands while a dispatch runs (box and grid by default).
    virtual void SetCommandsEnabled(bool enabled);
    // The row-selection rule: the box and the label follow whether the row is known.
    virtual void SelectCell(int row);

    // --- helpers
    // Shows the states of every row whose controller gave a query answer; false when no row
    // was shown (no controller answered).
    bool ShowAnswers();
    void SetCell(int row, int column, const QString& text);
    QString CellText(int row, int column) const;
    // Picture `picture` in the cell, whose text is emptied so that only the picture shows.
    void SetPicture(int row, int column, quint8 picture);
    void MarkUnknown(int row);
    void ResetStates();
    void Redraw();
    int CurrentRow() const;
    // The text of the window's hidden list at `index`.
    QString Text(int index) const;
    // One statement of three lines: "UPDATE <table>", " SET <column> = ?", " WHERE <key> = ?",
    // the letter and the number bound; committed. A failure shows the window's database error
    // text and gives false.
    bool UpdateValidity(const QString& table, const QString& column, const QString& key,
                        const QString& letter, int number);
    bool RunStatement(const QString& sql, const QVariantList& values, const QString& errorText);
    // The session operator's sector clauses ("(BIN_AND(<mask>, ?) <> 0) AND (...)") with their
    // values, empty for operator 1.
    bool IsSectorFiltered() const;
    qint32 SectorMask() const;

    void setCommanded(int number) { commanded_ = number; }
    void setQueried(int controller) { queried_ = controller; }

    QSqlDatabase Database() const;
    MessageSink& Messages() const;
    const CommandContext& Context() const { return context_; }
    // Where a window places its own controls: the box's layout, and the window's column.
    QGridLayout* CommandLayout() const { return commandLayout_; }
    QVBoxLayout* MainLayout() const { return mainLayout_; }
    void FillLegend(const QList<Legend>& legends, Qt::Orientation orientation = Qt::Vertical);
    // The pictures drawn at each cell's top left corner rather than inset.
    void DrawPicturesAtCorner();

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Session* session_;
    CommandContext context_;
    CommandCellStates states_;
    QList<QPixmap> pictures_;
    CommandCellDelegate* delegate_ = nullptr;
    QGridLayout* commandLayout_ = nullptr;
    QVBoxLayout* mainLayout_ = nullptr;
    int commanded_ = -1;
    int queried_ = 0;
    // RightModify on the window's key, read as the window is made.
    bool mayCommand_ = false;
};

} // namespace tess
