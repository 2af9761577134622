/*
 * Shows the site's events live: a timer polls the database for rows newer than the last one taken,
 * the feed picks those the operator's settings choose, and they go on top of the grid with their
 * colour, alarm and user photo. Stopping the trace, scrolling down or selecting a lower row pauses
 * the poll, and a second timer counts down to its resumption. `polling_` marks the grid changes
 * made by the poll itself, so that they are not taken for the operator's. Modal windows run their
 * own message loop, during which this window may be deleted.
 */
#include "workstation/events/TfrmEvenements.h"

#include "common/PictureHelpers.h"
#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/events/LiveEventColumns.h"
#include "workstation/events/SoundEffectPlayer.h"
#include "workstation/events/TdlgAfficheEvenements.h"
#include "workstation/sitedb/TdmSite.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace tess {

namespace {

// Indexed by logical column, as are the widths below and the cells of a feed row. The last column
// has no caption and no box in the column chooser.
const char* const Headers[TfrmEvenements::Columns] = {
    "Date de réception", "Date évènement",
    "Evènements",        "Utilisateur",
    "Point accès",       "Autres",
    "Centrale",          "Identifiant",
    "N° récept.",        "",
};

// The last width is only a starting value, since the header stretches its last section to fill the
// grid.
const int DesignedWidths[TfrmEvenements::Columns] = {180, 180, 220, 160, 130,
                                                     120, 110, 110, 90,  40};

// Message numbers for `MessageTable::Infos`, which also takes the language offset.
constexpr int InfoUserNotEditable = 77;
constexpr int InfoUnexpectedError = 7;
constexpr int PhotoWidth = 120;
constexpr int PhotoHeight = 160;

// The database-wait cursor of a read at opening.
struct WaitCursor {
    // Qt stacks override cursors, so each set needs its restore. Tying the pair to a scope keeps
    // it balanced on an early return or an exception.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The picture of a user without photo: a grey silhouette.
QPixmap DefaultPicture() {
    QPixmap picture(PhotoWidth, PhotoHeight);
    picture.fill(QColor(0xd8, 0xdc, 0xe0));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x9a, 0xa2, 0xaa));
    painter.drawEllipse(QRect(35, 30, 50, 50));
    painter.drawRoundedRect(QRect(20, 90, 80, 70), 30, 30);
    return picture;
}

// Runs a modal window of the home window's makers and frees it; true when this window still
// exists afterwards (a site closed meanwhile deletes it, and the modal window with it).
bool RunModal(QWidget* made, QPointer<QWidget> self) {
    // If the window is deleted while its loop runs, the guarded pointer turns null and the
    // `delete` below does nothing; a plain pointer would be freed twice. A window that is not a
    // `QDialog` is freed without being run.
    QPointer<QWidget> window(made);
    if (auto* dialog = qobject_cast<QDialog*>(made))
        dialog->exec();
    delete window.data();
    return !self.isNull();
}

} // namespace

// The steps depend on their order: the components come first because the others use them, and the
// feed gets its starting event before the timer can ask for the next ones.
TfrmEvenements::TfrmEvenements(QWidget* owner, Session* session, qint32 operatorId,
                               LiveEventWindowContext context)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), session_(session),
      operatorId_(operatorId), context_(std::move(context)) {
    setObjectName(QStringLiteral("frmEvenements"));
    setWindowTitle(QStringLiteral("Evènements"));
    setProperty("HelpContext", HelpContext);
    BuildComponents();

    // 2. The resume item and its designed caption; the trace starts running.
    resumeCaption_ = ActionReprendTrace->text();
    // The caption is kept before any countdown is written into the action, since
    // `ShowResumeCaption` rebuilds the text from this original each time.
    ActionReprendTrace->setVisible(false);
    // 3. The operator's column states over the designed order.
    ReadColumnStates();
    // 4. The operator's event settings.
    BuildEventSettings();
    // 5. The newest event so far: the trace shows what comes after it.
    ReadLastEventId();
    // 6.
    timerEvenements->start();
    RefillImageList();
}

TfrmEvenements::~TfrmEvenements() {
    // The timers stop first, so that no poll or countdown starts during the teardown.
    timerEvenements->stop();
    timerDefilement->stop();
    if (alarm_)
        alarm_->Stop();
    alarm_.reset();
    // The column states are read from the grid's header, which still exists here: the child
    // widgets are freed only later, by the base class.
    if (context_.application)
        context_.application->SetOperatorEvents(operatorId_, ColumnStates());
    settings_.reset();
}

void TfrmEvenements::Register(HomeWindowFactory& factory, LiveEventWindowContext context) {
    factory.Register(QStringLiteral("TfrmEvenements"),
                     [&factory, context](QWidget* owner, Session* session, int id) {
                         LiveEventWindowContext made = context;
                         // A maker given by the caller is kept; otherwise windows come from this
                         // same factory. The factory is held by reference and must outlive the
                         // windows it makes, while each window gets its own copy of the context.
                         if (!made.makeWindow)
                             made.makeWindow = [&factory](const QString& name, QWidget* windowOwner,
                                                          Session* windowSession, int argument) {
                                 return factory.Create(name, windowOwner, windowSession, argument);
                             };
                         return new TfrmEvenements(owner, session, id, std::move(made));
                     });
}

void TfrmEvenements::BuildComponents() {
    ActionToolBar1 = new QToolBar(this);
    ActionToolBar1->setObjectName(QStringLiteral("ActionToolBar1"));
    ActionToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActionToolBar1->setIconSize(QSize(24, 24));
    // Creates an action, connects it to a member function and adds it to the tool bar, so the
    // order of the calls below is the order of the buttons.
    const auto action = [this](const char* name, const char* caption, auto handler) {
        auto* item = new QAction(QString::fromUtf8(caption), this);
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, handler);
        ActionToolBar1->addAction(item);
        return item;
    };
    ActionAffichage =
        action("ActionAffichage", "&Affichage ...", &TfrmEvenements::ActionAffichageExecute);
    ActionConnexion = action("ActionConnexion", "&Connexion centralisation",
                             &TfrmEvenements::ActionConnexionExecute);
    ActionArretTrace = action("ActionArretTrace", "A&rrêter le défilement",
                              &TfrmEvenements::ActionArretTraceExecute);
    ActionReprendTrace = action("ActionReprendTrace", "R&eprendre le défilement",
                                &TfrmEvenements::ActionReprendTraceExecute);

    sgEvents = new QTableWidget(0, Columns, this);
    sgEvents->setObjectName(QStringLiteral("sgEvents"));
    QStringList headers;
    for (const char* header : Headers)
        headers << QString::fromUtf8(header);
    sgEvents->setHorizontalHeaderLabels(headers);
    sgEvents->verticalHeader()->hide();
    // One line per event, as the grid was designed.
    sgEvents->setWordWrap(false);
    sgEvents->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgEvents->verticalHeader()->setDefaultSectionSize(sgEvents->fontMetrics().height() + 6);
    sgEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgEvents->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The top row is a row index, so that "back at the newest row" is the scroll's 0.
    sgEvents->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QHeaderView* header = sgEvents->horizontalHeader();
    // Dragging a header changes only its visual place. Cells, widths and hidden states stay
    // addressed by logical column.
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Section -1 means no sort mark: rows stand in arrival order until a header is clicked.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    for (int column = 0; column < Columns; ++column)
        header->resizeSection(column, DesignedWidths[column]);
    connect(header, &QHeaderView::sectionClicked, this, &TfrmEvenements::sgEventsClickSort);
    connect(sgEvents, &QTableWidget::itemSelectionChanged, this,
            &TfrmEvenements::sgEventsSelectionChanged);
    // The scroll bar reports moves made by code as well as by the operator; `ViewMoved` tells them
    // apart by `polling_`.
    connect(sgEvents->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TfrmEvenements::sgEventsTopLeftChanged);
    connect(sgEvents, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { sgEventsDblClickCell(row); });

    timerEvenements = new QTimer(this);
    timerEvenements->setObjectName(QStringLiteral("timerEvenements"));
    // The interval is only set here. The constructor starts this timer once the feed is ready, and
    // a pause starts the other one.
    timerEvenements->setInterval(PollIntervalMs);
    connect(timerEvenements, &QTimer::timeout, this, &TfrmEvenements::timerEvenementsTimer);
    timerDefilement = new QTimer(this);
    timerDefilement->setObjectName(QStringLiteral("timerDefilement"));
    timerDefilement->setInterval(PauseTickMs);
    connect(timerDefilement, &QTimer::timeout, this, &TfrmEvenements::timerDefilementTimer);

    imgUtilisateur = new QLabel(this);
    imgUtilisateur->setObjectName(QStringLiteral("imgUtilisateur"));
    imgUtilisateur->setFixedSize(PhotoWidth, PhotoHeight);
    imgUtilisateur->setScaledContents(true);
    labLibelle = new QLabel(this);
    labLibelle->setObjectName(QStringLiteral("labLibelle"));
    labLibelle->setWordWrap(true);
    labLibelle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Never shown: it holds the default picture that `ShowUserPhoto` copies for a user without a
    // usable photo.
    Image1->setPixmap(DefaultPicture());
    Image1->hide();
    acknowledgmentButton = new QPushButton(QStringLiteral("Arrêt alarme"), this);
    acknowledgmentButton->setObjectName(QStringLiteral("acknowledgmentButton"));
    acknowledgmentButton->setStyleSheet(QStringLiteral("color: red;"));
    acknowledgmentButton->hide();
    connect(acknowledgmentButton, &QPushButton::clicked, this,
            &TfrmEvenements::acknowledgmentButtonClick);

    auto* side = new QVBoxLayout;
    side->addWidget(imgUtilisateur, 0, Qt::AlignHCenter);
    side->addWidget(labLibelle);
    side->addWidget(acknowledgmentButton);
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(sgEvents, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ActionToolBar1);
    layout->addLayout(body, 1);
}

// The four pictures of the tool bar, 24 x 24; the style's own where the program has none.
void TfrmEvenements::RefillImageList() {
    struct Picture {
        QAction* action;
        const char* resource;
        QStyle::StandardPixmap fallback;
    };
    const Picture pictures[] = {
        {ActionAffichage, "Preferences_16x16", QStyle::SP_FileDialogDetailedView},
        {ActionConnexion, "Connecter_16x16", QStyle::SP_DriveNetIcon},
        {ActionArretTrace, "Pause_16x16", QStyle::SP_MediaPause},
        {ActionReprendTrace, "Play_16x16", QStyle::SP_MediaPlay},
    };
    // A missing resource is no error; the action then takes the style's icon.
    for (const Picture& picture : pictures) {
        QList<QPixmap> images;
        if (AddResourceBitmapToImageList(QString::fromLatin1(picture.resource), 24, 24, images))
            picture.action->setIcon(QIcon(images.first()));
        else
            picture.action->setIcon(style()->standardIcon(picture.fallback));
    }
}

void TfrmEvenements::ReadColumnStates() {
    QString text;
    // Without the application module or stored states, the designed widths and order stay as
    // built.
    if (context_.application && context_.application->GetOperatorEvents(operatorId_, text))
        LiveEventColumns::Apply(text, *sgEvents->horizontalHeader(), &hiddenWidths_);
}

QString TfrmEvenements::ColumnStates() const {
    return LiveEventColumns::Save(*sgEvents->horizontalHeader(), hiddenWidths_);
}

// Without settings every code counts as not chosen: no row is shown and no alarm sounds.
void TfrmEvenements::BuildEventSettings() {
    // Cleared first, so that a failed build leaves no settings at all instead of the previous
    // ones; the poll's lookup tests for that null.
    settings_.reset();
    if (!context_.application)
        return;
    try {
        settings_ = std::make_unique<TEvenementsPerso>(*context_.application, operatorId_);
    } catch (const std::exception& error) {
        if (context_.messages)
            context_.messages->Error(QString::fromUtf8(error.what()));
    }
}

void TfrmEvenements::ReadLastEventId() {
    // Without a site the feed keeps its initial state, and the poll does nothing either.
    if (!context_.site)
        return;
    WaitCursor wait;
    quint64 last = 0;
    QString error;
    if (!LiveEventPoll(context_.site->ConnexionSite()).LastEventId(last, error)) {
        // The trace then starts from the oldest events, 100 a poll.
        if (context_.messages)
            context_.messages->Error(error);
        // Set again so that the start does not depend on what the failed read left in the
        // variable.
        last = 0;
    }
    feed_ = LiveEventFeed(last);
}

void TfrmEvenements::ReloadEventSettings(qint32 operatorId) {
    // The notice may concern another operator, whose settings do not matter here. Rows already in
    // the grid keep the colour they were given, as only later polls use the rebuilt settings.
    if (operatorId != operatorId_)
        return;
    BuildEventSettings();
}

bool TfrmEvenements::event(QEvent* event) {
    if (WindowMessageEvent::MessageOf(event) == WM_EVENT_SETTINGS_CHANGED) {
        // The message's first parameter carries the id of the operator whose settings changed.
        ReloadEventSettings(qint32(static_cast<WindowMessageEvent*>(event)->WParam()));
        return true;
    }
    return QWidget::event(event);
}

SiteOperator TfrmEvenements::SessionOperator() const {
    // Without a session the operator is the one given at construction, with a sector mask of 0.
    if (!session_)
        return {operatorId_, 0};
    return {session_->OperatorRecord().Id, session_->OperatorRecord().SectorMask};
}

int TfrmEvenements::LanguageOffset() const {
    return context_.application ? context_.application->LanguageOffset() : 0;
}

// ------------------------------------------------------------------------------ the poll

void TfrmEvenements::timerEvenementsTimer() {
    // The timer is stopped during the read and started again at the end, so the interval runs from
    // the end of one poll to the start of the next and a slow read cannot pile up ticks.
    timerEvenements->stop();
    // A call arriving during a poll leaves the restart to the poll under way. Without a site the
    // timer simply stays stopped.
    if (polling_ || !context_.site)
        return;
    WorkstationOutage* outage = context_.application ? &context_.application->Outage() : nullptr;
    // The database server away: the outage attaches again at its own pace, the poll waits.
    if (outage && outage->IsUnderWay()) {
        // A paused trace must not be restarted here: `ActionReprendTraceExecute` does that when
        // the pause ends.
        if (!pause_.IsPaused())
            timerEvenements->start();
        return;
    }
    // Covers the grid changes below: inserting rows and setting the current cell emit scroll and
    // selection signals, which `ViewMoved` would otherwise take for the operator's and turn into a
    // pause or a resume.
    polling_ = true;
    std::vector<LiveEventPoll::Row> rows;
    QString error;
    if (LiveEventPoll(context_.site->ConnexionSite())
            .ReadRows(feed_.LastEventId(), SessionOperator(), rows, error)) {
        // A good read arms the report again, so a later failure is shown anew.
        pollFailureReported_ = false;
        // The lookup returns false when there are no settings or the code is not among them;
        // otherwise it fills in the event's colour and sound.
        const LiveEventFeed::PollResult result =
            feed_.Take(rows, [this](qint32 code, qint32& colour, QString& sound) {
                return settings_ && settings_->Find(code, colour, sound);
            });
        if (result.added > 0)
            AddEventRows(result.added);
        if (result.alarm)
            StartAlarm();
        if (result.lastUser)
            ShowUserPhoto(result.lastUser->user, result.lastUser->name);
    } else if (!outage || !outage->BackgroundFailed()) {
        // A failure of its own; the server away is the outage's to tell, once and plainly.
        ReportPollFailure(QStringLiteral("TfrmEvenements::timerEvenementsTimer"), error);
    }
    polling_ = false;
    // Tested again at the end because the trace may have been paused since the poll began.
    if (!pause_.IsPaused())
        timerEvenements->start();
}

// The poll's new rows, the first `added` of the feed (newest first), go on top at once.
void TfrmEvenements::AddEventRows(int added) {
    // Painting is held back until the rows are inserted, filled and trimmed, so blank rows never
    // show.
    sgEvents->setUpdatesEnabled(false);
    sgEvents->model()->insertRows(0, added);
    // Grid row and feed index match here: with three rows added, feed rows 0 to 2 fill grid rows 0
    // to 2 and the older ones start at 3.
    for (int row = 0; row < added; ++row)
        AddEventRow(row, feed_.Rows().at(size_t(row)));
    // The surplus is dropped from the bottom: a grid already at `MaxRows` that receives three rows
    // loses its last three.
    if (sgEvents->rowCount() > LiveEventFeed::MaxRows)
        sgEvents->setRowCount(LiveEventFeed::MaxRows);
    sgEvents->setUpdatesEnabled(true);
    // Brings the view back to the newest row. The signals this causes are ignored, as `polling_`
    // is still set.
    sgEvents->setCurrentCell(0, 0);
}

void TfrmEvenements::AddEventRow(int gridRow, const LiveEventFeed::Shown& shown) {
    const QColor colour = LiveEventFeed::Colour(shown.colour, palette());
    for (int column = 0; column < Columns; ++column) {
        auto* item = new QTableWidgetItem(shown.row.cells.value(column));
        item->setForeground(colour);
        // The table takes ownership of the item.
        sgEvents->setItem(gridRow, column, item);
    }
    // The user's number travels with the item of column 0, so a double click still finds the right
    // user after a sort. 0 marks a row with no user to open.
    sgEvents->item(gridRow, 0)->setData(UserRole, shown.row.HasUserToOpen() ? shown.row.user : 0);
}

void TfrmEvenements::StartAlarm() {
    // An alarm already sounding is not started again, however many alarm events arrive. The caller
    // must have checked that there is a site, which is used below without a test.
    if (IsAlarmSounding())
        return;
    QString path;
    try {
        path = context_.site->GetEventSound();
    } catch (const std::exception& error) {
        ReportPollFailure(QStringLiteral("TfrmEvenements::AddEventRow"),
                          QString::fromUtf8(error.what()));
        return;
    }
    // A site with no sound file gives no alarm, and the acknowledgment button stays hidden.
    if (path.isEmpty())
        return;
    // The player is made at the first alarm and kept for the later ones; tests or callers may
    // supply their own through `makePlayer`.
    if (!alarm_) {
        std::unique_ptr<SoundPlayer> player =
            context_.makePlayer ? context_.makePlayer() : std::make_unique<SoundEffectPlayer>();
        alarm_ = std::make_unique<AlarmSound>(std::move(player), context_.alarmPause);
    }
    acknowledgmentButton->show();
    alarm_->Start(path);
}

void TfrmEvenements::ReportPollFailure(const QString& method, const QString& error) {
    // One box per run of failures: without this test, a database that keeps failing would open a
    // box at each poll. The flag is cleared by the next successful read of the rows.
    if (pollFailureReported_ || !context_.messages)
        return;
    pollFailureReported_ = true;
    // Composed now, because the box appears later. The delayed call is tied to this window, so Qt
    // drops it if the window is freed first.
    const QString text = MessageTable::Infos(InfoUnexpectedError, LanguageOffset()) + method +
                         QLatin1Char('\n') + error + QLatin1Char('\n');
    // Shown once the poll is over: the box runs the message loop.
    QTimer::singleShot(0, this, [this, text] { context_.messages->Error(text); });
}

void TfrmEvenements::ShowUserPhoto(qint32 user, const QString& name) {
    // The name changes even when the photo below cannot be read.
    labLibelle->setText(name);
    if (!context_.site)
        return;
    bool found = false;
    QByteArray photo;
    QString error;
    if (!LiveEventPoll(context_.site->ConnexionSite()).ReadPhoto(user, found, photo, error)) {
        ReportPollFailure(QStringLiteral("TfrmEvenements::ShowUserPhoto"), error);
        return;
    }
    // A user without information row keeps the previous photo.
    if (!found)
        return;
    QPixmap picture;
    // A user whose row holds no photo, or data that does not load as JPEG, gets the default
    // picture, so the previous user's face does not stay beside the new name.
    if (photo.isEmpty() || !picture.loadFromData(photo, "JPG"))
        picture = Image1->pixmap();
    imgUtilisateur->setPixmap(picture);
}

// ---------------------------------------------------------------- pause and resume

void TfrmEvenements::ActionArretTraceExecute() {
    // Polling stops before the pause begins; the countdown timer then takes over. One of the two
    // actions is visible at a time, which shows the trace's state.
    timerEvenements->stop();
    ActionArretTrace->setVisible(false);
    ActionReprendTrace->setVisible(true);
    // Must come before `ShowResumeCaption`, which takes its text from the pause's state.
    pause_.Pause();
    ShowResumeCaption();
    timerDefilement->start();
}

void TfrmEvenements::timerDefilementTimer() {
    timerDefilement->stop();
    // `Tick` returns true when the pause has run out, and the trace then resumes as if the
    // operator had asked. Until then each tick refreshes the caption and arms the next one.
    if (pause_.Tick()) {
        ActionReprendTraceExecute();
        return;
    }
    ShowResumeCaption();
    timerDefilement->start();
}

void TfrmEvenements::ActionReprendTraceExecute() {
    timerDefilement->stop();
    pause_.Resume();
    ShowResumeCaption();
    ActionReprendTrace->setVisible(false);
    ActionArretTrace->setVisible(true);
    // The next poll starts from the feed's last event, which did not move during the pause, so
    // what arrived meanwhile is read then.
    timerEvenements->start();
}

void TfrmEvenements::ShowResumeCaption() {
    ActionReprendTrace->setText(pause_.ResumeCaption(resumeCaption_));
}

void TfrmEvenements::ViewMoved(bool atNewestRow) {
    // The poll moves the view to the newest row itself: the trace runs on.
    if (polling_)
        return;
    // Both timers stop first; the action chosen below starts the one that its state needs.
    timerEvenements->stop();
    timerDefilement->stop();
    if (atNewestRow)
        ActionReprendTraceExecute();
    else
        ActionArretTraceExecute();
}

void TfrmEvenements::sgEventsSelectionChanged() {
    // Finds the topmost selected row, as the ranges come in no promised order: ranges starting at
    // rows 7 and 3 give 3, which pauses the trace. Row 0 or an empty selection (-1) counts as the
    // newest row and resumes it.
    int first = -1;
    for (const QTableWidgetSelectionRange& range : sgEvents->selectedRanges())
        first = first < 0 ? range.topRow() : std::min(first, range.topRow());
    ViewMoved(first <= 0);
}

void TfrmEvenements::sgEventsTopLeftChanged() {
    // The grid scrolls by whole rows, so 0 means that the first row is fully at the top.
    ViewMoved(sgEvents->verticalScrollBar()->value() == 0);
}

// A header click sorts the rows once (`sgEventsCanSort` ... `sgEventsClickSort`); the next
// events still go on top.
void TfrmEvenements::sgEventsClickSort(int column) {
    setCursor(Qt::WaitCursor);
    // Computed before `sortColumn_` is replaced, as it compares with the previous click. A first
    // click on column 2 sorts ascending, a second one descending, a third ascending again; a click
    // on another column starts from ascending.
    sortOrder_ = column == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                           : Qt::AscendingOrder;
    sortColumn_ = column;
    sgEvents->horizontalHeader()->setSortIndicator(column, sortOrder_);
    sgEvents->sortItems(column, sortOrder_);
    unsetCursor();
}

// ------------------------------------------------------------------ the other actions

void TfrmEvenements::ActionAffichageExecute() {
    // The dialog runs its own message loop, in which the site may be closed and this window
    // deleted. Members may be used after `exec` only if this pointer is still set.
    QPointer<QWidget> self(this);
    // Made without a parent, so that it belongs to the smart pointer alone and is not also freed
    // with this window.
    auto dlgAfficheEvenements = std::make_unique<TdlgAfficheEvenements>();
    for (int k = 1; k <= TdlgAfficheEvenements::Boxes; ++k)
        dlgAfficheEvenements->CheckBox(k)->setChecked(!sgEvents->isColumnHidden(k - 1));
    const int result = dlgAfficheEvenements->exec();
    if (!self || result != QDialog::Accepted)
        return;
    // Box k drives logical column k - 1, whatever its place on screen. Columns beyond the boxes
    // keep their state.
    for (int k = 1; k <= TdlgAfficheEvenements::Boxes; ++k)
        SetColumnHidden(k - 1, !dlgAfficheEvenements->CheckBox(k)->isChecked());
    // Section 1 is a place on screen here: after the operator has dragged the headers, the second
    // column shown may be any logical column.
    sgEvents->resizeColumnToContents(sgEvents->horizontalHeader()->logicalIndex(1));
}

void TfrmEvenements::SetColumnHidden(int column, bool hidden) {
    if (hiddenWidths_.size() < Columns)
        hiddenWidths_.resize(Columns);
    // The width must be read before hiding, because a hidden column reports 0. Testing the current
    // state also keeps a second hide from replacing a stored 160 with 0.
    if (hidden && !sgEvents->isColumnHidden(column))
        hiddenWidths_[column] = sgEvents->columnWidth(column);
    sgEvents->setColumnHidden(column, hidden);
}

void TfrmEvenements::ActionConnexionExecute() {
    if (!context_.makeWindow)
        return;
    // Command number 0 opens the window for the operator instead of sending one command from a
    // hidden window.
    RunModal(context_.makeWindow(QStringLiteral("TForm_Cde_Centralisation"), this, session_, 0),
             this);
}

void TfrmEvenements::sgEventsDblClickCell(int row) {
    const QTableWidgetItem* cell = sgEvents->item(row, 0);
    // A missing cell and a row without a user both give 0, and the double click does nothing.
    const qint32 user = cell ? cell->data(UserRole).toInt() : 0;
    if (user == 0)
        return;
    // The user opens if the operator sees every sector or if the site finds the user in the
    // operator's sectors. Without a site only the first can hold, and the refusal message is
    // shown.
    const SiteOperator who = SessionOperator();
    if (who.SeesEverySector() ||
        (context_.site && context_.site->IsUserInSectors(user, who.sectorMask))) {
        if (context_.makeWindow)
            RunModal(
                context_.makeWindow(QStringLiteral("TfrmUtilisateurEdition"), this, session_, user),
                this);
        // Leaves even when there is no window maker: the operator has the right to open the user,
        // so the refusal message would be wrong.
        return;
    }
    if (context_.messages)
        context_.messages->Information(MessageTable::Infos(InfoUserNotEditable, LanguageOffset()));
}

void TfrmEvenements::acknowledgmentButtonClick() {
    // `StartAlarm` shows the button again with the next alarm.
    acknowledgmentButton->hide();
    // The sound in progress ends by itself; the next alarm event sounds again.
    if (alarm_)
        alarm_->Stop();
}

} // namespace tess
