/*
 * Paints the start-up picture in memory and shows it in a fixed-size frameless window through a
 * label inside a panel. The picture is made once, in the constructor, at exactly the window's
 * client size, so nothing is scaled.
 */
#include "workstation/core/TFormSplash.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace tess {

namespace {

// The start-up picture, drawn rather than shipped: the name of the program on the dark
// gradient of the home window.
QPixmap SplashPicture() {
    QPixmap picture(TFormSplash::ClientWidth, TFormSplash::ClientHeight);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, picture.width(), picture.height());
    gradient.setColorAt(0, QColor(0x20, 0x25, 0x2c));
    gradient.setColorAt(1, QColor(0x0d, 0x0f, 0x12));
    // A new pixmap has undefined content, so this fill has to cover the full area before anything
    // else is drawn.
    painter.fillRect(picture.rect(), gradient);
    // The band takes the bottom 8 pixels, rows 358 to 365 of the 366.
    painter.fillRect(QRect(0, picture.height() - 8, picture.width(), 8), QColor(0x1f, 0x6f, 0xb2));
    painter.setPen(QColor(0xe8, 0xee, 0xf4));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(56);
    title.setWeight(QFont::Light);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 14);
    painter.setFont(title);
    // Moving top and bottom by the same amount shifts the rectangle without resizing it: the name
    // is centred 20 pixels above the middle, the caption below it 70 pixels under.
    painter.drawText(picture.rect().adjusted(0, -20, 0, -20), Qt::AlignCenter,
                     QStringLiteral("TESSALINE"));
    QFont caption(QStringLiteral("DejaVu Sans"));
    caption.setPixelSize(16);
    painter.setFont(caption);
    painter.setPen(QColor(0x8a, 0x93, 0x9c));
    painter.drawText(picture.rect().adjusted(0, 70, 0, 70), Qt::AlignCenter,
                     QStringLiteral("Korval - contrôle d'accès"));
    return picture;
}

} // namespace

TFormSplash::TFormSplash(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FormSplash"));
    setWindowTitle(QStringLiteral("Korval"));
    setFixedSize(ClientWidth, ClientHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    layout->addWidget(Panel1);
    auto* inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(SplashPicture());
    inner->addWidget(Image1);
    // There may be no primary screen, and the window then keeps its default position. On a 1920 x
    // 1080 screen at the origin, (959, 539) - (319, 182) puts the corner at (640, 357).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

} // namespace tess
