/*
 * Draws random command keys and recognises default ones. The column's default arrives as source
 * text from the query, and the key must be cut out of it before it is compared.
 */
#include "common/CommandKey.h"

#include "common/platform/Registry.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace tess {

QString CommandKey::Draw() {
    QString key;
    key.reserve(Length);
    // The key is built as text, digit by digit, so leading zeros stay and the length is fixed.
    for (int i = 0; i < Length; ++i)
        key += QChar('0' + static_cast<int>(QRandomGenerator::system()->bounded(10u)));
    return key;
}

bool CommandKey::IsDefault(const QString& key, const QString& columnDefault) {
    // An empty column default means unknown and must not match an empty key.
    if (key == QLatin1String(Published) || (!columnDefault.isEmpty() && key == columnDefault))
        return true;
    const QString machine =
        Registry::ReadString(Registry::Root::Machine, QLatin1String(MachineDefaultsKey),
                             QLatin1String(MachineDefaultValue), QString())
            .trimmed();
    return !machine.isEmpty() && key == machine;
}

QString CommandKey::ColumnDefaultQuery() {
    // The column's own default wins; its domain's counts only when the column has none.
    return QStringLiteral(
        "SELECT COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
        "RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = 'CONNEXION' AND RF.RDB$FIELD_NAME = 'CLE_QUORVANE'");
}

QString CommandKey::ColumnDefaultFrom(const QString& defaultSource) {
    // `DEFAULT '12'` gives 12; text without quotes gives an empty key, which `IsDefault` takes as
    // unknown.
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    const QRegularExpressionMatch match = quoted.match(defaultSource);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace tess
