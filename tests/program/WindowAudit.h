#pragma once

// How a window reads to its operator, checked on the window as shown: big enough for its layout
// and for its designed size, every caption whole, every text readable on what is painted
// behind it.

#include <QColor>
#include <QSize>
#include <QStringList>

class QWidget;

namespace tess::test {

class WindowAudit {
public:
    // The least contrast between a text and its background (WCAG, large and bold texts and
    // user interface components).
    static constexpr double MinimumContrast = 3.0;

    // WCAG relative luminance of an sRGB colour, 0 (black) to 1 (white).
    static double RelativeLuminance(const QColor& colour);
    // WCAG contrast ratio of two colours, 1 to 21.
    static double ContrastRatio(const QColor& a, const QColor& b);

    // The faults of a shown window (a top-level window or the frame of an MDI child), each as
    // "<window>: <widget>: <fault>"; none when it reads well. `designedClient`: the least size
    // of its client area (empty: none).
    //
    // - the client area is at least its layout's minimum and `designedClient`, and an MDI
    //   frame shows it whole and lies inside its area;
    // - every visible label, button, check box, radio button and group title fits its text,
    //   no tool bar or menu bar hides items for want of room, no tab bar hides tabs behind
    //   scroll arrows, no menu bar item shows a picture
    //   in place of its caption, and no such text is cut by the edge of a parent;
    // - the title of a top-level window fits its title bar (TitleFittingWidth);
    // - no text shown as it stands (a label without a buddy, the items of a combo box, the
    //   titles of a list's columns) shows an ampersand meant as a mnemonic ("Adresse &IP");
    // - every item of a combo box fits its width, as it shows the chosen one;
    // - a window of fixed size shows the whole width of its lists and scrolled areas (no
    //   sideways scroll bar);
    // - every enabled text has a contrast of at least `MinimumContrast` against the colour
    //   painted most behind it in an image of the window;
    // - every column title of the import preview grid shows whole (its width and the header's
    //   height);
    // - the notes line of every item a list window shows (ListItemDelegate) fits the item.
    static QStringList Faults(QWidget* window, const QSize& designedClient = QSize());

    // The texts of a window of a Spanish program that still show their French words although
    // the translation table has their Spanish wording, each as "<window>: <widget>: <text>":
    // texts written after the window was translated without being put into the program's
    // language. Every text counts, hidden text lists included, but those of a widget that shows
    // stored values (WindowTextTranslator::KeepStoredTexts) and those of the windows inside it
    // (read on their own once shown; one never shown, as the in-process server's, is not read).
    static QStringList FrenchTexts(QWidget* window);
};

} // namespace tess::test
