#pragma once

#include <QElapsedTimer>
#include <QString>

namespace tess {

// The gateway's copy of the one-time command key (CLE_QUORVANE of the open site), compared with
// a received key before anything else is read for a command, so that a frame under a wrong key
// costs no attachment of the application database and, mostly, none of the site database.
// The copy is read through the gateway's frame (registry, Tessaline.ini, site database), again
// when the open site or the database settings changed, and after a mismatch at most once per
// period, so that a key changed behind the gateway's back is seen within the period while a
// flood of wrong keys reads it once per period. A match is only a first sieve: the command reads
// the key anew and compares it again before it runs.
class CommandKeySource {
public:
    static constexpr int DefaultRefreshMs = 1000;

    // `DefaultKey`: the frame carries the stored key, but that key is a default one that anyone
    // may know (`CommandKey::IsDefault`): no command is taken under it.
    enum class Result { Match, Mismatch, Unreadable, DefaultKey };

    explicit CommandKeySource(QString dataFolder, int refreshMs = DefaultRefreshMs);

    Result Check(const QString& receivedKey);
    // The key may have been renewed (after a command): the next check reads it anew.
    void Forget() { read_ = false; }
    // How many times the key was read from the site database.
    int Reads() const { return reads_; }

private:
    // What names the key's database: server prefix, user, site folder and file.
    QString CurrentSource() const;
    void Read(const QString& source);
    Result Compare(const QString& receivedKey) const;

    QString dataFolder_;
    int refreshMs_;
    bool read_ = false;
    bool readable_ = false;
    QString key_;
    bool defaultKey_ = false;
    QString source_;
    QElapsedTimer sinceRead_;
    int reads_ = 0;
};

} // namespace tess
