#pragma once

#include <QLabel>
#include <QWidget>

namespace tess {

// The start-up picture: a borderless window that stays on top, centred on the screen, with a
// client area of 640 x 366 pixels. No behaviour of its own.
class TFormSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 640;
    static constexpr int ClientHeight = 366;

    explicit TFormSplash(QWidget* owner = nullptr);

    QWidget* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
};

} // namespace tess
