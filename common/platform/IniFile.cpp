#include "common/platform/IniFile.h"

#include "common/platform/CodePage1252.h"
#include "common/platform/FileProblems.h"
#include "common/platform/LinkSafeFolder.h"
#include "common/platform/SettingsFileLock.h"
#include "common/platform/SuiteGroup.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

QMutex problemsMutex;
QString problemLog;

// Told on the standard error and in the program's log, once while the problem lasts.
void TellProblem(const QString& key, const QString& text) {
    QString log;
    {
        QMutexLocker lock(&problemsMutex);
        log = problemLog;
    }
    FileProblems::Tell(key, text, log);
}

// The new file of an atomic rewrite takes the mode, owner and group of the file it replaces,
// before a byte is written: a file that holds a secret, kept at 0640 with the group of the
// accounts that may read it, stays so whoever rewrites it. When the group cannot be kept (a
// writer outside it), the group loses its rights rather than another group getting them.
void KeepModeAndGroup(int fd, const struct stat& old) {
    mode_t mode = old.st_mode & 07777;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        struct stat now {};
        if (::fstat(fd, &now) != 0 || now.st_gid != old.st_gid)
            mode &= ~static_cast<mode_t>(S_IRWXG);
    }
    ::fchmod(fd, mode);
}

// A file of secrets that every account could read (an older set-up's) loses the other
// accounts' rights; the suite's accounts, which read it through them, go on reading it through
// the group tessaline, as a new file of secrets is made.
void TakeOthersRights(int fd, struct stat old) {
    old.st_mode &= ~static_cast<mode_t>(S_IRWXO);
    const std::optional<gid_t> suite = SuiteGroup::Id();
    if (suite && *suite != old.st_gid &&
        (::fchown(fd, old.st_uid, *suite) == 0 ||
         ::fchown(fd, static_cast<uid_t>(-1), *suite) == 0)) {
        ::fchmod(fd, (old.st_mode & 07707) | S_IRGRP);
        return;
    }
    KeepModeAndGroup(fd, old);
}

// A settings file in a folder its group shares (the installed data folder, setgid): the
// group's, read and written by it (0660, as the logs there), whichever member wrote it last. A
// rewrite by rename gives the file to its writer; the group keeps it all the same, so that the
// next member, the service and the gateway read and write it as before.
// False when the writer may not give it that group (then it is kept as any other file).
bool GiveToSharedGroup(int fd, gid_t group) {
    return ::fchown(fd, static_cast<uid_t>(-1), group) == 0 && ::fchmod(fd, 0660) == 0;
}

// A new file for secrets: readable by the suite's accounts (the group tessaline) or by its
// owner alone.
void MakeSecretFile(int fd) {
    ::fchmod(fd, 0600);
    if (const std::optional<gid_t> suite = SuiteGroup::Id())
        if (::fchown(fd, static_cast<uid_t>(-1), *suite) == 0)
            ::fchmod(fd, 0640);
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {
    sections_.push_back(Section{});
}

void IniFile::SetProblemLog(const QString& logPath) {
    QMutexLocker lock(&problemsMutex);
    problemLog = logPath;
}

void IniFile::Unreadable(const QString& path, const QString& reason) {
    TellProblem(QStringLiteral("read:") + path,
                QStringLiteral("Fichier de réglages illisible : %1 : %2").arg(path, reason));
}

void IniFile::Readable(const QString& path) {
    FileProblems::Over(QStringLiteral("read:") + path);
}

void IniFile::Written(const QString& path) {
    FileProblems::Over(QStringLiteral("write:") + path);
}

bool IniFile::Load() {
    codePage1252_ = false;
    problem_.clear();
    sections_.clear();
    sections_.push_back(Section{});
    // Only a file that is not there is an empty settings file; one that is there (or may be,
    // behind a folder this account cannot enter) but cannot be read is told, not taken as
    // missing. Read through the folder's descriptor: a link, a named pipe, a device or a file
    // past the bound under the name is refused at once, never followed nor waited on.
    const QFileInfo info(path_);
    const LinkSafeFolder folder(info.absolutePath());
    std::optional<QByteArray> bytes;
    if (folder.IsOpen())
        bytes = folder.Read(QFile::encodeName(info.fileName()), MaxBytes);
    if (!bytes) {
        const int error = folder.IsOpen() ? errno : folder.Error();
        if (error == ENOENT || error == ENOTDIR) {
            Readable(path_);
            return true;
        }
        problem_ = LinkSafeFolder::Reason(error);
        Unreadable(path_, problem_);
        return false;
    }
    Readable(path_);
    // Settings written by hand or carried over from Windows are often in code page 1252: bytes
    // that are not UTF-8 are read through that page, and the file goes back in it.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(*bytes);
    codePage1252_ = utf8.hasError();
    if (codePage1252_)
        text = CodePage1252::Decode(*bytes);
    Parse(text);
    return true;
}

void IniFile::Parse(const QString& content) {
    sections_.clear();
    sections_.push_back(Section{});
    for (const QString& rawLine : content.split('\n')) {
        QString raw = rawLine;
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
            sections_.push_back(Section{trimmed.mid(1, trimmed.size() - 2).trimmed(), {}});
            continue;
        }
        Line line;
        line.raw = raw;
        const int eq = raw.indexOf('=');
        if (eq > 0 && !trimmed.startsWith(';') && !trimmed.startsWith('#')) {
            line.key = raw.left(eq).trimmed();
            line.value = raw.mid(eq + 1).trimmed();
        }
        sections_.back().lines.push_back(line);
    }
    // A trailing empty line produced by the final line break is not content.
    auto& last = sections_.back().lines;
    if (!last.empty() && last.back().key.isEmpty() && last.back().raw.isEmpty())
        last.pop_back();
}

// An atomic rewrite in the folder's descriptor: a new file beside the old one, renamed over it.
// Nothing follows a link: a link (or anything but a regular file) under the file's name is
// refused (told, never written through), and a link put there meanwhile is replaced, not
// followed.
bool IniFile::Save() const {
    const QFileInfo info(path_);
    const LinkSafeFolder folder(info.absolutePath(), LinkSafeFolder::Missing::Create);
    const auto refused = [this](int error) {
        TellProblem(QStringLiteral("write:") + path_,
                    QStringLiteral("Fichier de réglages non écrit : %1 : %2")
                        .arg(path_, LinkSafeFolder::Reason(error)));
        return false;
    };
    if (!folder.IsOpen())
        return refused(folder.Error());
    // A file read in code page 1252 is written in it while every character fits; a character
    // outside the page turns the whole file to UTF-8 rather than losing it.
    const QString text = Text();
    QByteArray bytes;
    if (!codePage1252_ || !CodePage1252::Encode(text, bytes))
        bytes = text.toUtf8();
    const bool holdsSecrets = holdsSecrets_;
    const bool ownerOnly = ownerOnly_;
    const std::optional<gid_t> sharedGroup =
        holdsSecrets || ownerOnly ? std::nullopt : folder.SharedGroup();
    // A new file is made as any file of the program's (0666 less the mask) unless it holds
    // secrets; a replacing one starts private and takes the old one's rights.
    const bool written = folder.Rewrite(
        QFile::encodeName(info.fileName()), bytes, holdsSecrets || ownerOnly ? 0600 : 0666,
        [holdsSecrets, ownerOnly, sharedGroup](int fd, const struct stat* old) {
            if (ownerOnly) {
                ::fchmod(fd, 0600);
                return;
            }
            if (sharedGroup && GiveToSharedGroup(fd, *sharedGroup))
                return;
            if (old && holdsSecrets && (old->st_mode & S_IRWXO))
                TakeOthersRights(fd, *old);
            else if (old)
                KeepModeAndGroup(fd, *old);
            else if (holdsSecrets)
                MakeSecretFile(fd);
        });
    if (!written) {
        const int error = errno;
        if (error == ELOOP || error == EISDIR || error == ENXIO || error == EMLINK ||
            error == EPERM)
            return refused(error);
        return false;
    }
    Written(path_);
    return true;
}

bool IniFile::Update(const QString& path, const std::function<void(IniFile&)>& edit) {
    SettingsFileLock lock(path);
    IniFile ini(path);
    if (!ini.Load())
        return false;
    edit(ini);
    return ini.Save();
}

QString IniFile::Text() const {
    QString out;
    for (const Section& section : sections_) {
        if (!section.name.isEmpty() || &section != &sections_.front())
            out += '[' + section.name + "]\r\n";
        for (const Line& line : section.lines)
            out += (line.key.isEmpty() ? line.raw : line.key + '=' + line.value) + "\r\n";
    }
    return out;
}

IniFile::Section* IniFile::FindSection(const QString& name) {
    for (size_t i = 1; i < sections_.size(); ++i)
        if (sections_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return &sections_[i];
    return nullptr;
}

const IniFile::Section* IniFile::FindSection(const QString& name) const {
    return const_cast<IniFile*>(this)->FindSection(name);
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    if (const Section* s = FindSection(section))
        for (const Line& line : s->lines)
            if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0)
                return line.value;
    return defaultValue;
}

bool IniFile::HasKey(const QString& section, const QString& key) const {
    if (const Section* s = FindSection(section))
        for (const Line& line : s->lines)
            if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

bool IniFile::HasSection(const QString& section) const {
    return FindSection(section) != nullptr;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    Section* s = FindSection(section);
    if (!s) {
        sections_.push_back(Section{section, {}});
        s = &sections_.back();
    }
    for (Line& line : s->lines) {
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) {
            line.value = value;
            return;
        }
    }
    s->lines.push_back(Line{key, value, QString()});
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
    if (Section* s = FindSection(section))
        std::erase_if(s->lines, [&](const Line& line) {
            return !line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0;
        });
}

void IniFile::EraseSection(const QString& section) {
    for (size_t i = sections_.size() - 1; i >= 1; --i)
        if (sections_[i].name.compare(section, Qt::CaseInsensitive) == 0)
            sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
}

QStringList IniFile::Sections() const {
    QStringList names;
    for (size_t i = 1; i < sections_.size(); ++i)
        names << sections_[i].name;
    return names;
}

QStringList IniFile::Keys(const QString& section) const {
    QStringList keys;
    if (const Section* s = FindSection(section))
        for (const Line& line : s->lines)
            if (!line.key.isEmpty())
                keys << line.key;
    return keys;
}

} // namespace tess
