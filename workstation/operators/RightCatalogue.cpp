/*
 * Holds the fixed table that links right keys and category words to caption numbers, and answers
 * three questions: whether a text is an entry, which category a key belongs to, and what caption
 * to show for it. IsCatalogueEntry and GetRightCaption both search the table through FindEntry.
 * RightCategory works on the text alone, so it also answers for keys outside the table.
 */
#include "workstation/operators/RightCatalogue.h"

#include "common/platform/ExceptionChain.h"
#include "common/texts/MessageTable.h"

namespace tess {

namespace {

// `lstInfos` item: "Aucune localisation trouvée pour la chaine '%s'".
constexpr int UnknownEntryInfo = 62;

} // namespace

const QList<TRightCatalogueEntry>& RightCatalogue() {
    // Built once, at the first call, and kept for the rest of the run, so the returned reference
    // and pointers to its entries stay valid.
    static const QList<TRightCatalogueEntry> entries = {
        {QStringLiteral("nav"), 219},
        {QStringLiteral("nav_home"), 220},
        {QStringLiteral("nav_siteSettings"), 221},
        {QStringLiteral("nav_events"), 222},
        {QStringLiteral("events"), 222},
        {QStringLiteral("events_show"), 223},
        {QStringLiteral("nav_supervision"), 224},
        {QStringLiteral("nav_video"), 225},
        {QStringLiteral("nav_exploitation"), 226},
        {QStringLiteral("nav_siteConnectionSettings"), 227},
        {QStringLiteral("home"), 220},
        {QStringLiteral("home_settings"), 228},
        {QStringLiteral("home_operators"), 229},
        {QStringLiteral("home_sites"), 230},
        {QStringLiteral("command"), 226},
        {QStringLiteral("command_readerGroups"), 231},
        {QStringLiteral("command_outputGroups"), 232},
        {QStringLiteral("command_families"), 98},
        {QStringLiteral("command_userSchedule"), 233},
        {QStringLiteral("command_areas"), 111},
        {QStringLiteral("command_APBAreas"), 234},
        {QStringLiteral("command_automationScheduler"), 67},
        {QStringLiteral("command_users"), 116},
        {QStringLiteral("command_elevatorGroups"), 235},
        {QStringLiteral("command_closedDays"), 236},
        {QStringLiteral("command_accessPoint"), 237},
        {QStringLiteral("command_log"), 238},
        {QStringLiteral("command_crysisManagement"), 239},
        {QStringLiteral("events_connection"), 227},
        {QStringLiteral("settings"), 221},
        {QStringLiteral("settings_linkBadgeToUser"), 240},
        {QStringLiteral("settings_families"), 98},
        {QStringLiteral("settings_readerGroups"), 231},
        {QStringLiteral("settings_automationSchedules"), 67},
        {QStringLiteral("settings_usersSchedules"), 233},
        {QStringLiteral("settings_IDs"), 69},
        {QStringLiteral("settings_closedDays"), 236},
        {QStringLiteral("settings_areas"), 111},
        {QStringLiteral("settings_users"), 116},
        {QStringLiteral("settings_APBAreas"), 234},
        {QStringLiteral("connection"), 241},
        {QStringLiteral("connection_equipment"), 242},
        {QStringLiteral("connection_settings"), 243},
        {QStringLiteral("connection_time"), 244},
        {QStringLiteral("connection_diagnostic"), 245},
        {QStringLiteral("connection_search"), 246},
    };
    return entries;
}

namespace {

// Scans in table order and returns the first exact match, or null. Each key must therefore occur
// once only: a second row with the same key would not be reached.
const TRightCatalogueEntry* FindEntry(const QString& keyOrCategory) {
    for (const TRightCatalogueEntry& entry : RightCatalogue())
        if (entry.Key == keyOrCategory)
            return &entry;
    return nullptr;
}

} // namespace

bool IsCatalogueEntry(const QString& keyOrCategory) {
    return FindEntry(keyOrCategory) != nullptr;
}

QString RightCategory(const QString& key) {
    // "settings_linkBadgeToUser" gives "settings", and the empty text gives the empty text.
    return key.section(QLatin1Char('_'), 0, 0);
}

QString GetRightCaption(const QString& keyOrCategory) {
    // "nav_events" and "events" are separate entries that both lead to text 222, so a caption
    // cannot be turned back into a key.
    if (const TRightCatalogueEntry* entry = FindEntry(keyOrCategory))
        return MessageTable::Textes(entry->TextIndex);
    // The looked-up text takes the place of the one "%s"; it is not itself read as a format.
    QString message = MessageTable::Infos(UnknownEntryInfo);
    // Only the first "%s" is replaced; a message without one is thrown unchanged.
    const qsizetype at = message.indexOf(QLatin1String("%s"));
    if (at >= 0)
        message.replace(at, 2, keyOrCategory);
    throw TessalineError(message);
}

} // namespace tess
