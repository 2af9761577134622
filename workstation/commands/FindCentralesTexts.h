#pragma once

#include <QString>

namespace tess {

// The controller search window's own texts (`ListBoxFindCentrales`), by index. In texts 4, 5
// and 7 the backslash and the "n" are two characters of the text, shown as such.
enum FindCentralesText {
    txtControllersDbError = 0,
    txtIdentificationDbError = 1,
    txtConnexionDbError = 2,
    txtEnableCentralisation = 3,
    txtModelDiffers = 4,
    txtDuplicateNumber = 5,
    txtSearching = 6,
    txtNotFactoryConfiguration = 7,
    txtPcAddress = 8,
    txtConfiguring = 9,
    txtRequest = 10,
    txtYes = 11,
    txtNo = 12,
    FindCentralesTextCount
};

QString FindCentralesTexts(int index);

} // namespace tess
