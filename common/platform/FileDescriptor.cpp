#include "common/platform/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace tess {

FileDescriptor::~FileDescriptor() {
    Close();
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void FileDescriptor::Close() {
    if (fd_ < 0)
        return;
    // The reason an opening failed outlives the closing of something else.
    const int saved = errno;
    ::close(fd_);
    fd_ = -1;
    errno = saved;
}

} // namespace tess
