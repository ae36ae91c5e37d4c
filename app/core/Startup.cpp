#include "Startup.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Global.h"
#include "platform/ProcessState.h"

namespace {

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

bool IsUpdaterFileName(std::string_view fileName) {
    const std::string upper = UpperAscii(fileName);
    return upper == "RELEXO.EXE" || upper == "RELEXO";
}

bool UpdaterIsRunning() { return UpdaterIsRunning("/proc", ::getuid(), "."); }

bool UpdaterIsRunning(const std::string& procRoot, uid_t user, const std::string& folder) {
    return platform::ProgramRunsIn(procRoot, user, folder, IsUpdaterFileName);
}

SingleInstanceLock::SingleInstanceLock(const std::string& folder) {
    std::string dir = folder.empty() ? DefaultFolder() : folder;
    if (dir.back() != '/') dir += '/';
    path_ = dir + FileName();
    // O_CLOEXEC: a program started from this one must not carry the lock along.
    // O_NOFOLLOW: the file may sit in a shared temporary folder.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // Another user's file of this name proves nothing about this user's instances, and
    // its lock would keep this user out.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        fd_ = fd;
        return;
    }
    another_ = errno == EWOULDBLOCK;
    ::close(fd);
}

SingleInstanceLock::~SingleInstanceLock() {
    // Closing the descriptor releases the lock; the file stays, an unlocked file blocks
    // nobody, and removing it would race with a start that has just opened it.
    if (fd_ >= 0) ::close(fd_);
}

std::string SingleInstanceLock::InstanceName() { return std::string("Lexorama v4.0 - ") + kMakerMail; }

std::string SingleInstanceLock::FileName() { return InstanceName() + " - " + std::to_string(::geteuid()) + ".lock"; }

std::string SingleInstanceLock::DefaultFolder() {
    if (const char* env = std::getenv("XDG_RUNTIME_DIR"); env != nullptr && *env == '/') {
        struct stat st {};
        if (::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) {
            std::string dir = env;
            if (dir.back() != '/') dir += '/';
            return dir;
        }
    }
    // The lock must be the same for every run: the shared folder, not the run's own.
    return SystemTempFolder();
}
