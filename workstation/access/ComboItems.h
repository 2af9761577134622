#pragma once

#include "workstation/core/TdmApplication.h"

class QComboBox;
class QPushButton;
class QString;
class QWidget;

namespace tess {

// What the profile pages of the family and user editors share about their lists: the entries
// with their ids as item data, and the small "..." button that opens the selected entry.
class ComboItems {
public:
    // Empties the list, then adds each entry: its text, its id as item data.
    static void Fill(QComboBox* list, const TextObjectList& items);
    // The same after a first entry "Aucun" (`lstTextes` 25, id 0): a choice that may stay empty.
    static void FillAfterNone(QComboBox* list, const TextObjectList& items);
    // The 32-pixel "..." view button of a list.
    static QPushButton* ViewButton(const QString& name, QWidget* parent);
};

} // namespace tess
