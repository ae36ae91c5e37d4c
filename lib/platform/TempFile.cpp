/*
 * Creates a file at a given path with owner-only rights, writes all its bytes and closes it,
 * turning each failed system call into a std::system_error that names the path; WriteAll runs that
 * sequence in one call.
 */
#include "platform/TempFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/SystemError.h"

using platform::ThrowSystemError;

TTemporaryFile::TTemporaryFile(const std::string& path) : path_(path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        fd_ = platform::RetryInterrupted(
            [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); });
        if (fd_ >= 0) return;
        // An existing file at the path is removed once and the open tried again; a second EEXIST,
        // or any other error, ends in the throw.
        if (errno != EEXIST || attempt > 0) break;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) break;
    }
    ThrowSystemError(errno, path);
}

TTemporaryFile::~TTemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
}

void WriteFully(int fd, const char* data, std::size_t size, const std::string& name) {
    if (fd < 0) ThrowSystemError(EBADF, name);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno, name);
        }
        // A short write moves past the bytes taken and offers the rest.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void TTemporaryFile::Write(const char* data, std::size_t size) { WriteFully(fd_, data, size, path_); }

void TTemporaryFile::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Cleared before closing, so the destructor never closes this descriptor again, even when
    // close fails.
    fd_ = -1;
    if (::close(fd) != 0) ThrowSystemError(errno, path_);
}

void TTemporaryFile::WriteAll(const std::string& path, const std::string& data) {
    TTemporaryFile file(path);
    file.Write(data);
    file.Close();
}
