#pragma once

#include "workstation/access/EditionWindowBase.h"
#include "workstation/schedules/ScheduleEditorKind.h"
#include "workstation/schedules/ScheduleModel.h"

#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QTableWidget;
class QToolButton;

namespace tess {

class DayTimeline;
class HourScale;
class TdlgPlageHoraireEdition;
class TfrmJFeriesEdition;

// The timeline editor of one schedule, automation or user (`ScheduleEditorKind`): eight day
// lines painted with the mouse (left button on, right button off), the label, validity, holiday
// group and sectors, the step grid and the day duplication. Number 0 creates a new schedule,
// deleted again by every close that does not save it. The save writes the row and rewrites the
// steps in one transaction; the live update then gets the 173-byte schedule record.
class ScheduleEditionWindow : public EditionWindowBase {
    Q_OBJECT
public:
    static constexpr int ResolutionMenuItems = 4;
    static inline const QString SettingsKey =
        QStringLiteral("Software\\KORVAL\\TESSALINE\\Horaires");

    ScheduleEditionWindow(QWidget* owner, qint32 number, Session* session,
                          const AccessContext& context, const ScheduleEditorKind& kind);
    ~ScheduleEditionWindow() override;

    const ScheduleEditorKind& EditorKind() const { return kind_; }
    ScheduleModel& Model() { return model_; }

    bool StepsChanged = false;
    // False when the steps could not be read at show: the lines then miss stored steps, and a
    // rewrite from them would delete those.
    bool StepsRead = true;
    bool HolidayChanged = false;
    bool GridWithinLimit = true;
    int Resolution = 4;
    QColor OnColour;
    QColor OffColour;

    // How the modal dialogs are run (`exec` by default; tests answer them directly).
    std::function<int(TdlgPlageHoraireEdition&)> RunSlotDialog;
    std::function<int(TfrmJFeriesEdition&)> RunHolidayEditor;

    // --- handlers named as the window's components (the day line is the image's Tag)
    void ImageMouseDown(int day, Qt::MouseButton button, int x);
    void ImageMouseMove(int day, int x, int y);
    void ImageMouseUp(int day, int x);
    void ImageMouseLeave(int day);
    void ImageDblClick(int day);
    void btnResolutionClick();
    void MenuItemClick(QAction* item);
    void btnAppliquerClick();
    void cbSourceCloseUp();
    void cbJoursFeriesChange();
    void btnVueHorairesClick();

    // Own operations.
    void DrawDayTimeline(int day);
    bool FillStepGrid();
    void UpdateStepCounter();

    // --- components
    QWidget* tabGrille = nullptr;
    QWidget* tabAvance = nullptr;
    std::array<DayTimeline*, ScheduleModel::Days> Images{};
    HourScale* HourScale1 = nullptr;
    QComboBox* cbJoursFeries = nullptr;
    QToolButton* btnVueHoraires = nullptr;
    QToolButton* btnResolution = nullptr;
    QMenu* PopupMenu1 = nullptr;
    std::array<QAction*, ResolutionMenuItems> ResolutionItems{};
    QLabel* lbPasHoraires = nullptr;
    QLineEdit* edMouse = nullptr;
    QLabel* lbPlage = nullptr;
    QTableWidget* sgPas = nullptr;
    QComboBox* cbSource = nullptr;
    std::array<QCheckBox*, ScheduleModel::Days> chkJours{};
    QPushButton* btnAppliquer = nullptr;

protected:
    int CreateRow(qint32& id) override;
    bool DeleteRow(qint32 id) override;
    void LoadControls(const TRecordRow& row) override;
    bool CheckFields(QString& error, int& page) override;
    QStringList WrittenColumns() const override;
    bool WriteMembers() override;
    QByteArray BuildRecord(TForm_Maj_Auto_Centrales& live) override;
    void FormShow() override;

private:
    void ReadSettings();
    void BuildPages();
    QWidget* BuildTimelinePage();
    QWidget* BuildAdvancedPage();
    void FillHolidayCombo(const QVariant& selected);
    void StepLimitReached();
    void PaintingChanged();
    QRect LineRect(int day) const;

    ScheduleEditorKind kind_;
    ScheduleModel model_;
    // The drag under way.
    bool dragging_ = false;
    bool paintingOn_ = false;
    int anchorX_ = 0;
    int currentX_ = 0;
    int startMinute_ = 0;
    QPoint lastMouse_;
};

} // namespace tess
