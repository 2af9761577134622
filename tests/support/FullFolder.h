#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tess::test {

// A file system of the test's own, a small tmpfs mounted on a temporary folder (root's test runs
// only), filled to its last byte once the test put its files there: whatever is written in it
// afterwards fails for want of room, as on a full disk. Unmounted when it goes.
class FullFolder {
public:
    FullFolder();
    ~FullFolder();
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    // False when no file system could be mounted (not root); `Problem()` says why, for the
    // test's skip.
    bool Mounted() const { return mounted_; }
    const QString& Problem() const { return problem_; }

    QString FilePath(const QString& name) const;
    // Puts `bytes` under `name`; false when they could not all be written.
    bool Put(const QString& name, const QByteArray& bytes) const;
    // Takes every byte left; false when the file system did not come to be full.
    bool Fill() const;
    // The bytes under `name` ("<missing>" when there is no such file).
    QByteArray Read(const QString& name) const;
    // The names of the folder, sorted.
    QStringList Names() const;

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString problem_;
};

} // namespace tess::test
