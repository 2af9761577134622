#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <array>

namespace tess {

// One user of the export as read: the stored values, before any text is made of them.
struct UserExportRow {
    qint32 number = 0;
    QString label;
    QString surname;
    QString firstName;
    QString companion; // the accompanying user's label
    QVariant status;
    QString family;
    QDateTime validFrom;
    QDateTime expiry;
    std::array<QVariant, 3> identifierType;
    std::array<QVariant, 3> identifierStatus;
    std::array<QString, 3> identifierNumber;
    std::array<QString, 5> freeFields;
    qint64 sectors = 0;
    QString antiPassback;
};

} // namespace tess
