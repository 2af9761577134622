#pragma once

#include "workstation/core/Rights.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <functional>

namespace tess {

class MessageSink;
class Session;

// What a command window reaches besides its session: where its message boxes go, the site
// database's second connection (`dmSite.IBDatabase1`, asked at each use so that the site open
// now is the one read), the language offset of the journal actions, and the workstation's
// clock (the clock window sends and shows it), and the operator's rights (the diagnostic opens
// the reader window only for an operator who may open it from its own tile; a window sends its
// commands only for an operator who may modify its key).
struct CommandContext {
    MessageSink* messages = nullptr;
    std::function<QSqlDatabase()> database;
    std::function<int()> languageOffset;
    std::function<QDateTime()> now;
    std::function<bool(const Session*, const QString& key, qint32 mask)> hasRight;
    // The right key of the window made with this context: its tile's name, or the equipment
    // window's for the factory commands it opens.
    QString rightKey;

    int LanguageOffset() const { return languageOffset ? languageOffset() : 0; }
    QDateTime Now() const { return now ? now() : QDateTime::currentDateTime(); }
    // No right without a check.
    bool HasRight(const Session* session, const QString& key, qint32 mask) const {
        return hasRight && hasRight(session, key, mask);
    }
    // Commands need RightModify on the window's key; RightConsult alone opens the window and
    // shows the states. Rights that cannot be read give none.
    bool MayCommand(const Session* session) const {
        try {
            return HasRight(session, rightKey, RightModify);
        } catch (...) {
            return false;
        }
    }
};

} // namespace tess
