#include "platform/ReplacingFile.h"
#include "platform/TempFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ProcessState.h"
#include "platform/SystemError.h"

using platform::RetryInterrupted;
using platform::ThrowSystemError;

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    if (cut == 0) return "/";
    return path.substr(0, cut);
}

// The mode a new file gets from open(): 0666 less the process's umask.
mode_t DefaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A name beside the target that nothing else uses yet: the target's name with a
// suffix made of this process's id and a counter.
std::string SiblingName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return target + ".new" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

int Open(const std::string& path, int flags) {
    return RetryInterrupted([&] { return ::open(path.c_str(), flags | O_CLOEXEC, 0666); });
}

int Sync(int fd) {
    return RetryInterrupted([&] { return ::fsync(fd); });
}

void SyncFolder(const std::string& folder) {
    const int dfd = Open(folder, O_RDONLY | O_DIRECTORY);
    if (dfd < 0) return;
    Sync(dfd);  // the rename itself reaches the disk; a failure here loses nothing
    ::close(dfd);
}

// The file that a replacement of `path` replaces.
std::string TargetOf(const std::string& path, bool followLink) {
    struct stat st {};
    if (followLink && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    }
    return path;
}

// The process id in a name that SiblingName gave for `target`, 0 when it is none of them.
pid_t SiblingOwner(std::string_view name, std::string_view target) {
    const std::string_view mark = ".new";
    if (name.size() <= target.size() + mark.size() || name.substr(0, target.size()) != target ||
        name.substr(target.size(), mark.size()) != mark)
        return 0;
    const std::string_view rest = name.substr(target.size() + mark.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return 0;
    long pid = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i == dash) continue;
        if (rest[i] < '0' || rest[i] > '9') return 0;
        if (i < dash && pid < 10000000) pid = pid * 10 + (rest[i] - '0');
    }
    return static_cast<pid_t>(pid);
}

// Whether the process `pid` started after `when`, so that it cannot have written a file
// last changed then: it has taken the number of a process that is gone (after a restart,
// every number is taken again). False when that cannot be told.
bool StartedAfter(pid_t pid, const timespec& when) {
    const double started = platform::ProcessStartTime(pid);
    // A second's margin for the clocks' rounding: a file written as its writer started
    // is that writer's.
    return started >= 0 && started > static_cast<double>(when.tv_sec) + static_cast<double>(when.tv_nsec) / 1e9 + 1.0;
}

// Removes the new files that replacements of `target` left beside it: those of a
// process that is gone, or that started after the file was written.
void RemoveLeftoversOf(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::size_t cut = target.rfind('/');
    const std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* e = ::readdir(dir)) {
        const pid_t owner = SiblingOwner(e->d_name, name);
        if (owner <= 0) continue;
        struct stat st {};
        const std::string leftover = folder + "/" + e->d_name;
        // Only a file: a link of that name is nobody's new file, and is never followed.
        if (::lstat(leftover.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // A running process, this one included, may be writing its own.
        if ((::kill(owner, 0) == 0 || errno == EPERM) && !StartedAfter(owner, st.st_mtim)) continue;
        ::unlink(leftover.c_str());
    }
    ::closedir(dir);
}

}  // namespace

void TReplacingFile::RemoveLeftovers(const std::string& path, bool followLink) {
    RemoveLeftoversOf(TargetOf(path, followLink));
}

TReplacingFile::TReplacingFile(const std::string& path, bool followLink) : target_(TargetOf(path, followLink)) {
    struct stat st {};
    folder_ = FolderOf(target_);
    // A whole new file that a power cut or a kill left beside the target takes room and
    // would stay for ever.
    RemoveLeftoversOf(target_);

    // A file without a name first: should the process die while writing, nothing is
    // left behind. Giving it a name later goes through /proc.
    if (::access("/proc/self/fd", X_OK) == 0) fd_ = Open(folder_, O_TMPFILE | O_WRONLY);
    if (fd_ < 0) {
        // File systems without anonymous files: a named one, removed on failure.
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            tempName_ = SiblingName(target_);
            fd_ = Open(tempName_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) {
            const int err = errno;
            tempName_.clear();
            ThrowSystemError(err, target_);
        }
    }
    // The replacement keeps the permissions of the file it replaces.
    const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : DefaultFileMode();
    ::fchmod(fd_, mode);
}

TReplacingFile::~TReplacingFile() { Discard(); }

void TReplacingFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempName_.empty()) ::unlink(tempName_.c_str());
    tempName_.clear();
}

void TReplacingFile::Write(const char* data, std::size_t size) { WriteFully(fd_, data, size, target_); }

void TReplacingFile::Commit(const std::function<void()>& beforeRename) {
    if (fd_ < 0) ThrowSystemError(EBADF, target_);
    try {
        if (Sync(fd_) != 0) ThrowSystemError(errno, target_);
        if (tempName_.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            for (int attempt = 0; attempt < 100; ++attempt) {
                std::string name = SiblingName(target_);
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                    tempName_ = std::move(name);
                    break;
                }
                if (errno != EEXIST) ThrowSystemError(errno, target_);
            }
            if (tempName_.empty()) ThrowSystemError(EEXIST, target_);
        }
        // Never closed twice: the descriptor is gone whatever close says, and after the
        // flush above an interrupted close has lost nothing.
        if (::close(fd_) != 0 && errno != EINTR) {
            fd_ = -1;
            ThrowSystemError(errno, target_);
        }
        fd_ = -1;
        if (beforeRename) beforeRename();
        if (::rename(tempName_.c_str(), target_.c_str()) != 0) ThrowSystemError(errno, target_);
    } catch (...) {
        Discard();
        throw;
    }
    tempName_.clear();
    SyncFolder(folder_);
}
