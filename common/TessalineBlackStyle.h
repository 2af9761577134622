#pragma once

#include <QPalette>
#include <QProxyStyle>

class QApplication;

namespace tess {

// "Tessaline Black", the workstation's own dark style: the Fusion style with a dark palette.
// Menus keep the plain system look; dialogs and tool tips are styled.
class TessalineBlackStyle : public QProxyStyle {
    Q_OBJECT
public:
    static inline const QString Name = QStringLiteral("Tessaline Black");

    TessalineBlackStyle();

    QPalette standardPalette() const override;
    void polish(QWidget* widget) override;
    void polish(QPalette& palette) override;

    // Applies the style to the whole program; false when it could not be applied, and the
    // program then goes on with the platform's style.
    static bool Apply(QApplication& application);
};

} // namespace tess
