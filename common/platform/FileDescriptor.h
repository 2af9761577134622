#pragma once

#include <utility>

namespace tess {

// An open file descriptor, closed when this goes. -1 when an opening failed; errno is then the
// reason (see LinkSafeFolder::Reason).
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    // Gives the descriptor away (to be closed by the caller).
    int Release() { return std::exchange(fd_, -1); }
    void Close();

private:
    int fd_ = -1;
};

} // namespace tess
