#pragma once

#include <QLineEdit>

namespace tess {

// A visible 120 x 20 IPv4 address edit at (x, y) in the parent, owned by the parent.
QLineEdit* CreateIpAddressControl(QWidget* parent, int x, int y);

// True when the text is a dotted IPv4 address with four fields 0 to 255.
bool IsIpv4Address(const QString& text);

} // namespace tess
