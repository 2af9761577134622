/*
 * Checks the geometry of the crop frame laid over a camera preview, then the photo cut out with
 * it. The frame is centred, moved by ticks or by dragging, and has to stay inside the preview; its
 * inside, converted to picture coordinates, is the crop that becomes a 120 x 160 thumbnail and a
 * JPEG file. Positions are compared exactly, while JPEG colours get a tolerance.
 */
#include "workstation/users/CaptureFrame.h"
#include "tests/users/FakeCaptureSource.h"
#include "workstation/users/CapturePhoto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tess;
using Direction = CaptureFrame::Direction;

namespace {

// The default preview starts at x = 120, so mixing up preview and picture coordinates shows in the
// expected values.
CaptureFrame HomeFrame(QRect preview = QRect(120, 0, 320, 240)) {
    CaptureFrame frame;
    frame.SetPreview(preview);
    frame.Home();
    return frame;
}

} // namespace

TEST(CaptureFrameTest, HomeCentresTheFourLinesOnThePreview) {
    const CaptureFrame frame = HomeFrame();
    // Left is 120 + (320 - 120) / 2 = 220 and top is (240 - 160) / 2 = 40; the right and bottom
    // lines lie 120 and 160 further on.
    EXPECT_EQ(frame.LeftLine(), QRect(220, 40, 1, 160));
    EXPECT_EQ(frame.RightLine(), QRect(340, 40, 1, 160));
    EXPECT_EQ(frame.TopLine(), QRect(220, 40, 120, 1));
    EXPECT_EQ(frame.BottomLine(), QRect(220, 200, 120, 1));
    // Odd sizes: halves rounded toward zero.
    EXPECT_EQ(HomeFrame(QRect(120, 0, 321, 241)).TopLeft(), QPoint(220, 40));
}

TEST(CaptureFrameTest, CropIsTheInsideOfTheLinesInPictureCoordinates) {
    const CaptureFrame frame = HomeFrame();
    // The left line is at picture x 220 - 120 = 100 and the right one at 220, so the crop runs
    // from 101 to 219. With the lines themselves left out it measures 119 x 159.
    EXPECT_EQ(frame.CropRect(240), QRect(QPoint(101, 41), QPoint(219, 199)));
    // A picture shorter than the frame's bottom keeps the crop inside it.
    EXPECT_EQ(frame.CropRect(150).bottom(), 149);
}

TEST(CaptureFrameTest, UpMovesOneThenTwoThenFourAndStopsOnTheTopEdge) {
    CaptureFrame frame = HomeFrame(QRect(120, 0, 320, 480));
    frame.Home(); // top 160
    frame.StartMovement();
    std::vector<int> steps;
    int top = frame.TopLeft().y();
    // From top 160, ten steps of 1 and ten of 2 leave 130, then 32 steps of 4 leave 2. Those last
    // 2 pixels have to be covered by the tick that returns false, which is not recorded: hence a
    // final top of 0 although each recorded step is full.
    while (frame.Tick(Direction::Up)) {
        steps.push_back(top - frame.TopLeft().y());
        top = frame.TopLeft().y();
    }
    ASSERT_GE(steps.size(), 21u);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i], i < 10 ? 1 : i < 20 ? 2 : 4) << "tick " << i + 1;
    EXPECT_EQ(frame.TopLeft().y(), 0);
}

struct StopCase {
    Direction direction;
    QRect expectedFrameLines; // bounding box of the four lines at the stop
};

std::string StopName(const ::testing::TestParamInfo<StopCase>& info) {
    static const char* const names[] = {"Up", "Down", "Left", "Right"};
    // The direction's value is the index, so the names must keep the order of the enum. The result
    // becomes part of the test's name, where GoogleTest accepts no spaces or punctuation.
    return names[int(info.param.direction)];
}

// GoogleTest finds this overload by the argument's type and uses it to show the parameter in its
// messages.
void PrintTo(const StopCase& stop, std::ostream* out) {
    static const char* const names[] = {"up", "down", "left", "right"};
    *out << names[int(stop.direction)];
}

class CaptureFrameStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(CaptureFrameStopTest, TheFrameStopsExactlyOnThePreviewEdge) {
    CaptureFrame frame = HomeFrame();
    frame.StartMovement();
    int ticks = 0;
    // The tick limit turns a frame that does not stop into a failure instead of an endless loop.
    while (frame.Tick(GetParam().direction) && ++ticks < 1000) {
    }
    ASSERT_LT(ticks, 1000);
    // All four lines are needed: the right and bottom ones add the last column and row, which
    // makes the box 121 x 161.
    const QRect box = frame.TopLine() | frame.BottomLine() | frame.LeftLine() | frame.RightLine();
    EXPECT_EQ(box, GetParam().expectedFrameLines);
    EXPECT_TRUE(frame.Preview().contains(box));
}

// The far stops put the line on the preview's last pixel: 79 + 160 = 239 for a height of 240, and
// 319 + 120 = 439 for columns 120 to 439.
INSTANTIATE_TEST_SUITE_P(Stops, CaptureFrameStopTest,
                         ::testing::Values(StopCase{Direction::Up, QRect(220, 0, 121, 161)},
                                           StopCase{Direction::Down, QRect(220, 79, 121, 161)},
                                           StopCase{Direction::Left, QRect(120, 40, 121, 161)},
                                           StopCase{Direction::Right, QRect(319, 40, 121, 161)}),
                         StopName);

TEST(CaptureFrameTest, DragMovesTheWholeFrameAndKeepsItInsideThePreview) {
    CaptureFrame frame = HomeFrame();
    // The frame is grabbed 10 pixels right of and below its corner (220, 40), and that offset is
    // kept: the pointer at (240, 45) puts the corner at (230, 35).
    frame.BeginDrag(QPoint(230, 50));
    frame.DragTo(QPoint(240, 45));
    EXPECT_EQ(frame.TopLeft(), QPoint(230, 35));
    frame.DragTo(QPoint(-500, 1000));
    EXPECT_EQ(frame.TopLeft(), QPoint(120, 79));
    frame.EndDrag();
    // Once the drag has ended, a pointer move must leave the frame where it is.
    frame.DragTo(QPoint(230, 50));
    EXPECT_EQ(frame.TopLeft(), QPoint(120, 79));
}

TEST(CapturePhotoTest, ThumbnailStretchesTheCropAndTheJpegKeepsTheGradient) {
    const QImage source = test::FakeCaptureSource::Gradient(QSize(320, 240));
    const QRect crop = HomeFrame().CropRect(240);
    const QImage thumbnail = CapturePhoto::Thumbnail(source, crop);
    ASSERT_EQ(thumbnail.size(), QSize(120, 160));

    QTemporaryDir dir;
    const QString path = dir.filePath(CapturePhoto::kFileName);
    ASSERT_TRUE(CapturePhoto::WriteJpeg(thumbnail, path));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage decoded = reader.read();
    ASSERT_EQ(decoded.size(), QSize(120, 160));
    for (int y = 5; y < 160; y += 30)
        for (int x = 5; x < 120; x += 30) {
            // Thumbnail pixel (x, y) comes from the source near crop.left + x * 119 / 120.
            const int sx = crop.left() + x * crop.width() / 120;
            const int sy = crop.top() + y * crop.height() / 160;
            const QColor want = test::FakeCaptureSource::GradientAt(sx, sy, source.size());
            const QColor got = decoded.pixelColor(x, y);
            // The margin of 6 absorbs what the stretching and the lossy JPEG coding change in a
            // colour.
            EXPECT_NEAR(got.red(), want.red(), 6) << x << "," << y;
            EXPECT_NEAR(got.green(), want.green(), 6) << x << "," << y;
            EXPECT_NEAR(got.blue(), want.blue(), 6) << x << "," << y;
        }
}

TEST(CapturePhotoTest, FailuresReportFalseOrANullThumbnail) {
    const QImage thumbnail = test::FakeCaptureSource::Gradient(QSize(120, 160));
    EXPECT_FALSE(CapturePhoto::WriteJpeg(thumbnail, "/nonexistent-folder/Capture.jpg"));
    EXPECT_FALSE(CapturePhoto::WriteJpeg(QImage(), "unused.jpg"));
    // The crop lies wholly outside the 120 x 160 picture, so there is nothing to stretch.
    EXPECT_TRUE(CapturePhoto::Thumbnail(thumbnail, QRect(500, 500, 10, 10)).isNull());
}

// The capture is written in the current folder, which may be one every account can write: a
// link planted under the photo's name is refused, and what it points to stays as it was.
TEST(CapturePhotoTest, ALinkUnderThePhotosNameIsNotWrittenThrough) {
    const QImage thumbnail = test::FakeCaptureSource::Gradient(QSize(120, 160));
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim");
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("root only\n");
    file.close();
    const QString path = dir.filePath(CapturePhoto::kFileName);
    ASSERT_TRUE(QFile::link(victim, path));
    EXPECT_FALSE(CapturePhoto::WriteJpeg(thumbnail, path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("root only\n"));
    // The link must still be there too: replacing it with a new file would leave the target intact
    // but is not the refusal expected here.
    EXPECT_TRUE(QFileInfo(path).isSymLink());
}
