#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <functional>

namespace tess {

class MessageSink;

// What a command window reaches besides its session: where its message boxes go, the site
// database's second connection (`dmSite.IBDatabase1`, asked at each use so that the site open
// now is the one read), the language offset of the journal actions, and the workstation's
// clock (the clock window sends and shows it).
struct CommandContext {
    MessageSink* messages = nullptr;
    std::function<QSqlDatabase()> database;
    std::function<int()> languageOffset;
    std::function<QDateTime()> now;

    int LanguageOffset() const { return languageOffset ? languageOffset() : 0; }
    QDateTime Now() const { return now ? now() : QDateTime::currentDateTime(); }
};

} // namespace tess
