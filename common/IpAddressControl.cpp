/*
 * Builds a line edit whose validator only filters what is typed, with a separate test for the
 * finished text; both patterns embed one octet expression, so they agree on a field's range.
 */
#include "common/IpAddressControl.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace tess {

namespace {
// No alternative covers a leading zero: "0" fits, "01" does not.
const QString Octet = QStringLiteral("(?:25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)");
}

QLineEdit* CreateIpAddressControl(QWidget* parent, int x, int y) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(x, y, 120, 20);
    edit->setWindowTitle(QString());
    // Accepts a partial address while typing; IsIpv4Address checks the finished one.
    const QRegularExpression partial(QStringLiteral("^(%1?\\.){0,3}%1?$").arg(Octet));
    edit->setValidator(new QRegularExpressionValidator(partial, edit));
    edit->show();
    return edit;
}

bool IsIpv4Address(const QString& text) {
    static const QRegularExpression full(QStringLiteral("^(%1\\.){3}%1$").arg(Octet));
    return full.match(text).hasMatch();
}

} // namespace tess
