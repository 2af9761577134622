/*
 * Keeps the mapping page's associations between file columns and record fields as positions in one
 * title list. `SetTitles` has to come first, since resolving, showing and field lookup all read
 * what it stores. A preset text becomes a title through `ResolveTitle` or `ExactTitle`, the title
 * a position, and `Field` turns that position into a record field. `SetUsed` and `Choose` rebuild
 * the used positions from the rows, and `Check` judges that list alone.
 */
#include "workstation/import/ImportMapping.h"

#include "common/texts/TextTranslation.h"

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
        // A null text means "leave as it is": the field keeps the file's own text, and a null
        // title becomes a copy of that field.
        if (!field.isNull())
            row.field = field;
        row.title = title.isNull() ? row.field : title;
    };
    for (const int column : {2, 3, 4, 19, 20, 21, 22, 23, 24})
        preset(column, QString(), QString());
    // The two date columns show their titles in the window's language in place of the field.
    const QString validity = QStringLiteral("Date de Validation");
    const QString expiry = QStringLiteral("Date d'expiration");
    // Only the field is translated; the title stays French, the form under which the title table
    // is keyed.
    preset(8, TextTranslation::Localised(validity), validity);
    preset(9, TextTranslation::Localised(expiry), expiry);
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
    // Decomposing first splits "é" into "e" and a combining accent, which the loop drops. The
    // degree sign counts as a separator, so "N° Badge" becomes "n badge".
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
    // The map runs in key order, so of two titles that fold alike the one sorting first is
    // returned, whatever their positions.
    for (auto it = positions_.cbegin(); it != positions_.cend(); ++it)
        if (it.value() != 0 && Folded(it.key()) == folded)
            return it.key();
    // A header written in the window's language names the titles as the page shows them.
    for (auto it = positions_.cbegin(); it != positions_.cend(); ++it)
        if (it.value() != 0 && Folded(TextTranslation::Localised(it.key())) == folded)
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

QString ImportMapping::ExactTitle(const QString& text) const {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // `value` gives 0 for an unknown text and for "Aucun" alike, so one test excludes both.
    if (positions_.value(trimmed) != 0)
        return trimmed;
    for (auto it = positions_.cbegin(); it != positions_.cend(); ++it)
        if (it.value() != 0 && TextTranslation::Localised(it.key()) == trimmed)
            return it.key();
    return QString();
}

// Repeated positions are kept, because `Check` recognises a field used twice by them.
void ImportMapping::SetUsed(const QList<int>& positions) {
    used_.clear();
    for (const int p : positions)
        if (p != 0)
            used_ << p;
}

void ImportMapping::SetTitles(const QStringList& titles) {
    for (int i = 0; i < titles.size(); ++i)
        positions_.insert(titles.at(i), i);
    titles_ = titles;
}

int ImportMapping::ItemPosition(int item) const {
    if (item <= 0 || item >= titles_.size())
        return 0;
    // Going through the title, not returning `item` itself, merges equal titles: with "Nom" at 2
    // and again as a free label at 7, item 2 gives 7.
    return Position(titles_.at(item));
}

namespace {

// The list: "Aucun", five person and date titles, the free labels, nine identifier titles.
constexpr int FirstFreeLabel = 6;
constexpr int IdentifierTitleCount = 9;

} // namespace

QString ImportMapping::ShownTitle(int position) const {
    const QString title = Title(position);
    // With 20 titles the free labels are positions 6 to 10. They are the site's own texts, and
    // translating them could change a label that happens to equal a known text.
    const bool freeLabel =
        position >= FirstFreeLabel && position < titles_.size() - IdentifierTitleCount;
    return freeLabel ? title : TextTranslation::Localised(title);
}

QStringList ImportMapping::ShownTitles() const {
    QStringList shown;
    for (int p = 0; p < titles_.size(); ++p)
        shown << ShownTitle(p);
    return shown;
}

std::optional<InfosImportUtilisateur::Champs> ImportMapping::Field(int position) const {
    using Record = InfosImportUtilisateur;
    static const Record::Champs person[] = {Record::UTI_LIBELLE, Record::IFU_NOM,
                                            Record::IFU_PRENOM, Record::DATE_VALIDE,
                                            Record::DATE_EXPIRE};
    if (position <= 0 || position >= titles_.size())
        return std::nullopt;
    if (position < FirstFreeLabel)
        return person[position - 1];
    // Counting back from the end allows for fewer free labels: 20 titles start the identifiers at
    // 11, 17 titles at 8.
    const int identifiers = int(titles_.size()) - IdentifierTitleCount;
    // Relies on the free fields having consecutive values in `Champs`.
    if (position < identifiers)
        return Record::Champs(Record::IFU_LIBRE1 + (position - FirstFreeLabel));
    // Type, status and number of each identifier, in the list's order.
    const int n = (position - identifiers) / 3;
    // With 20 titles, position 15 lies 4 past the start: 4 / 3 gives identifier 1, and remainder 1
    // its status.
    switch ((position - identifiers) % 3) {
    case 0:
        return Record::TypeField(n);
    case 1:
        return Record::StatusField(n);
    default:
        return Record::NumberField(n);
    }
}

int ImportMapping::Choose(const QList<int>& positions, int row, int position) {
    used_.clear();
    // The row's own former position is left out, so choosing the same title again is not refused
    // as taken.
    for (int i = 0; i < positions.size(); ++i)
        if (i != row && positions.at(i) != 0)
            used_ << positions.at(i);
    if (position == 0 || used_.contains(position))
        return 0;
    used_ << position;
    return position;
}

QString ImportMapping::Check(bool defaultType, bool defaultStatus) const {
    QString message;
    // A set holds each position once, so a size below the list's reveals a repeat.
    if (QSet<int>(used_.cbegin(), used_.cend()).size() != used_.size())
        message = DuplicateMessage;
    for (int n = 0; n < IdentifierCount; ++n) {
        const int type = FirstIdentifierPosition + 3 * n;
        const int status = type + 1;
        const int number = type + 2;
        if (!used_.contains(type) && !used_.contains(status) && !used_.contains(number))
            continue;
        // The number has no default: position 13 alone is complete when both default boxes are
        // set, while 11 and 12 without 13 never are.
        const bool complete = (used_.contains(type) || defaultType) &&
                              (used_.contains(status) || defaultStatus) && used_.contains(number);
        if (!complete)
            message = IncompleteIdentifierMessage;
    }
    return message;
}

} // namespace tess
