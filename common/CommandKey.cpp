#include "common/CommandKey.h"

#include <QRandomGenerator>

namespace tess {

QString CommandKey::Draw() {
    QString key;
    key.reserve(Length);
    for (int i = 0; i < Length; ++i)
        key += QChar('0' + static_cast<int>(QRandomGenerator::system()->bounded(10u)));
    return key;
}

} // namespace tess
