#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tess {

// A Windows-style settings file: [sections], key=value lines, section and key names compared
// without regard to letter case, values kept as plain text (no quoting, no escaping). Lines it
// does not understand (comments, blank lines) are kept as they are when the file is saved.
class IniFile {
public:
    explicit IniFile(QString path);

    // The bound of a settings file's size: a larger one is not read.
    static constexpr qint64 MaxBytes = 1024 * 1024;

    // Reads the file (UTF-8, or code page 1252 when its bytes are not valid UTF-8, and Save
    // writes it back in the same); a missing file is an empty settings file. False when it
    // exists but cannot be read, which is told (see SetProblemLog) and kept in Problem(): a
    // link, a named pipe, a device, a folder or a hard link (but one of root's or this
    // account's, which is read and rewritten by a rename) under its name, a file past
    // MaxBytes. It is read through the folder's `LinkSafeFolder`, so none of those is followed
    // or waited on.
    bool Load();
    // Why the last Load failed, in words (empty after a Load that did not fail).
    const QString& Problem() const { return problem_; }
    // Writes the file back (creating its folder), atomically and never through a link: a
    // settings file that is a link (or anything but a regular file of one name) is not
    // written, and that is told. False on any error.
    bool Save() const;
    // The change of a file other programs write too: reads it, applies `edit` and writes it
    // back under the file's lock, so that a concurrent writer's values are not lost. False
    // when the file cannot be read (it is then left as it is) or written.
    static bool Update(const QString& path, const std::function<void(IniFile&)>& edit);
    // Takes the settings from a file's text (what Load does once the file is read), and gives
    // them back as the text Save writes.
    void Parse(const QString& content);
    QString Text() const;

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    bool HasKey(const QString& section, const QString& key) const;
    bool HasSection(const QString& section) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);
    QStringList Sections() const;
    QStringList Keys(const QString& section) const;

    const QString& Path() const { return path_; }

    // A file that holds a password or a key: made 0640 with the group tessaline (0600 where the
    // group does not exist or cannot be given) before anything is written in it, and never left
    // readable by every account when it is written again.
    void SetHoldsSecrets(bool holdsSecrets) { holdsSecrets_ = holdsSecrets; }
    // A file of one account's secrets (the service's own login): made and written again 0600,
    // its writer's alone, whatever mode and group the file it replaces had.
    void SetOwnerOnly(bool ownerOnly) { ownerOnly_ = ownerOnly; }

    // A settings file that exists but cannot be read, or that is a link when it is to be
    // written, is told on the standard error and appended to this log (the program's own;
    // none by default), once while the problem lasts.
    static void SetProblemLog(const QString& logPath);

private:
    static void Unreadable(const QString& path, const QString& reason);
    static void Readable(const QString& path);
    static void Written(const QString& path);

    struct Line {
        QString key; // empty for a comment or blank line
        QString value;
        QString raw;
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    Section* FindSection(const QString& name);
    const Section* FindSection(const QString& name) const;

    QString path_;
    QString problem_;
    bool holdsSecrets_ = false;
    bool ownerOnly_ = false;
    bool codePage1252_ = false;     // read in code page 1252, to be written back in it
    std::vector<Section> sections_; // the first one, unnamed, holds lines before any header
};

} // namespace tess
