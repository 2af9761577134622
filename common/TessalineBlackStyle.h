#pragma once

#include <QPalette>
#include <QProxyStyle>

class QApplication;

namespace tess {

// "Tessaline Black", the workstation's own dark style: the Fusion style with a dark palette.
// Menus keep the plain system look; dialogs and tool tips are styled.
//
// Some windows are given a light background of their own instead (list windows, command
// windows, the import wizard: colour 15657703, $00EEEAE7 blue-green-red). Those take the whole
// light palette below, never the light background alone: the text on a light surface is dark,
// and the text the dark palette paints is light.
class TessalineBlackStyle : public QProxyStyle {
    Q_OBJECT
public:
    static inline const QString Name = QStringLiteral("Tessaline Black");

    TessalineBlackStyle();

    QPalette standardPalette() const override;
    void polish(QWidget* widget) override;
    void polish(QPalette& palette) override;
    // Check boxes and radio buttons on a dark field get a light outline: Fusion draws theirs a
    // shade darker than the field, which leaves an unticked box unseen on the dark palette.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // The light surface colour 15657703 (red 231, green 234, blue 238).
    static QColor LightSurfaceColour();
    // The palette of a light surface: its background, dark text, light buttons and fields.
    static QPalette LightSurfacePalette();
    // Gives `widget` (and so its children) the light surface palette and fills its background.
    static void ApplyLightSurface(QWidget& widget);

    // Applies the style to the whole program; false when it could not be applied, and the
    // program then goes on with the platform's style.
    static bool Apply(QApplication& application);
};

} // namespace tess
