/*
 * Drives the photo capture dialog on a fake camera whose formats, device count and refusals each
 * test sets before showing it. The tests move the frame of four thin lines over the preview by
 * keys, buttons and mouse, take the picture inside it and check the file "Capture.jpg" in the
 * current folder. That folder is a temporary one for each fixture test, and messages are recorded
 * instead of shown. One test uses the real camera source, and the last follows the written picture
 * into the user editor.
 */
#include "workstation/users/TdlgCaptureVideo.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "tests/users/FakeCaptureSource.h"
#include "workstation/users/CapturePreview.h"
#include "workstation/users/QtCaptureSource.h"
#include "workstation/users/UserPhotoGroup.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tess;

namespace {

// The dialog writes "Capture.jpg" into the current folder, so each test runs with a temporary
// folder as the current one.
class TdlgCaptureVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        formerFolder = QDir::currentPath();
        QDir::setCurrent(folder.path());
    }
    // The former folder comes back before the temporary one is removed with the fixture; otherwise
    // the process would be left in a folder that no longer exists.
    void TearDown() override { QDir::setCurrent(formerFolder); }

    // The dialog works on the fixture's source and messages, which outlive it. It connects while
    // being shown, so a test changes the source before this call.
    std::unique_ptr<TdlgCaptureVideo> Show() {
        auto dialog = std::make_unique<TdlgCaptureVideo>(nullptr, source, &messages);
        dialog->show();
        return dialog;
    }

    QTemporaryDir folder;
    QString formerFolder;
    test::FakeCaptureSource source;
    RecordingMessageSink messages;
};

// The lines are one pixel thick and count in the box. At home it runs from x 220 to 340 and from y
// 40 to 200, so it measures 121 x 161 for a frame of 120 x 160.
QRect LinesBox(const TdlgCaptureVideo& dialog) {
    return dialog.PanelHaut->geometry() | dialog.PanelBas->geometry() |
           dialog.PanelGauche->geometry() | dialog.PanelDroite->geometry();
}

} // namespace

TEST(QtCaptureSourceTest, AMachineWithoutCameraListsNoDeviceAndTheDialogSaysSo) {
    QtCaptureSource source;
    // The outcome depends on the hardware, so the test is skipped where a camera is found.
    if (source.DeviceCount() > 0)
        GTEST_SKIP() << "this machine has a camera";
    EXPECT_FALSE(source.Connect(0));
    EXPECT_TRUE(source.CurrentFrame().isNull());
    RecordingMessageSink messages;
    TdlgCaptureVideo dialog(nullptr, source, &messages);
    dialog.show();
    EXPECT_EQ(messages.Texts(), QStringList{MessageTable::Textes(128)});
    EXPECT_FALSE(dialog.btnCapture->isEnabled());
    EXPECT_FALSE(dialog.cbSelection->isEnabled());
}

TEST_F(TdlgCaptureVideoTest, HomeLinesSizesAndCaptureOfA320By240Source) {
    auto dialog = Show();
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(dialog->windowTitle(), "Capture vidéo");
    EXPECT_FALSE(dialog->cbSelection->isEnabled());
    EXPECT_FALSE(dialog->btnSourceVideo->isVisible());
    EXPECT_FALSE(dialog->btnFormatVideo->isVisible()); // one format only
    EXPECT_FALSE(dialog->btnValider->isEnabled());
    // The preview starts at x 120. The frame is centred in it: 120 + (320 - 120) / 2 = 220 across
    // and (240 - 160) / 2 = 40 down.
    EXPECT_EQ(dialog->Animate1->geometry(), QRect(120, 0, 320, 240));
    EXPECT_EQ(dialog->PanelGauche->geometry(), QRect(220, 40, 1, 160));
    EXPECT_EQ(dialog->PanelDroite->geometry(), QRect(340, 40, 1, 160));
    EXPECT_EQ(dialog->PanelHaut->geometry(), QRect(220, 40, 120, 1));
    EXPECT_EQ(dialog->PanelBas->geometry(), QRect(220, 200, 120, 1));

    QTest::mouseClick(dialog->btnCapture, Qt::LeftButton);
    ASSERT_TRUE(dialog->btnValider->isEnabled());
    // In the picture's own coordinates the lines stand at x 100 and 220 and at y 40 and 200. The
    // pixels strictly between them, 101 to 219 and 41 to 199, make 119 x 159, which is scaled up
    // to 120 x 160.
    const QImage expected = test::FakeCaptureSource::Gradient(QSize(320, 240))
                                .copy(QRect(QPoint(101, 41), QPoint(219, 199)))
                                .scaled(120, 160, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_EQ(dialog->Thumbnail(), expected);

    QTest::mouseClick(dialog->btnValider, Qt::LeftButton);
    EXPECT_EQ(dialog->Result(), ModalResult::Ok);
    EXPECT_FALSE(source.IsConnected());
    QImageReader reader(QDir(folder.path()).filePath("Capture.jpg"));
    const QImage written = reader.read();
    ASSERT_EQ(written.size(), QSize(120, 160));
    for (int y = 0; y < 160; y += 20)
        for (int x = 0; x < 120; x += 20) {
            // JPEG loses detail, so the file is compared with a tolerance of 6 at points 20 pixels
            // apart; the thumbnail above had to match exactly.
            EXPECT_NEAR(written.pixelColor(x, y).red(), expected.pixelColor(x, y).red(), 6);
            EXPECT_NEAR(written.pixelColor(x, y).green(), expected.pixelColor(x, y).green(), 6);
        }
}

TEST_F(TdlgCaptureVideoTest, AnotherFormatResizesTheDialogAndRehomesTheFrame) {
    source.formats = {QSize(320, 240), QSize(640, 480)};
    auto dialog = Show();
    EXPECT_TRUE(dialog->btnFormatVideo->isVisible());
    // This callback stands in for asking the user; it returns the index of the chosen format, here
    // 640 x 480.
    dialog->ChooseFormat = [](const QList<QSize>& formats) {
        EXPECT_EQ(formats.size(), 2);
        return 1;
    };
    QTest::mouseClick(dialog->btnFormatVideo, Qt::LeftButton);
    // 120 to the left of the preview plus its 640. The frame is centred again: 120 + (640 - 120) /
    // 2 = 380 and (480 - 160) / 2 = 160.
    EXPECT_EQ(dialog->width(), 760);
    EXPECT_EQ(dialog->Animate1->geometry(), QRect(120, 0, 640, 480));
    EXPECT_EQ(dialog->PanelHaut->geometry().topLeft(), QPoint(380, 160));
}

TEST_F(TdlgCaptureVideoTest, HoldingUpMovesOneTwoThenFourPixelsAndStopsOnTheTopEdge) {
    auto dialog = Show();
    QTest::keyPress(dialog.get(), Qt::Key_Up);
    EXPECT_TRUE(dialog->TimerHaut->isActive());
    EXPECT_EQ(dialog->TimerHaut->interval(), TdlgCaptureVideo::kMoveIntervalMs);
    std::vector<int> steps;
    int top = dialog->PanelHaut->y();
    // The timer's handler is called directly, so the test does not wait for the interval. The
    // limit of 100 ends the loop if the edge does not stop the timer.
    while (dialog->TimerHaut->isActive() && steps.size() < 100) {
        dialog->TimerHautTimer();
        steps.push_back(top - dialog->PanelHaut->y());
        top = dialog->PanelHaut->y();
    }
    // 40 = 10 x 1 + 10 x 2 + 2 x 4 + the last 2 to the edge.
    ASSERT_EQ(steps, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                       2, 2, 2, 2, 2, 2, 2, 2, 4, 4, 2}));
    EXPECT_EQ(dialog->PanelHaut->y(), 0);
    EXPECT_EQ(LinesBox(*dialog), QRect(220, 0, 121, 161));

    // Releasing the key stops the movement; Home puts the frame back.
    QTest::keyPress(dialog.get(), Qt::Key_Down);
    dialog->TimerBasTimer();
    QTest::keyRelease(dialog.get(), Qt::Key_Down);
    EXPECT_FALSE(dialog->TimerBas->isActive());
    // The new key press starts again at one pixel, although the upward move had reached steps of
    // four.
    EXPECT_EQ(dialog->PanelHaut->y(), 1);
    QTest::keyPress(dialog.get(), Qt::Key_Home);
    EXPECT_EQ(LinesBox(*dialog), QRect(220, 40, 121, 161));
}

TEST_F(TdlgCaptureVideoTest, ButtonsHoldTheOtherThreeStops) {
    auto dialog = Show();
    struct Case {
        QPushButton* button;
        QTimer* timer;
        void (TdlgCaptureVideo::*tick)();
        QRect box;
    };
    // Each box is the stop at one edge of the preview, which covers x 120 to 439 and y 0 to 239.
    // For the 121 x 161 box that gives y = 240 - 161 = 79 at the bottom, x = 120 at the left and x
    // = 440 - 121 = 319 at the right.
    const Case cases[] = {{dialog->BitBtn2, dialog->TimerBas, &TdlgCaptureVideo::TimerBasTimer,
                           QRect(220, 79, 121, 161)},
                          {dialog->BitBtn4, dialog->TimerGauche,
                           &TdlgCaptureVideo::TimerGaucheTimer, QRect(120, 40, 121, 161)},
                          {dialog->BitBtn3, dialog->TimerDroite,
                           &TdlgCaptureVideo::TimerDroiteTimer, QRect(319, 40, 121, 161)}};
    for (const Case& c : cases) {
        // Each case starts from home; otherwise the boxes would carry over the move of the case
        // before.
        dialog->btnHomeClick();
        QTest::mousePress(c.button, Qt::LeftButton);
        ASSERT_TRUE(c.timer->isActive());
        for (int tick = 0; tick < 200 && c.timer->isActive(); ++tick)
            ((*dialog).*c.tick)();
        EXPECT_FALSE(c.timer->isActive());
        QTest::mouseRelease(c.button, Qt::LeftButton);
        EXPECT_EQ(LinesBox(*dialog), c.box);
    }
}

TEST_F(TdlgCaptureVideoTest, DraggingALineMovesTheWholeFrameInsideThePreview) {
    auto dialog = Show();
    QTest::mousePress(dialog->PanelHaut, Qt::LeftButton, {}, QPoint(10, 0));
    // The event is built by hand so that it reports the left button as held during the move. Its
    // position is relative to the line being dragged.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, -5),
                     dialog->PanelHaut->mapToGlobal(QPointF(30, -5)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(dialog->PanelHaut, &move);
    QTest::mouseRelease(dialog->PanelHaut, Qt::LeftButton, {}, QPoint(30, -5));
    // The pointer went from (10, 0) to (30, -5), so the frame moves by (20, -5), from (220, 40) to
    // (240, 35), and keeps its size.
    EXPECT_EQ(LinesBox(*dialog), QRect(240, 35, 121, 161));
}

TEST_F(TdlgCaptureVideoTest, ASecondDeviceEnablesTheChoiceAndReconnectsAndRehomes) {
    source.devices = 2;
    auto dialog = Show();
    ASSERT_TRUE(dialog->cbSelection->isEnabled());
    EXPECT_EQ(dialog->cbSelection->count(), 2);
    // The frame is moved off its home place first; without that, the last check would pass even if
    // the change of device did not put it back.
    QTest::keyPress(dialog.get(), Qt::Key_Left);
    dialog->TimerGaucheTimer();
    QTest::keyRelease(dialog.get(), Qt::Key_Left);
    dialog->cbSelection->setCurrentIndex(1);
    // The handler is called by hand after the index is set, so the test does not depend on a
    // signal that Qt sends for a user's choice.
    dialog->cbSelectionChange(1);
    EXPECT_EQ(source.connected, 1);
    // The first device is released once, on the way to the second.
    EXPECT_EQ(source.disconnectCount, 1);
    EXPECT_EQ(dialog->DriverIndex(), 1);
    EXPECT_EQ(LinesBox(*dialog), QRect(220, 40, 121, 161));
}

TEST_F(TdlgCaptureVideoTest, ARefusedConnectionShowsTheErrorAndNoCapture) {
    source.refuseConnect = true;
    auto dialog = Show();
    // A camera that refuses gives the same text 128 as a machine without one.
    EXPECT_EQ(messages.Texts(), QStringList{MessageTable::Textes(128)});
    EXPECT_FALSE(dialog->btnCapture->isEnabled());
    EXPECT_FALSE(dialog->btnValider->isEnabled());
}

TEST_F(TdlgCaptureVideoTest, AnnulerReturnsCloseAndWritesNothing) {
    auto dialog = Show();
    // A picture is taken first, so there is something to write and its absence on disk is due to
    // the cancel.
    QTest::mouseClick(dialog->btnCapture, Qt::LeftButton);
    QTest::mouseClick(dialog->btnAnnuler, Qt::LeftButton);
    EXPECT_EQ(dialog->Result(), ModalResult::Close);
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath("Capture.jpg")));
    EXPECT_FALSE(source.IsConnected());
}

TEST_F(TdlgCaptureVideoTest, AnUnwritableFileGivesTheErrorAndNoOk) {
    auto dialog = Show();
    QTest::mouseClick(dialog->btnCapture, Qt::LeftButton);
    // A folder in the way cannot be written over, whatever the rights the tests run with.
    ASSERT_TRUE(QDir(folder.path()).mkdir("Capture.jpg"));
    QTest::mouseClick(dialog->btnValider, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), QStringList{MessageTable::Textes(59)});
    EXPECT_TRUE(dialog->isVisible());
    // The failed write leaves the dialog open with no result, so the caller does not take the
    // picture as accepted.
    EXPECT_EQ(dialog->Result(), ModalResult::None);
    EXPECT_TRUE(QFileInfo(QDir(folder.path()).filePath("Capture.jpg")).isDir());
}

// The user editor takes the photo the capture wrote from the bytes it wrote, not by reading
// "Capture.jpg" again: a file put there meanwhile (the current folder may be shared) is neither
// shown nor stored.
TEST_F(TdlgCaptureVideoTest, TheEditorTakesTheBytesTheCaptureWroteNotTheFileAgain) {
    UserPhotoGroup group(&messages, nullptr);
    // The group makes its own source for the capture, so the fixture's one plays no part here.
    group.MakeCaptureSource = [] { return std::make_unique<test::FakeCaptureSource>(); };
    QByteArray converted;
    // This converter keeps a copy of the bytes it is given and passes them on unchanged, so the
    // stored photo can be compared byte for byte with what the capture wrote.
    group.ConvertToJpeg = [&converted](QIODevice& picture, QIODevice& jpeg) {
        converted = picture.readAll();
        return jpeg.write(converted) == converted.size();
    };
    QByteArray written;
    // btnCameraClick runs the dialog modally, so the steps are queued before it and run in the
    // dialog's loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TdlgCaptureVideo*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->btnCapture, Qt::LeftButton);
        QTest::mouseClick(dialog->btnValider, Qt::LeftButton);
        // The bytes are copied here, while the dialog still exists, and before the file is
        // replaced.
        written = dialog->Jpeg();
        // Another account's picture slipped in under the name once the capture wrote it.
        QImage planted(120, 160, QImage::Format_RGB32);
        planted.fill(Qt::blue);
        ASSERT_TRUE(QFile::remove(QDir(folder.path()).filePath("Capture.jpg")));
        ASSERT_TRUE(planted.save(QDir(folder.path()).filePath("Capture.jpg"), "JPEG"));
    });
    group.btnCameraClick();
    // A failed ASSERT inside the timer's lambda leaves the lambda alone; this one stops the test
    // if the capture gave no bytes.
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(converted, written);
    EXPECT_EQ(group.PhotoJpeg, written);
    const QImage shown = group.imgUtilisateur->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    // The planted picture is blue all over, so the centre pixel of the 120 x 160 photo tells the
    // two apart.
    EXPECT_NE(shown.pixelColor(60, 80), QColor(Qt::blue));
    // A pixmap may hold its pixels in another format than the decoded JPEG, so the expected image
    // is converted before the comparison.
    EXPECT_EQ(shown, QImage::fromData(written, "JPEG").convertToFormat(shown.format()));
}
