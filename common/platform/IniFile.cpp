#include "common/platform/IniFile.h"

#include "common/platform/CodePage1252.h"
#include "common/platform/SettingsFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextStream>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

IniFile::IniFile(QString path) : path_(std::move(path)) {
    sections_.push_back(Section{});
}

bool IniFile::Load() {
    codePage1252_ = false;
    sections_.clear();
    sections_.push_back(Section{});
    QFile file(path_);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Settings written by hand or carried over from Windows are often in code page 1252: bytes
    // that are not UTF-8 are read through that page, and the file goes back in it.
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    codePage1252_ = utf8.hasError();
    if (codePage1252_)
        text = CodePage1252::Decode(bytes);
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

namespace {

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

// A new file for secrets: readable by the suite's accounts (the group tessaline) or by its
// owner alone.
void MakeSecretFile(int fd) {
    ::fchmod(fd, 0600);
    if (const struct group* suite = ::getgrnam("tessaline"))
        if (::fchown(fd, static_cast<uid_t>(-1), suite->gr_gid) == 0)
            ::fchmod(fd, 0640);
}

} // namespace

bool IniFile::Save() const {
    QDir().mkpath(QFileInfo(path_).absolutePath());
    struct stat old {};
    const bool replaces = ::stat(QFile::encodeName(path_).constData(), &old) == 0;
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (replaces) {
        if (holdsSecrets_)
            old.st_mode &= ~static_cast<mode_t>(S_IRWXO);
        KeepModeAndGroup(file.handle(), old);
    } else if (holdsSecrets_) {
        MakeSecretFile(file.handle());
    }
    // A file read in code page 1252 is written in it while every character fits; a character
    // outside the page turns the whole file to UTF-8 rather than losing it.
    const QString text = Text();
    QByteArray bytes;
    if (!codePage1252_ || !CodePage1252::Encode(text, bytes))
        bytes = text.toUtf8();
    file.write(bytes);
    return file.commit();
}

bool IniFile::Update(const QString& path, const std::function<void(IniFile&)>& edit) {
    QDir().mkpath(QFileInfo(path).absolutePath());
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
