/*
 * Builds and runs the editor of one schedule. The steps live in a ScheduleModel: the eight day
 * lines fetch them through a callback, and the grid and the counter are filled from them. FormShow
 * lets the base open the record, then loads the steps, draws everything and clears the change
 * flags. Later edits alter the model and set StepsChanged or HolidayChanged, and the overrides for
 * checking and writing read those flags to decide what reaches the database. The steps are
 * rewritten only if they were read successfully at show, since a rewrite replaces all that is
 * stored.
 */
#include "workstation/schedules/ScheduleEditionWindow.h"

#include "common/RegistryHelpers.h"
#include "common/platform/MessageSink.h"
#include "common/platform/Registry.h"
#include "common/texts/MessageTable.h"
#include "workstation/schedules/DayTimeline.h"
#include "workstation/schedules/HourScale.h"
#include "workstation/schedules/TdlgPlageHoraireEdition.h"
#include "workstation/schedules/TfrmJFeriesEdition.h"
#include "workstation/sitedb/TdmSite.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tess {

namespace {
// lstTextes 3 read error, 4 creation error, 10 "Valide", 11 "Invalide", 26 "Aucune", 106 step
// limit.
constexpr int kTextReadFailed = 3;
constexpr int kTextCreateFailed = 4;
constexpr int kTextValid = 10;
constexpr int kTextInvalid = 11;
constexpr int kTextNone = 26;
constexpr int kTextStepLimit = 106;

// Indexed by the day number of a step: 1 to 7 run from Monday to Sunday as QDate::dayOfWeek counts
// them, 8 is the holiday line, and 0 fills the slot below them.
const char* const kDayNames[] = {"aucun",    "Lundi",  "Mardi",    "Mercredi",    "Jeudi",
                                 "Vendredi", "Samedi", "Dimanche", "Jours fériés"};

// The resolution menu: caption, pixels.
struct ResolutionItem {
    // Converted with fromLatin1, so a caption must stay within plain ASCII in this UTF-8 source.
    const char* caption;
    int pixels;
};
// One pixel stands for 2.5 units of the caption: 10 / 2.5 = 4, 15 / 2.5 = 6. The pixels, not the
// position, go to the registry, so the rows can be reordered without changing the meaning of a
// saved setting.
constexpr ResolutionItem kResolutions[ScheduleEditionWindow::ResolutionMenuItems] = {
    {"2,5", 1}, {"5", 2}, {"10", 4}, {"15", 6}};

// The day is used directly as an index and must lie between 0 and 8. The names are UTF-8 because
// of the accents in the last one.
QString DayName(int day) {
    return QString::fromUtf8(kDayNames[day]);
}

// The day names stand back from the captions yet read at least 4.5:1 on the page: the
// window's text colour with a quarter of its background mixed in (on the dark style about
// 5.3:1 on the page, on a light one about 6.6:1), where plain grey read 2.6:1 on the dark one.
void SetQuietText(QLabel* label) {
    QPalette palette = label->palette();
    const QColor text = palette.color(QPalette::WindowText);
    const QColor back = palette.color(QPalette::Window);
    // Each channel is mixed alone, on the 0 to 1 scale: white text (1.0) on black (0.0) gives
    // 0.75, a light grey.
    const auto mix = [](float t, float b) { return t * 0.75f + b * 0.25f; };
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(mix(text.redF(), back.redF()),
                                                            mix(text.greenF(), back.greenF()),
                                                            mix(text.blueF(), back.blueF())));
    label->setPalette(palette);
}

// A colour as stored by the window settings: 0x00BBGGRR.
QColor StoredColour(qint64 value) {
    // The lowest byte is red, so 0x0000FFFF gives red 255, green 255, blue 0, which is yellow. The
    // masks drop whatever lies above the 24th bit.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Runs in the constructor's initialiser list, before kind_ exists, hence the parameter. The kind
// must already point at its schedules, as the two factories of ScheduleEditorKind ensure.
EditionWindowParameters ParametersOf(const ScheduleEditorKind& kind) {
    const TScheduleRecord::ScheduleKind& s = *kind.schedules;
    EditionWindowParameters p;
    p.objectName = kind.objectName;
    p.caption = kind.caption;
    p.helpContext = kind.helpContext;
    p.table = QLatin1String(s.table.table);
    p.idColumn = QLatin1String(s.table.idColumn);
    p.labelColumn = QLatin1String(s.table.labelColumn);
    p.validityColumn = QLatin1String(s.validColumn);
    p.sectorColumn = QLatin1String(s.sectorColumn);
    p.excludedCaption = QStringLiteral("Exclu");
    p.newRecordId = 0;
    // A creation that answers no free number (0) is a failed creation.
    p.fullText = kTextCreateFailed;
    p.rightsKey = kind.rightsKey;
    p.saveGate = EditionWindowParameters::SaveGate::Disable;
    p.sectorTest = true;
    p.lastSector = LastSectorRule::RefusedUnlessAllSectors;
    p.labelErrorsAtOnce = false;
    return p;
}
} // namespace

ScheduleEditionWindow::ScheduleEditionWindow(QWidget* owner, qint32 number, Session* session,
                                             const AccessContext& context,
                                             const ScheduleEditorKind& kind)
    : EditionWindowBase(owner, session, number, context, ParametersOf(kind)), kind_(kind),
      model_(*kind.schedules, number) {
    // The kind's colours are defaults that ReadSettings may replace. Both steps come before
    // BuildPages, which hands the colours to the lines and ticks the menu entry matching
    // Resolution.
    OnColour = kind_.onColour;
    OffColour = kind_.offColour;
    ReadSettings();
    BuildPages();
    RunSlotDialog = [](TdlgPlageHoraireEdition& dialog) { return dialog.exec(); };
    RunHolidayEditor = [](TfrmJFeriesEdition& editor) { return editor.exec(); };
    // Hooked up once the pages exist. A step change in the model then refreshes the counter by
    // itself, but not the lines or the grid: the code that made the change has to redraw those.
    model_.StepsChanged = [this] { UpdateStepCounter(); };
}

ScheduleEditionWindow::~ScheduleEditionWindow() {
    model_.StepsChanged = nullptr;
    // The lines are deleted with the widget after the model: they must reach neither.
    for (DayTimeline* line : Images) {
        if (!line)
            continue;
        line->LineSteps = nullptr;
        // With no signal named, this drops all the mouse connections of the line to this window at
        // once.
        disconnect(line, nullptr, this, nullptr);
    }
}

void ScheduleEditionWindow::ReadSettings() {
    // Gives nothing both for a missing value and for text that is not a decimal number, so in
    // either case the default already in the member stays. "65535" is accepted, "0xFFFF" is not.
    const auto integer = [](const QString& name) -> std::optional<qint64> {
        const auto text = Registry::ReadValue(Registry::Root::User, SettingsKey, name);
        bool ok = false;
        const qint64 value = text ? text->toLongLong(&ok) : 0;
        return ok ? std::optional<qint64>(value) : std::nullopt;
    };
    if (const auto value = integer(QStringLiteral("Resolution")))
        Resolution = int(*value);
    if (const auto value = integer(kind_.onColourValue))
        OnColour = StoredColour(*value);
    if (const auto value = integer(kind_.offColourValue))
        OffColour = StoredColour(*value);
}

// -------------------------------------------------------------------------- layout

void ScheduleEditionWindow::BuildPages() {
    tabGrille = BuildTimelinePage();
    tabAvance = BuildAdvancedPage();
    PageControl1->addTab(tabGrille, QStringLiteral("Grille horaire"));
    PageControl1->addTab(tabAvance, QString::fromUtf8("Fonctions avancées"));
    PageControl1->setCurrentIndex(0);
    PageControl1->show();
    // Taken after both pages are added, so that the smallest size allows for the contents of each.
    setMinimumSize(sizeHint());
    // The designed client area, or more when the layout needs it.
    resize(minimumSize().expandedTo(QSize(750, 553)));
}

QWidget* ScheduleEditionWindow::BuildTimelinePage() {
    auto* page = new QWidget(PageControl1);
    page->setObjectName(QStringLiteral("tabGrille"));
    auto* layout = new QVBoxLayout(page);
    // The label and validity of the base's top panel; the sectors go to the second page.
    this->layout()->removeWidget(Panel1);
    // Adding the panel to this layout also makes the page its parent, so it is shown and hidden
    // with the tab.
    layout->addWidget(Panel1);

    auto* holidays = new QHBoxLayout;
    holidays->addWidget(new QLabel(QString::fromUtf8("Grille jours fériés:"), page));
    cbJoursFeries = new QComboBox(page);
    cbJoursFeries->setObjectName(QStringLiteral("cbJoursFeries"));
    holidays->addWidget(cbJoursFeries, 1);
    btnVueHoraires = new QToolButton(page);
    btnVueHoraires->setObjectName(QStringLiteral("btnVueHoraires"));
    btnVueHoraires->setText(QStringLiteral("..."));
    // Stays hidden while "Aucune" is selected, as there is no group to open. FillHolidayCombo and
    // cbJoursFeriesChange show it for an index above 0.
    btnVueHoraires->hide();
    holidays->addWidget(btnVueHoraires);
    btnResolution = new QToolButton(page);
    btnResolution->setObjectName(QStringLiteral("btnResolution"));
    btnResolution->setText(QString::fromUtf8("Précision"));
    // As wide as its caption, in every language.
    btnResolution->setMinimumHeight(32);
    holidays->addWidget(btnResolution);
    holidays->addWidget(new QLabel(QStringLiteral("Pas :"), page));
    // A placeholder: UpdateStepCounter replaces it with the model's own count at show.
    lbPasHoraires = new QLabel(QStringLiteral("0/48"), page);
    lbPasHoraires->setObjectName(QStringLiteral("lbPasHoraires"));
    holidays->addWidget(lbPasHoraires);
    layout->addLayout(holidays);

    auto* lines = new QGridLayout;
    HourScale1 = new HourScale(page);
    lines->addWidget(HourScale1, 0, 1);
    // Between 1 and 7, so the holiday line, day 8, is never the underlined one.
    const int today = QDate::currentDate().dayOfWeek();
    for (int day = 1; day <= ScheduleModel::Days; ++day) {
        auto* name = new QLabel(DayName(day), page);
        name->setObjectName(QStringLiteral("lbJour%1").arg(day));
        SetQuietText(name);
        if (day == today) {
            QFont underlined = name->font();
            underlined.setUnderline(true);
            name->setFont(underlined);
        }
        lines->addWidget(name, day, 0);
        auto* line = new DayTimeline(day, page);
        // The line is given a way to ask for its steps, not the steps themselves, so after a
        // change in the model a redraw is enough. The day is captured by value because the loop
        // variable is gone when the callback runs.
        line->LineSteps = [this, day] { return model_.LineSteps(day); };
        line->OnColour = OnColour;
        line->OffColour = OffColour;
        lines->addWidget(line, day, 1);
        // Days count from 1 and the array from 0. In the grid layout the day is the row itself,
        // row 0 being taken by the hour scale.
        Images[day - 1] = line;
        connect(line, &DayTimeline::MouseDown, this, &ScheduleEditionWindow::ImageMouseDown);
        connect(line, &DayTimeline::MouseMove, this, &ScheduleEditionWindow::ImageMouseMove);
        connect(line, &DayTimeline::MouseUp, this, &ScheduleEditionWindow::ImageMouseUp);
        connect(line, &DayTimeline::MouseLeave, this, &ScheduleEditionWindow::ImageMouseLeave);
        connect(line, &DayTimeline::DoubleClick, this, &ScheduleEditionWindow::ImageDblClick);
    }
    layout->addLayout(lines);
    layout->addStretch(1);

    // Neither this box nor lbPlage joins a layout. They are hidden children of the page, so
    // showing one does not push the other widgets around.
    edMouse = new QLineEdit(page);
    edMouse->setObjectName(QStringLiteral("edMouse"));
    edMouse->setReadOnly(true);
    edMouse->setAlignment(Qt::AlignCenter);
    QFont bold = edMouse->font();
    bold.setBold(true);
    edMouse->setFont(bold);
    edMouse->setFixedWidth(48);
    edMouse->hide();
    lbPlage = new QLabel(page);
    lbPlage->setObjectName(QStringLiteral("lbPlage"));
    lbPlage->hide();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // An action group is exclusive by default: ticking one resolution clears the tick of the
    // former one.
    auto* group = new QActionGroup(PopupMenu1);
    for (int i = 0; i < ResolutionMenuItems; ++i) {
        auto* item = new QAction(QString::fromLatin1(kResolutions[i].caption), PopupMenu1);
        item->setCheckable(true);
        item->setData(i); // Tag
        group->addAction(item);
        PopupMenu1->addAction(item);
        ResolutionItems[i] = item;
    }
    // Only the tick falls back to "10". Resolution itself keeps the value that was read until an
    // entry is picked.
    int checked = 2; // "10" for 4 and for any value off the menu
    for (int i = 0; i < ResolutionMenuItems; ++i)
        if (kResolutions[i].pixels == Resolution)
            checked = i;
    ResolutionItems[checked]->setChecked(true);
    connect(PopupMenu1, &QMenu::triggered, this, &ScheduleEditionWindow::MenuItemClick);
    connect(btnResolution, &QToolButton::clicked, this, [this] { btnResolutionClick(); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex. Filling the
    // combo from the record therefore does not set HolidayChanged; a currentIndexChanged
    // connection would.
    connect(cbJoursFeries, &QComboBox::activated, this, [this] { cbJoursFeriesChange(); });
    connect(btnVueHoraires, &QToolButton::clicked, this, [this] { btnVueHorairesClick(); });
    return page;
}

QWidget* ScheduleEditionWindow::BuildAdvancedPage() {
    auto* page = new QWidget(PageControl1);
    page->setObjectName(QStringLiteral("tabAvance"));
    auto* layout = new QHBoxLayout(page);
    // One row for each step a schedule may hold, so FillStepGrid never has to add rows. The cells
    // cannot be edited: steps change through the lines and the duplication.
    sgPas = new QTableWidget(ScheduleModel::MaxScheduleSteps, 4, page);
    sgPas->setObjectName(QStringLiteral("sgPas"));
    sgPas->setHorizontalHeaderLabels({QString::fromUtf8("N°"), QStringLiteral("Jour"),
                                      QStringLiteral("Action"), QStringLiteral("Heure")});
    sgPas->verticalHeader()->hide();
    sgPas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The numbers are written once here; FillStepGrid replaces only columns 1 to 3.
    for (int row = 0; row < ScheduleModel::MaxScheduleSteps; ++row)
        sgPas->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
    layout->addWidget(sgPas, 1);

    auto* right = new QVBoxLayout;
    auto* duplication = new QGroupBox(QStringLiteral("Duplication"), page);
    auto* dup = new QVBoxLayout(duplication);
    dup->addWidget(new QLabel(QStringLiteral("Jour source"), duplication));
    cbSource = new QComboBox(duplication);
    cbSource->setObjectName(QStringLiteral("cbSource"));
    for (int day = 1; day <= ScheduleModel::Days; ++day)
        cbSource->addItem(DayName(day));
    dup->addWidget(cbSource);
    auto* destinations = new QGroupBox(QStringLiteral("Jours destination"), duplication);
    auto* dest = new QVBoxLayout(destinations);
    for (int day = 1; day <= ScheduleModel::Days; ++day) {
        auto* box = new QCheckBox(DayName(day), destinations);
        box->setObjectName(QStringLiteral("chkJour%1").arg(day));
        box->setProperty("Tag", day);
        dest->addWidget(box);
        chkJours[day - 1] = box;
    }
    // The source combo starts on its first entry, Monday, and a day cannot be copied onto itself.
    // cbSourceCloseUp keeps this rule when the source changes.
    chkJours[0]->setEnabled(false);
    dup->addWidget(destinations);
    btnAppliquer = new QPushButton(QStringLiteral("Appliquer"), duplication);
    btnAppliquer->setObjectName(QStringLiteral("btnAppliquer"));
    dup->addWidget(btnAppliquer);
    right->addWidget(duplication);
    // The sector box may be absent. When there is one, it leaves the panel shown on the first page
    // and takes the spare height of this one.
    if (grpSecteurs) {
        Panel1->layout()->removeWidget(grpSecteurs);
        right->addWidget(grpSecteurs, 1);
    }
    layout->addLayout(right);
    connect(cbSource, &QComboBox::activated, this, [this] { cbSourceCloseUp(); });
    connect(btnAppliquer, &QPushButton::clicked, this, [this] { btnAppliquerClick(); });
    return page;
}

// -------------------------------------------------------------------------- record

int ScheduleEditionWindow::CreateRow(qint32& id) {
    if (!Context().site)
        return -1;
    const bool created = kind_.automation ? Context().site->CreateAutomationSchedule(id)
                                          : Context().site->CreateUserSchedule(id);
    return created ? 0 : -1;
}

bool ScheduleEditionWindow::DeleteRow(qint32 id) {
    // The schedule with its steps, one transaction.
    if (!Context().site)
        return false;
    return kind_.automation ? Context().site->DeleteAutomationSchedule(id)
                            : Context().site->DeleteUserSchedule(id);
}

void ScheduleEditionWindow::FormShow() {
    EditionWindowBase::FormShow();
    // An operator who may not save may still paint: only "Enregistrer" follows the rights.
    Panel1->setEnabled(true);
    PageControl1->setEnabled(true);
    if (ClosingAtShow())
        return; // nothing to edit: the window is closing
    // The number given to the constructor is 0 for a new schedule. The model needs the real one
    // before the steps are loaded, and later for the rewrite and the live record.
    model_.SetNumber(RecordId());
    StepsRead = model_.LoadSteps(Context().site->ConnexionSite());
    // The window stays open after a failed read, but StepsRead now makes WriteMembers refuse
    // painted changes.
    if (!StepsRead)
        Error(kTextReadFailed);
    for (int day = 1; day <= ScheduleModel::Days; ++day)
        DrawDayTimeline(day);
    GridWithinLimit = FillStepGrid();
    UpdateStepCounter();
    // Cleared after the loading and drawing, so that only what the operator does from here on
    // counts as a change.
    StepsChanged = false;
    HolidayChanged = false;
    // A schedule created by this opening starts out modified, an existing one unmodified.
    Modified = CreatedHere;
}

void ScheduleEditionWindow::LoadControls(const TRecordRow& row) {
    FillHolidayCombo(row.value(QStringLiteral("FER_ID")));
}

// Rebuilds the list and selects the given group, both when the record is loaded and after the
// holiday editor has been accepted.
void ScheduleEditionWindow::FillHolidayCombo(const QVariant& selected) {
    TextObjectList groups;
    if (Context().site)
        Context().site->ListHolidayGroups(groups);
    cbJoursFeries->clear();
    // Entry 0 carries no number. The rest of the window relies on index 0 meaning no group and on
    // real groups starting at 1.
    cbJoursFeries->addItem(MessageTable::Textes(kTextNone), QVariant());
    for (const auto& [label, id] : groups)
        cbJoursFeries->addItem(label, id);
    int index = 0;
    if (!selected.isNull() && selected.isValid()) {
        // findData answers -1 for a group that is not in the list. With groups 5 and 9 listed, 9
        // gives index 2, while 7 gives -1 and falls back to "Aucune". That fallback alone does not
        // alter the stored FER_ID, because HolidayChanged stays false.
        const int found = cbJoursFeries->findData(selected.toInt());
        index = found > 0 ? found : 0;
    }
    cbJoursFeries->setCurrentIndex(index);
    btnVueHoraires->setVisible(index > 0);
}

bool ScheduleEditionWindow::CheckFields(QString& error, int& page) {
    // Uses the result of the latest FillStepGrid. Page 0 is the timeline tab, where steps can be
    // taken away.
    if (!GridWithinLimit) {
        error = MessageTable::Textes(kTextStepLimit);
        page = 0;
        return false;
    }
    if (HolidayChanged) {
        // No group is written as a null that still has the type int, not as an invalid variant.
        const QVariant group = cbJoursFeries->currentIndex() <= 0
                                   ? QVariant(QMetaType::fromType<int>())
                                   : cbJoursFeries->currentData();
        MutableBuffer().SetValue(QStringLiteral("FER_ID"), group);
    }
    return true;
}

// Follows the same flag as CheckFields: the column is named exactly when the buffer has received a
// new value for it.
QStringList ScheduleEditionWindow::WrittenColumns() const {
    return HolidayChanged ? QStringList{QStringLiteral("FER_ID")} : QStringList{};
}

bool ScheduleEditionWindow::WriteMembers() {
    // The steps join the row's transaction: a refused rewrite undoes the row too. Lines that
    // missed stored steps at show are never written over them.
    if (!StepsChanged)
        return true;
    // The order matters: when the load had failed, the rewrite and its DELETE are not even
    // started.
    return StepsRead && model_.RewriteSteps(Context().site->ConnexionSite());
}

QByteArray ScheduleEditionWindow::BuildRecord(TForm_Maj_Auto_Centrales& live) {
    return model_.BuildRecord(Context().site->ConnexionSite(), Buffer().Row(), live);
}

// -------------------------------------------------------------------------- grid

void ScheduleEditionWindow::DrawDayTimeline(int day) {
    // Passes on the current colours and removes any rubber band. The steps are not passed, since
    // the line asks for them through LineSteps.
    DayTimeline* line = Images[day - 1];
    line->OnColour = OnColour;
    line->OffColour = OffColour;
    line->SetRubberBand(std::nullopt, OnColour);
}

bool ScheduleEditionWindow::FillStepGrid() {
    // Fresh empty cells everywhere first, so that a shorter list leaves no text of the former one
    // below it. The table deletes the items it replaces.
    for (int row = 0; row < ScheduleModel::MaxScheduleSteps; ++row)
        for (int column = 1; column <= 3; ++column)
            sgPas->setItem(row, column, new QTableWidgetItem);
    int row = 0;
    bool within = true;
    for (const TPasHoraire& step : model_.Steps()) {
        // The off at the end of a line is implied and never stored, so it takes no row and does
        // not count towards the limit.
        if (step.minute == ScheduleModel::EndOfLine)
            continue;
        // Tested before a row is written, so a list of exactly MaxScheduleSteps still fits and
        // only the next step makes it too long.
        if (row == ScheduleModel::MaxScheduleSteps) {
            within = false;
            break;
        }
        sgPas->item(row, 1)->setText(DayName(step.day));
        sgPas->item(row, 2)->setText(MessageTable::Textes(step.on ? kTextValid : kTextInvalid));
        // Minutes since midnight to hours and minutes, two digits each: 485 gives 485 / 60 = 8 and
        // 485 % 60 = 5, shown as "08:05".
        sgPas->item(row, 3)->setText(QStringLiteral("%1:%2")
                                         .arg(step.minute / 60, 2, 10, QLatin1Char('0'))
                                         .arg(step.minute % 60, 2, 10, QLatin1Char('0')));
        ++row;
    }
    // Kept for CheckFields, which blocks the save while it is false.
    GridWithinLimit = within;
    return within;
}

void ScheduleEditionWindow::UpdateStepCounter() {
    if (lbPasHoraires)
        lbPasHoraires->setText(model_.CounterText());
}

void ScheduleEditionWindow::StepLimitReached() {
    Error(kTextStepLimit);
}

void ScheduleEditionWindow::PaintingChanged() {
    // Set in both editors, as it alone makes WriteMembers rewrite the steps. Modified follows only
    // where the kind asks for it, in the user editor.
    StepsChanged = true;
    if (kind_.paintingModifies)
        Modified = true;
}

// -------------------------------------------------------------------------- tools

void ScheduleEditionWindow::btnResolutionClick() {
    // Opens just below the button and returns at once; the choice arrives later in MenuItemClick.
    PopupMenu1->popup(btnResolution->mapToGlobal(QPoint(0, btnResolution->height())));
}

void ScheduleEditionWindow::MenuItemClick(QAction* item) {
    const int tag = item->data().toInt();
    if (tag < 0 || tag >= ResolutionMenuItems)
        return;
    // A click has already ticked the entry; this covers a call made directly from code.
    item->setChecked(true);
    Resolution = kResolutions[tag].pixels;
    // Saved at once, whether or not the schedule itself is saved later. Both editors share this
    // value, as it lies under the common key with a fixed name.
    WriteRegistryInteger(SettingsKey, QStringLiteral("Resolution"), Resolution);
}

// Works out the size of the result before touching anything: n steps in the source, k ticked
// destinations that will each hold n, and m steps on the remaining days. With n = 4, k = 3 and m =
// 10 the total is (3 + 1) * 4 + 10 = 26. The sizes include the implied off at the end of a line,
// which the grid and the counter leave out.
void ScheduleEditionWindow::btnAppliquerClick() {
    const int source = cbSource->currentIndex() + 1;
    const int n = int(model_.LineSteps(source).size());
    int k = 0;
    int m = 0;
    for (int day = 1; day <= ScheduleModel::Days; ++day) {
        if (day == source)
            continue; // counted once, by the +1
        if (chkJours[day - 1]->isChecked())
            ++k;
        else
            m += int(model_.LineSteps(day).size());
    }
    if ((k + 1) * n + m > ScheduleModel::MaxScheduleSteps) {
        StepLimitReached();
        return;
    }
    // Only reached once the limit test has passed, so a refused duplication leaves the flags and
    // the model as they were.
    PaintingChanged();
    for (int day = 1; day <= ScheduleModel::Days; ++day) {
        if (day == source || !chkJours[day - 1]->isChecked())
            continue;
        model_.DuplicateDay(source, day);
        DrawDayTimeline(day);
    }
    if (!FillStepGrid())
        StepLimitReached();
    UpdateStepCounter();
}

void ScheduleEditionWindow::cbSourceCloseUp() {
    const int source = cbSource->currentIndex() + 1;
    for (int day = 1; day <= ScheduleModel::Days; ++day) {
        // The former source becomes available again but stays unticked, because it was cleared
        // when it was chosen.
        chkJours[day - 1]->setEnabled(day != source);
        if (day == source)
            chkJours[day - 1]->setChecked(false);
    }
}

void ScheduleEditionWindow::cbJoursFeriesChange() {
    btnVueHoraires->setVisible(cbJoursFeries->currentIndex() > 0);
    HolidayChanged = true;
    // A new group counts as a modification in both editors, unlike painting.
    Modified = true;
}

void ScheduleEditionWindow::btnVueHorairesClick() {
    // Read before the editor runs, because refilling the combo clears it and the same group has to
    // be selected again afterwards.
    const QVariant group = cbJoursFeries->currentData();
    if (!group.isValid() || group.isNull())
        return;
    TfrmJFeriesEdition editor(this, group.toInt(), OwnerSession(), Context());
    // The refill picks up a changed label. The schedule still refers to the same group, so
    // HolidayChanged is not set.
    if (RunHolidayEditor(editor) == QDialog::Accepted)
        FillHolidayCombo(group);
}

} // namespace tess
