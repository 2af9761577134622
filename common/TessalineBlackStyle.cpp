/*
 * Darkens a Qt program by laying a fixed palette over the Fusion style and outlining its check
 * boxes and radio buttons again. Apply installs the style and palette on the application, after
 * which Qt itself calls the polish and drawing overrides. Windows that stay light take the second
 * palette through ApplyLightSurface. drawPrimitive tells the two kinds of surface apart by the
 * brightness of the Base colour it is handed.
 */
#include "common/TessalineBlackStyle.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace tess {

namespace {

QPalette DarkPalette() {
    QPalette p;
    const QColor window(0x23, 0x27, 0x2d);
    const QColor base(0x17, 0x1a, 0x1e);
    const QColor text(0xe8, 0xee, 0xf4);
    const QColor disabledText(0x7c, 0x83, 0x8b);
    const QColor highlight(0x1f, 0x6f, 0xb2);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x2e, 0x33, 0x3a));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    // From Light down to Shadow the shades must keep getting darker, with the button colour
    // between Midlight and Mid: frames and bevels take their lit and shaded edges from these
    // roles.
    p.setColor(QPalette::Light, QColor(0x3a, 0x40, 0x48));
    p.setColor(QPalette::Midlight, QColor(0x32, 0x37, 0x3e));
    p.setColor(QPalette::Mid, QColor(0x1d, 0x20, 0x25));
    p.setColor(QPalette::Dark, QColor(0x12, 0x14, 0x17));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x5d, 0xa9, 0xe9));
    // setColor without a group writes the active, inactive and disabled groups alike, so the
    // disabled shades have to come after the general ones or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x3a, 0x40, 0x48));
    return p;
}

QPalette LightPalette() {
    QPalette p;
    // Taken from the public function, so that this palette and a caller that asks for the colour
    // alone cannot drift apart.
    const QColor window = TessalineBlackStyle::LightSurfaceColour();
    const QColor text(0x1b, 0x1e, 0x23);
    const QColor disabledText(0x7c, 0x83, 0x8b);
    const QColor highlight(0x1f, 0x6f, 0xb2);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    // White also keeps the extra outline of drawPrimitive off light surfaces, since its lightness
    // of 255 is above the limit tested there.
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf4, 0xf6, 0xf8));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xf4, 0xf6, 0xf8));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xf0, 0xf2, 0xf5));
    p.setColor(QPalette::Mid, QColor(0xb4, 0xb9, 0xbf));
    p.setColor(QPalette::Dark, QColor(0x8f, 0x95, 0x9c));
    p.setColor(QPalette::Shadow, QColor(0x5a, 0x5f, 0x66));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, highlight);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xb4, 0xb9, 0xbf));
    return p;
}

} // namespace

QColor TessalineBlackStyle::LightSurfaceColour() {
    return {231, 234, 238};
}

QPalette TessalineBlackStyle::LightSurfacePalette() {
    return LightPalette();
}

void TessalineBlackStyle::ApplyLightSurface(QWidget& widget) {
    widget.setPalette(LightPalette());
    // A child widget does not paint its own background by default; without this the parent's would
    // show behind the dark text.
    widget.setAutoFillBackground(true);
}

TessalineBlackStyle::TessalineBlackStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {
    setObjectName(QStringLiteral("TessalineBlack"));
}

QPalette TessalineBlackStyle::standardPalette() const {
    return DarkPalette();
}

void TessalineBlackStyle::polish(QPalette& palette) {
    // The palette handed in is replaced whole, so no colour of the platform mixes with the dark
    // set.
    palette = DarkPalette();
}

void TessalineBlackStyle::polish(QWidget* widget) {
    // The base class goes first, so that the palette given to a menu below has the last word.
    QProxyStyle::polish(widget);
    // Menus keep the light look of the platform.
    if (qobject_cast<QMenu*>(widget) && baseStyle())
        widget->setPalette(baseStyle()->standardPalette());
}

void TessalineBlackStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                        QPainter* painter, const QWidget* widget) const {
    // Fusion draws the complete indicator first, mark included; the outline then goes over it,
    // which is why it is drawn without a brush: a fill would hide the tick or the dot.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool box = element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck;
    // The dark Base 0x171a1e has a lightness of about 26, (30 + 23) / 2, and gets the outline; a
    // field of 128 or more keeps Fusion's own. `option` is tested before its palette is read.
    if ((!box && element != PE_IndicatorRadioButton) || !option ||
        option->palette.color(QPalette::Base).lightness() >= 128)
        return;
    painter->save();
    // The straight sides of a box stay sharp without antialiasing, while a circle needs it.
    painter->setRenderHint(QPainter::Antialiasing, !box);
    painter->setBrush(Qt::NoBrush);
    // Against the dark field (0x171a1e) this grey reads at about 5:1, and dimmer when disabled.
    const bool enabled = option->state.testFlag(State_Enabled);
    painter->setPen(enabled ? QColor(0x9a, 0xa1, 0xa9) : QColor(0x5a, 0x60, 0x67));
    // A one-pixel pen makes drawRect cover one pixel more than the rectangle each way, so a 13 x
    // 13 indicator is drawn from a 12 x 12 one. The circle is inset by half a pixel instead, to
    // keep its pen within the same bounds.
    const QRect area = option->rect.adjusted(0, 0, -1, -1);
    if (box)
        painter->drawRect(area);
    else
        painter->drawEllipse(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}

bool TessalineBlackStyle::Apply(QApplication& application) {
    auto* style = new TessalineBlackStyle();
    if (!style->baseStyle()) {
        delete style;
        return false;
    }
    // The application takes ownership of the style here, so it is deleted by hand only on the
    // failure path above.
    application.setStyle(style);
    application.setPalette(style->standardPalette());
    return true;
}

} // namespace tess
