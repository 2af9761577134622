#include "workstation/sitedb/SiteDatabaseFunctions.h"

namespace tess {

QString LetterToString(char letter) {
    // The letter is an 8-bit text character: Latin-1 is the site tables' character set.
    return QString(QChar::fromLatin1(letter));
}

} // namespace tess
