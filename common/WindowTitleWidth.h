#pragma once

class QWidget;

namespace tess {

// What a window manager's title bar takes beside the title: the window's icon, its buttons and
// the margins.
inline constexpr int TitleBarChrome = 100;

// The least width at which the window's title, in the program's language, shows whole in its
// title bar (written in bold by most window managers).
int TitleFittingWidth(const QWidget& window);

// Keeps a small dialog at least as wide as its title needs.
void FitWidthToTitle(QWidget& window);

} // namespace tess
