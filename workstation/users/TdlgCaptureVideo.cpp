/*
 * Drives a camera preview through a CaptureSource and cuts a small photo out of it. The first show
 * lists the devices and connects the first; connecting sizes the preview, hands its rectangle to
 * frame_ and starts TimerPreview, which then fetches the pictures. Move buttons, arrow keys and
 * mouse drags act on frame_, and PlaceLines() copies its four edges onto the black line widgets. A
 * capture fills thumbnail_ and enables btnValider, which writes the JPEG before the dialog closes
 * with OK. The source is held by reference and must outlive the dialog, whose destructor still
 * uses it.
 */
#include "workstation/users/TdlgCaptureVideo.h"

#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/users/CapturePhoto.h"
#include "workstation/users/CapturePreview.h"
#include "workstation/users/CaptureSource.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace tess {

namespace {

using Direction = CaptureFrame::Direction;

// Without a focus policy a click on one of these buttons leaves the keyboard focus where it was.
QPushButton* MakeButton(QWidget* parent, const QString& text, const QRect& geometry) {
    auto* button = new QPushButton(text, parent);
    button->setGeometry(geometry);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// `messages` may be null; a failure is then handled the same way but shown to nobody.
TdlgCaptureVideo::TdlgCaptureVideo(QWidget* owner, CaptureSource& source, MessageSink* messages)
    : QDialog(owner), source_(source), messages_(messages) {
    setWindowTitle(QStringLiteral("Capture vidéo"));
    setProperty("helpContext", kHelpContext);
    setMinimumSize(400, 520);
    resize(549, 495);
    BuildControls();
    // The choice comes back as text and is turned into a position in `formats` again, the index
    // SetFormat() is later called with. Cancelling the input dialog gives -1.
    ChooseFormat = [this](const QList<QSize>& formats) {
        QStringList names;
        for (const QSize& size : formats)
            names << QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
        bool ok = false;
        const QString chosen = QInputDialog::getItem(this, QStringLiteral("Format vidéo"),
                                                     QString(), names, 0, false, &ok);
        return ok ? int(names.indexOf(chosen)) : -1;
    };
    // The arrows and Home move the frame whatever control has the focus, as long as the dialog
    // exists.
    qApp->installEventFilter(this);
}

// The child timers still exist here, since QObject deletes children after this body has run, so
// Disconnect() can stop TimerPreview.
TdlgCaptureVideo::~TdlgCaptureVideo() {
    qApp->removeEventFilter(this);
    Disconnect();
}

void TdlgCaptureVideo::BuildControls() {
    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, CapturePhoto::kWidth, CapturePhoto::kHeight);
    Image1->setFrameShape(QFrame::Box);
    btnCapture = MakeButton(this, QStringLiteral("Capture"), QRect(10, 166, 100, 25));
    BitBtn1 = MakeButton(this, QStringLiteral("▲"), QRect(45, 196, 30, 25));
    BitBtn4 = MakeButton(this, QStringLiteral("◀"), QRect(10, 224, 30, 25));
    btnHome = MakeButton(this, QStringLiteral("●"), QRect(45, 224, 30, 25));
    BitBtn3 = MakeButton(this, QStringLiteral("▶"), QRect(80, 224, 30, 25));
    BitBtn2 = MakeButton(this, QStringLiteral("▼"), QRect(45, 252, 30, 25));
    btnSourceVideo = MakeButton(this, QStringLiteral("Source vidéo"), QRect(5, 284, 110, 25));
    btnFormatVideo = MakeButton(this, QStringLiteral("Format vidéo"), QRect(5, 312, 110, 25));
    // The camera's own settings dialog has no equivalent here.
    btnSourceVideo->hide();
    // Stays hidden until ConnectCaptureDriver() finds a source with at least two formats.
    btnFormatVideo->hide();
    cbSelection = new QComboBox(this);
    cbSelection->setGeometry(5, 342, 110, 24);
    cbSelection->setFocusPolicy(Qt::NoFocus);

    Animate1 = new CapturePreview(this);
    // A provisional size: SizeToFrame() replaces it once a source is connected, and it remains if
    // none ever is.
    Animate1->setGeometry(kPanelWidth, 0, 320, 240);
    PanelHaut = MakeLine();
    PanelBas = MakeLine();
    PanelGauche = MakeLine();
    PanelDroite = MakeLine();

    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setDefault(true);
    // Enabled by the first capture that yields a thumbnail, so there is a picture to write when it
    // is clicked.
    btnValider->setEnabled(false);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);

    TimerPreview = new QTimer(this);
    // 66 ms between pictures is about 15 a second.
    TimerPreview->setInterval(kPreviewRateMs);
    connect(TimerPreview, &QTimer::timeout, this, &TdlgCaptureVideo::RefreshPreview);
    TimerHaut = new QTimer(this);
    TimerBas = new QTimer(this);
    TimerGauche = new QTimer(this);
    TimerDroite = new QTimer(this);
    for (QTimer* timer : {TimerHaut, TimerBas, TimerGauche, TimerDroite})
        timer->setInterval(kMoveIntervalMs);
    connect(TimerHaut, &QTimer::timeout, this, &TdlgCaptureVideo::TimerHautTimer);
    connect(TimerBas, &QTimer::timeout, this, &TdlgCaptureVideo::TimerBasTimer);
    connect(TimerGauche, &QTimer::timeout, this, &TdlgCaptureVideo::TimerGaucheTimer);
    connect(TimerDroite, &QTimer::timeout, this, &TdlgCaptureVideo::TimerDroiteTimer);

    BindMoveButton(BitBtn1, Direction::Up);
    BindMoveButton(BitBtn2, Direction::Down);
    BindMoveButton(BitBtn3, Direction::Right);
    BindMoveButton(BitBtn4, Direction::Left);
    connect(btnHome, &QPushButton::clicked, this, &TdlgCaptureVideo::btnHomeClick);
    connect(btnCapture, &QPushButton::clicked, this, &TdlgCaptureVideo::btnCaptureClick);
    connect(btnFormatVideo, &QPushButton::clicked, this, &TdlgCaptureVideo::btnFormatVideoClick);
    connect(btnValider, &QPushButton::clicked, this, &TdlgCaptureVideo::btnValiderClick);
    // This button ends with Close, whereas Escape and the window's close box go through reject()
    // and end with Cancel.
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { done(int(ModalResult::Close)); });
    connect(cbSelection, &QComboBox::activated, this, &TdlgCaptureVideo::cbSelectionChange);
}

// Makes one edge of the crop frame. The background must be filled explicitly for the black palette
// to show, and the event filter is what makes the line draggable.
QFrame* TdlgCaptureVideo::MakeLine() {
    auto* line = new QFrame(this);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Qt::black);
    line->setPalette(palette);
    line->setCursor(Qt::SizeAllCursor);
    line->installEventFilter(this);
    return line;
}

// Uses pressed and released rather than clicked, so the frame keeps moving for as long as the
// button is held down.
void TdlgCaptureVideo::BindMoveButton(QPushButton* button, Direction direction) {
    connect(button, &QPushButton::pressed, this, [this, direction] { StartMovement(direction); });
    connect(button, &QPushButton::released, this, [this, direction] { StopMovement(direction); });
}

// Each direction has its own timer, so two held arrows run side by side and together move the
// frame diagonally. The return after the switch covers a value outside the four directions.
QTimer* TdlgCaptureVideo::TimerFor(Direction direction) const {
    switch (direction) {
    case Direction::Up:
        return TimerHaut;
    case Direction::Down:
        return TimerBas;
    case Direction::Left:
        return TimerGauche;
    case Direction::Right:
        return TimerDroite;
    }
    return TimerHaut;
}

// Resets the movement state in frame_ before the timer runs. start() on a timer that is already
// running restarts its interval.
void TdlgCaptureVideo::StartMovement(Direction direction) {
    frame_.StartMovement();
    TimerFor(direction)->start();
}

void TdlgCaptureVideo::StopMovement(Direction direction) {
    TimerFor(direction)->stop();
}

// One timer step. When Tick() returns false the timer stops itself without waiting for the
// release; the lines are placed in either case, so they match frame_ after the last step too.
void TdlgCaptureVideo::MoveTick(Direction direction) {
    if (!frame_.Tick(direction))
        TimerFor(direction)->stop();
    PlaceLines();
}

void TdlgCaptureVideo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can get further show events, for instance when restored after being minimised. The
    // flag keeps those from reconnecting the camera and sending the frame home.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// Fills the device list, up to kMaxDevices entries, and connects device 0. The combo box's
// activated signal is sent for a user's choice, not for setCurrentIndex(), so the connection is
// made explicitly here. btnHomeClick() comes last because SizeToFrame() must first have given
// frame_ the preview rectangle.
void TdlgCaptureVideo::FormShow() {
    cbSelection->clear();
    const int devices = std::min(source_.DeviceCount(), int(CaptureSource::kMaxDevices));
    for (int index = 0; index < devices; ++index)
        cbSelection->addItem(QString::number(index), index);
    cbSelection->setEnabled(cbSelection->count() >= 2);
    cbSelection->setCurrentIndex(0);
    driverIndex_ = 0;
    ConnectCaptureDriver();
    btnHomeClick();
}

// Connects driverIndex_ and starts the preview, or reports the failure and leaves the timer
// stopped with capturing disabled. An empty device list counts as a failure without Connect()
// being tried.
void TdlgCaptureVideo::ConnectCaptureDriver() {
    TimerPreview->stop();
    if (cbSelection->count() == 0 || !source_.Connect(driverIndex_)) {
        btnCapture->setEnabled(false);
        btnFormatVideo->hide();
        if (messages_)
            messages_->Error(MessageTable::Textes(kTextCaptureError));
        return;
    }
    btnCapture->setEnabled(true);
    btnFormatVideo->setVisible(source_.Formats().size() > 1);
    SizeToFrame();
    // Shows a first picture at once instead of after the first timer interval.
    RefreshPreview();
    TimerPreview->start();
}

// Fits the preview and the dialog to the source's picture size. For 640 x 480 the preview sits at
// x = 120 and the dialog becomes 760 x 521; for 320 x 240 it asks for 440 x 281, but the minimum
// height set in the constructor keeps it at 520. frame_ receives dialog coordinates, which the
// line widgets, being children of the dialog, can use directly.
void TdlgCaptureVideo::SizeToFrame() {
    const QSize size = source_.FrameSize();
    Animate1->setGeometry(kPanelWidth, 0, size.width(), size.height());
    frame_.SetPreview(Animate1->geometry());
    resize(size.width() + kPanelWidth, size.height() + kBottomStripHeight);
}

// Keeps both buttons in the bottom strip at the right edge. At a height of 521 they start at y =
// 488 and end at 513. The constructor resizes before the buttons exist, which works because Qt
// holds the event back until the dialog is shown.
void TdlgCaptureVideo::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int top = height() - kBottomStripHeight + 8;
    btnAnnuler->setGeometry(width() - 90, top, 80, 25);
    btnValider->setGeometry(width() - 180, top, 80, 25);
}

// Runs when the operator picks a device. The old connection is released before driverIndex_
// changes, and the frame goes home because the new device may have another picture size.
void TdlgCaptureVideo::cbSelectionChange(int entry) {
    Disconnect();
    driverIndex_ = cbSelection->itemData(entry).toInt();
    ConnectCaptureDriver();
    btnHomeClick();
}

void TdlgCaptureVideo::btnFormatVideoClick() {
    if (!ChooseFormat)
        return;
    // A negative index means nothing was chosen, and the current format stays.
    const int index = ChooseFormat(source_.Formats());
    if (index >= 0)
        ApplyFormat(index);
}

// If the source refuses the format, the preview and the frame keep their geometry. Otherwise the
// frame goes home, as its old position belonged to the former size; TimerPreview runs on and
// brings the new pictures.
void TdlgCaptureVideo::ApplyFormat(int index) {
    if (!source_.SetFormat(index))
        return;
    SizeToFrame();
    btnHomeClick();
}

void TdlgCaptureVideo::btnHomeClick() {
    frame_.Home();
    PlaceLines();
}

// The lines and the preview are siblings that overlap, so the lines are raised to stay visible
// above it.
void TdlgCaptureVideo::PlaceLines() {
    PanelHaut->setGeometry(frame_.TopLine());
    PanelBas->setGeometry(frame_.BottomLine());
    PanelGauche->setGeometry(frame_.LeftLine());
    PanelDroite->setGeometry(frame_.RightLine());
    for (QFrame* line : {PanelHaut, PanelBas, PanelGauche, PanelDroite})
        line->raise();
}

void TdlgCaptureVideo::RefreshPreview() {
    Animate1->SetImage(source_.CurrentFrame());
}

// Takes the current picture and cuts the frame out of it; nothing reaches the disk before
// btnValider. If no thumbnail results, the previous one and the state of btnValider stay as they
// were. A new capture replaces the former one.
void TdlgCaptureVideo::btnCaptureClick() {
    picture_ = source_.CurrentFrame();
    const QImage thumbnail =
        CapturePhoto::Thumbnail(picture_, frame_.CropRect(source_.FrameSize().height()));
    if (thumbnail.isNull())
        return;
    thumbnail_ = thumbnail;
    Image1->setPixmap(QPixmap::fromImage(thumbnail_));
    btnValider->setEnabled(true);
}

// On a failed write the dialog stays open with its preview running, so the operator can capture or
// confirm again. The folder is the process's current one at the moment of the click.
void TdlgCaptureVideo::btnValiderClick() {
    // The user editor takes whatever "Capture.jpg" lies in the folder on OK: a photo that was not
    // written must not be answered with OK, or an older capture would become this user's photo.
    if (!CapturePhoto::WriteJpeg(thumbnail_, QDir::current().filePath(CapturePhoto::kFileName),
                                 &jpeg_)) {
        if (messages_)
            messages_->Error(MessageTable::Textes(kTextPictureError));
        return;
    }
    done(int(ModalResult::Ok));
}

// May be called repeatedly: closing runs it from closeEvent(), done() and the destructor. The
// timer stops first so that RefreshPreview() does not ask a disconnected source for a picture.
void TdlgCaptureVideo::Disconnect() {
    TimerPreview->stop();
    if (source_.IsConnected())
        source_.Disconnect();
}

void TdlgCaptureVideo::closeEvent(QCloseEvent* event) {
    Disconnect();
    QDialog::closeEvent(event);
}

// The common exit for OK, Close and Cancel. The move timers are stopped here because the release
// of a button or key may no longer arrive once the dialog is hidden.
void TdlgCaptureVideo::done(int result) {
    Disconnect();
    for (QTimer* timer : {TimerHaut, TimerBas, TimerGauche, TimerDroite})
        timer->stop();
    QDialog::done(result);
}

void TdlgCaptureVideo::reject() {
    done(int(ModalResult::Cancel));
}

// Serves two purposes: dragging the four lines with the mouse, and moving the frame with the
// keyboard. Returning true consumes the event; whatever is not handled goes on to QDialog.
bool TdlgCaptureVideo::eventFilter(QObject* watched, QEvent* event) {
    const bool line = watched == PanelHaut || watched == PanelBas || watched == PanelGauche ||
                      watched == PanelDroite;
    if (line) {
        // The cast comes before the type is known, so `mouse` may be used only inside the mouse
        // cases below.
        auto* mouse = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton)
                frame_.BeginDrag(mouse->globalPosition().toPoint());
            return true;
        // The lines have no mouse tracking, so moves arrive only while a button is held. Global
        // positions are used because the line itself moves under the pointer.
        case QEvent::MouseMove:
            frame_.DragTo(mouse->globalPosition().toPoint());
            PlaceLines();
            return true;
        case QEvent::MouseButtonRelease:
            frame_.EndDrag();
            return true;
        default:
            break;
        }
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QDialog::eventFilter(watched, event);
    // Only keys typed in this dialog: a message box or the format choice above it keeps its own.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QDialog::eventFilter(watched, event);
    // Key events reach the filter once per widget on their way up; the dialog takes each once.
    auto* key = static_cast<QKeyEvent*>(event);
    Direction direction;
    switch (key->key()) {
    case Qt::Key_Home:
        if (event->type() == QEvent::KeyPress)
            btnHomeClick();
        // The release of Home is consumed as well, though only the press acts.
        return true;
    case Qt::Key_Up:
        direction = Direction::Up;
        break;
    case Qt::Key_Down:
        direction = Direction::Down;
        break;
    case Qt::Key_Left:
        direction = Direction::Left;
        break;
    case Qt::Key_Right:
        direction = Direction::Right;
        break;
    default:
        return QDialog::eventFilter(watched, event);
    }
    // Auto-repeat also produces release events, flagged as such; only the real release stops the
    // timer, otherwise a held arrow would stall.
    if (event->type() == QEvent::KeyPress)
        StartMovement(direction); // an auto-repeated key down restarts the counter
    else if (!key->isAutoRepeat())
        StopMovement(direction);
    // Consumed, so the arrows do not also shift the focus between btnValider and btnAnnuler.
    return true;
}

} // namespace tess
