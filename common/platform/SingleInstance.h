#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace tess {

// The single-instance guard of a program, named like the mutex it stands for
// ("KORVAL_TESSALINE_IHM"): a lock file in the user's runtime folder, held from Acquire to
// Release (or the guard's end). A lock left by a crashed process is taken over.
class SingleInstance {
public:
    explicit SingleInstance(QString name);
    ~SingleInstance();

    // False when another running process holds the name.
    bool Acquire();
    void Release();
    bool IsHeld() const { return held_; }

private:
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

} // namespace tess
