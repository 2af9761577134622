/*
 * Searches the form layouts under the field's parent first, then the labels there by buddy, and
 * falls back to the object name; a null field gives an empty string.
 */
#include "workstation/access/FieldCaption.h"

#include <QFormLayout>
#include <QLabel>
#include <QWidget>

namespace tess {

namespace {

// Trims twice: "&Nom : " must lose its last space before the colon can be found, and the space
// before the colon afterwards, leaving "Nom".
QString Cleaned(QString text) {
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

} // namespace

QString FieldCaption(const QWidget* field) {
    if (!field)
        return {};
    if (const QWidget* parent = field->parentWidget()) {
        for (const QFormLayout* form : parent->findChildren<QFormLayout*>()) {
            if (const auto* label =
                    qobject_cast<const QLabel*>(form->labelForField(const_cast<QWidget*>(field))))
                return Cleaned(label->text());
        }
        for (const QLabel* label : parent->findChildren<QLabel*>())
            if (label->buddy() == field)
                return Cleaned(label->text());
    }
    return field->objectName();
}

} // namespace tess
