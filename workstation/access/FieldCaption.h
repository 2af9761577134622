#pragma once

#include <QString>

class QWidget;

namespace tess {

// The caption a form shows beside a field (the label of its row in a `QFormLayout`, or a label
// whose buddy it is), without its mnemonic ampersand and trailing colon: the name a message
// gives the field. The object's name when the field has no caption.
QString FieldCaption(const QWidget* field);

} // namespace tess
