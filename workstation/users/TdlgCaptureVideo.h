#pragma once

#include "workstation/sitedb/ModalResult.h"
#include "workstation/users/CaptureFrame.h"

#include <QDialog>
#include <QImage>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace tess {

class CaptureSource;
class CapturePreview;
class MessageSink;

// "Capture vidéo": the live preview of a camera, the 120 x 160 frame the operator places over it,
// the capture cut out of the frame into the thumbnail and, on "Valider", the thumbnail written as
// "Capture.jpg" in the current folder for the user editor to take.
class TdlgCaptureVideo : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 120;
    static constexpr int kBottomStripHeight = 41;
    static constexpr int kPreviewRateMs = 66;
    static constexpr int kMoveIntervalMs = 1;
    static constexpr int kHelpContext = 7002;
    static constexpr int kTextCaptureError = 128;
    static constexpr int kTextPictureError = 59;

    TdlgCaptureVideo(QWidget* owner, CaptureSource& source, MessageSink* messages);
    ~TdlgCaptureVideo() override;

    ModalResult Result() const { return ModalResult(result()); }

    // Picks a format among the camera's; returns its index or -1. A dialog in the workstation;
    // tests answer directly.
    std::function<int(const QList<QSize>&)> ChooseFormat;

    QComboBox* cbSelection = nullptr;
    QPushButton* btnSourceVideo = nullptr;
    QPushButton* btnFormatVideo = nullptr;
    QPushButton* btnCapture = nullptr;
    QPushButton* btnHome = nullptr;
    QPushButton* BitBtn1 = nullptr; // up
    QPushButton* BitBtn2 = nullptr; // down
    QPushButton* BitBtn3 = nullptr; // right
    QPushButton* BitBtn4 = nullptr; // left
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;
    QLabel* Image1 = nullptr;
    CapturePreview* Animate1 = nullptr;
    QFrame* PanelHaut = nullptr;
    QFrame* PanelBas = nullptr;
    QFrame* PanelGauche = nullptr;
    QFrame* PanelDroite = nullptr;
    QTimer* TimerHaut = nullptr;
    QTimer* TimerBas = nullptr;
    QTimer* TimerGauche = nullptr;
    QTimer* TimerDroite = nullptr;
    QTimer* TimerPreview = nullptr;

    const CaptureFrame& Frame() const { return frame_; }
    const QImage& Thumbnail() const { return thumbnail_; }
    // The JPEG bytes written as "Capture.jpg" on OK (empty before).
    const QByteArray& Jpeg() const { return jpeg_; }
    const QImage& Image3() const { return picture_; }
    int DriverIndex() const { return driverIndex_; }

    void FormShow();
    void cbSelectionChange(int entry);
    void btnFormatVideoClick();
    void ApplyFormat(int index);
    void btnCaptureClick();
    void btnValiderClick();
    void btnHomeClick();
    void TimerHautTimer() { MoveTick(CaptureFrame::Direction::Up); }
    void TimerBasTimer() { MoveTick(CaptureFrame::Direction::Down); }
    void TimerGaucheTimer() { MoveTick(CaptureFrame::Direction::Left); }
    void TimerDroiteTimer() { MoveTick(CaptureFrame::Direction::Right); }
    void ConnectCaptureDriver();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BindMoveButton(QPushButton* button, CaptureFrame::Direction direction);
    QTimer* TimerFor(CaptureFrame::Direction direction) const;
    void StartMovement(CaptureFrame::Direction direction);
    void StopMovement(CaptureFrame::Direction direction);
    void MoveTick(CaptureFrame::Direction direction);
    void SizeToFrame();
    void PlaceLines();
    void RefreshPreview();
    void Disconnect();
    QFrame* MakeLine();

    CaptureSource& source_;
    MessageSink* messages_;
    CaptureFrame frame_;
    QImage picture_;
    QImage thumbnail_;
    QByteArray jpeg_;
    int driverIndex_ = 0;
    bool shown_ = false;
};

} // namespace tess
