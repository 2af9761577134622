#include "workstation/import/ImportMapping.h"

#include <QSet>

namespace tess {

const QString ImportMapping::DuplicateMessage =
    QStringLiteral("On ne peut pas associer deux fois le même champ");
const QString ImportMapping::IncompleteIdentifierMessage = QStringLiteral(
    "Le statut, le type, et le numéro d'un identifiant sont nécéssaires pour son importation");

QList<ImportMapping::Row> ImportMapping::PresetRows(const QStringList& fields) {
    QList<Row> rows;
    rows.reserve(fields.size());
    for (const QString& field : fields)
        rows.append({field, QString()});
    // File columns are numbered from 1, as the grid's rows.
    const auto preset = [&rows](int column, const QString& field, const QString& title) {
        if (column > rows.size())
            return; // the line has no such column
        Row& row = rows[column - 1];
        if (!field.isNull())
            row.field = field;
        row.title = title.isNull() ? row.field : title;
    };
    for (const int column : {2, 3, 4, 19, 20, 21, 22, 23, 24})
        preset(column, QString(), QString());
    const QString validity = QStringLiteral("Date de Validation");
    const QString expiry = QStringLiteral("Date d'expiration");
    preset(8, validity, validity);
    preset(9, expiry, expiry);
    preset(10, QString(), QStringLiteral("Type Badge 1"));
    preset(11, QString(), QStringLiteral("Statut Badge 1"));
    preset(12, QString(), QStringLiteral("Numéro Badge 1"));
    return rows;
}

namespace {

// A text without capitals, accents, and with one blank for each run of blanks, underscores,
// hyphens and points.
QString Folded(const QString& text) {
    QString folded;
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        const bool separator = c.isSpace() || c == QLatin1Char('_') || c == QLatin1Char('-') ||
                               c == QLatin1Char('.') || c == QChar(0x00B0);
        folded += separator ? QLatin1Char(' ') : c.toLower();
    }
    return folded.simplified();
}

} // namespace

QString ImportMapping::ResolveTitle(const QString& text) const {
    if (text.isEmpty() || positions_.contains(text))
        return text;
    const QString folded = Folded(text);
    for (auto it = positions_.cbegin(); it != positions_.cend(); ++it)
        if (it.value() != 0 && Folded(it.key()) == folded)
            return it.key();
    // The first identifier's columns, as a header names them; the titles are fixed texts (their
    // positions move with the number of the site's free labels).
    static const struct {
        const char* words;
        const char16_t* title;
    } identifierWords[] = {
        {"badge", u"Numéro Badge 1"},        {"numero", u"Numéro Badge 1"},
        {"numero badge", u"Numéro Badge 1"}, {"n badge", u"Numéro Badge 1"},
        {"type", u"Type Badge 1"},           {"type badge", u"Type Badge 1"},
        {"statut", u"Statut Badge 1"},       {"statut badge", u"Statut Badge 1"},
    };
    for (const auto& word : identifierWords) {
        const QString title = QString::fromUtf16(word.title);
        if (folded == QLatin1String(word.words) && positions_.contains(title))
            return title;
    }
    return QString();
}

void ImportMapping::SetUsed(const QStringList& titles) {
    used_.clear();
    for (const QString& title : titles) {
        const int p = Position(title);
        if (p != 0)
            used_ << p;
    }
}

void ImportMapping::SetTitles(const QStringList& titles) {
    for (int i = 0; i < titles.size(); ++i)
        positions_.insert(titles.at(i), i);
}

QString ImportMapping::Choose(const QStringList& titles, int row, const QString& title,
                              const QString& none) {
    used_.clear();
    for (int i = 0; i < titles.size(); ++i) {
        if (i == row)
            continue;
        const int p = Position(titles.at(i));
        if (p != 0)
            used_ << p;
    }
    const int q = Position(title);
    if (q == 0 || used_.contains(q))
        return none;
    used_ << q;
    return title;
}

QString ImportMapping::Check(bool defaultType, bool defaultStatus) const {
    QString message;
    if (QSet<int>(used_.cbegin(), used_.cend()).size() != used_.size())
        message = DuplicateMessage;
    for (int n = 0; n < IdentifierCount; ++n) {
        const int type = FirstIdentifierPosition + 3 * n;
        const int status = type + 1;
        const int number = type + 2;
        if (!used_.contains(type) && !used_.contains(status) && !used_.contains(number))
            continue;
        const bool complete = (used_.contains(type) || defaultType) &&
                              (used_.contains(status) || defaultStatus) && used_.contains(number);
        if (!complete)
            message = IncompleteIdentifierMessage;
    }
    return message;
}

} // namespace tess
