#pragma once

#include "workstation/commands/CommandContext.h"
#include "workstation/commands/EquipmentDiagnostic.h"

#include <QDialog>
#include <QIcon>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;

namespace tess {

class Session;
class TFrameExploitation;

// "Diagnostic équipements": asks every target controller for the types of its bus modules
// (twice) and for its states, compares them with the modules of the site database and shows
// the result as a tree of controllers, buses and modules, each coloured, with its state
// pictures and a hint. It opens the reader command window and writes the states into the
// supervision table T_MODULES_SUP on request.
//
// The steps: 1 (07 11 01) → 2 (07 11 02) → 3 (07 11 03) → 0 once the tree is built; each
// answer moves on at the end of its dispatch, and `Timer_Etat` (100 ms) sends the next query.
class TForm_Diagnostic_Equipements : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 9004;
    enum Column { colEquipment, colCommunication, colTamper, colLowVoltage, colMains, colBackup };
    // Each tree item keeps its hint index and each picture cell its picture number here.
    static constexpr int DataRole = Qt::UserRole;
    // The colours of the rows (clgreen, clred, clgray).
    static const QColor Green;
    static const QColor Red;
    static const QColor Grey;

    // Opens the reader command window over the diagnostic (modally, then frees it).
    using ReaderWindowOpener = std::function<void(QWidget* owner)>;

    TForm_Diagnostic_Equipements(QWidget* owner, Session* session, const CommandContext& context);
    ~TForm_Diagnostic_Equipements() override;

    // Runs a diagnostic (the button, and the window's first show).
    void Button_DiagnosticClick();
    void Timer_EtatTimer();
    // Opens the reader command window, for an operator who may open it from its tile.
    void SpeedButtonVisuLecteursClick();
    // Writes the states of the last diagnostic into T_MODULES_SUP.
    void SpeedButton_SuperviseurClick();

    int Step() const { return step_; }
    const EquipmentDiagnostic& Model() const { return model_; }
    // The hint text of an index of ListBox1.
    static QString HintText(int index);
    void SetReaderWindowOpener(ReaderWindowOpener opener) { openReaderWindow_ = std::move(opener); }

    TFrameExploitation* FrameExploitation = nullptr;
    QTreeWidget* HTMLTreeList_Equipements = nullptr;
    QPushButton* Button_Diagnostic = nullptr;
    QToolButton* SpeedButtonVisuLecteurs = nullptr;
    QToolButton* SpeedButton_Superviseur = nullptr;
    QTimer* Timer_Etat = nullptr;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void LoadControllers();
    void OnDispatchDone();
    void BuildTree();
    void CompareWithDatabase(int controller);
    void SetButtonsEnabled(bool enabled);
    QString Text(int index) const;

    Session* session_;
    CommandContext context_;
    EquipmentDiagnostic model_;
    QList<QIcon> pictures_;
    QStringList texts_;
    ReaderWindowOpener openReaderWindow_;
    int step_ = 0;
    bool shownOnce_ = false;
};

} // namespace tess
