#pragma once

#include <QString>
#include <QStringList>

namespace tess {

// The configuration program's own five texts (`ListBoxConfigQuorvane`), read by index. Items
// 0, 1, 3 and 4 end with a line feed, after which the messages of the failure are put.
namespace QuorvaneConfigTexts {

enum Index {
    IniWriteError = 0,
    PortWriteError = 1,
    Confirmation = 2,
    PortReadError = 3,
    IniReadError = 4,
};

// All of them in index order.
const QStringList& All();
// The text at `index`, empty outside the list.
QString Text(int index);

} // namespace QuorvaneConfigTexts

} // namespace tess
