#pragma once

#include "workstation/users/EnrollerLogic.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QCommandLinkButton;
class QGroupBox;
class QLabel;
class QProgressBar;
class QRadioButton;
class QStandardItemModel;

namespace tess {

class TFrameExploitation;

// The enroller part of both enrolment dialogs: the panel "Sélection d'un enrôleur", the
// start/stop button, the enroller label, the progress indicator and the embedded command frame,
// bound to one `EnrollerLogic`. The dialog places it, forwards its desk length and takes the
// numbers read from Logic().NumberRead.
//
// The command frame's end message goes to the dialog (the frame's embedding window); the panel
// watches the dialog's events for it and marks it handled, as the dialog's message hook would.
class EnrollerPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int WaitingMessageMs = 2000;

    // `frameDatabase` is the command frame's connection (`dmSite.IBDatabase1`); `dialog` the
    // dialog that embeds the panel and receives the frame's end messages.
    EnrollerPanel(const EnrollerVariant& variant, EnrollerLogic::Services services,
                  std::function<QSqlDatabase()> frameDatabase, QWidget* dialog);
    ~EnrollerPanel() override;

    EnrollerLogic& Logic() { return *logic_; }
    // Tests shorten the waiting message.
    void SetWaitingMessageMs(int milliseconds) { waitingMessageMs_ = milliseconds; }

    // A reader picked in the reader box, by its row.
    void PickReader(int row);
    // The enroller part of the dialog's close: the timer off, the desk enroller closed and
    // freed, or the site enroller stopped with the waiting message; then the reader remembered.
    void CloseEnroller();
    // Copies the logic's view onto the controls.
    void ApplyView();

    QGroupBox* CategoryPanelEnroleur = nullptr;
    QRadioButton* RadioButton_Enrol_Bureau = nullptr;
    QCheckBox* CheckBoxEnroleurInterne = nullptr;
    QComboBox* ComboBoxEnroleurInterne = nullptr;
    QRadioButton* RadioButton_Enrol_Lect = nullptr;
    QLabel* Label_Choix_Lect = nullptr;
    QComboBox* AdvDBLookupComboBox_Lect_Site = nullptr;
    QCheckBox* CheckBox_Mem_tsEnroleur = nullptr;
    QCommandLinkButton* Button_Cmde_Enroleur = nullptr;
    QLabel* Label_tsEnroleur = nullptr;
    QProgressBar* AdvCircularProgress = nullptr;
    TFrameExploitation* FrameExploitation = nullptr;

signals:
    // The waiting message of the close is shown (tests look at it meanwhile).
    void WaitingMessageShown(QWidget* message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillReaderBox();
    void ShowWaitingMessage();

    EnrollerVariant variant_;
    EnrollerLogic* logic_ = nullptr;
    QWidget* dialog_ = nullptr;
    QStandardItemModel* readerModel_ = nullptr;
    QVector<qint32> shownReaders_;
    int waitingMessageMs_ = WaitingMessageMs;
};

} // namespace tess
