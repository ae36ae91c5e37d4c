#include "platform/ProcessState.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SystemError.h"

namespace platform {

char ProcessState(const char* statPath) {
    const int fd = ::open(statPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n <= 0) return 0;
    for (ssize_t i = n - 1; i >= 0; --i)
        if (buf[i] == ')') return i + 2 < n ? buf[i + 2] : '?';
    return '?';
}

long ProcessRealUser(const char* statusPath) {
    const int fd = ::open(statusPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    // The line comes early (after Name, Umask, State, Tgid, Ngid, Pid, PPid, TracerPid).
    char buf[2048];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return -1;
    buf[n] = '\0';
    for (const char* line = buf; *line != '\0';) {
        if (line[0] == 'U' && line[1] == 'i' && line[2] == 'd' && line[3] == ':') {
            const char* p = line + 4;
            while (*p == ' ' || *p == '\t') ++p;
            if (*p < '0' || *p > '9') return -1;
            long uid = 0;
            for (; *p >= '0' && *p <= '9'; ++p) uid = uid * 10 + (*p - '0');
            return uid;
        }
        while (*line != '\0' && *line != '\n') ++line;
        if (*line == '\n') ++line;
    }
    return -1;
}

namespace {

// The whole of a small /proc file, empty when it cannot be read: a process may end
// between any two reads, and is then simply not there.
std::string ReadProcFile(const std::string& path) {
    std::string text;
    const int fd = RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) return text;
    char buf[4096];
    while (text.size() < 65536) {
        const ssize_t n = RetryInterrupted([&] { return ::read(fd, buf, sizeof buf); });
        if (n < 0) {
            text.clear();
            break;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9; }

// The text after the last path separator; "\" counts too, for a Windows-style argv[0].
std::string_view LastPathElement(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool ReadLink(const std::string& path, std::string& target) {
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return false;
    target.assign(buf, static_cast<std::size_t>(n));
    // The link of a program whose file was replaced or removed while it runs.
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.size() > kDeleted.size() &&
        target.compare(target.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        target.resize(target.size() - kDeleted.size());
    return true;
}

// The user a /proc entry belongs to: its real user, else the owner of the entry.
long ProcessUser(const std::string& dir) {
    const long real = ProcessRealUser((dir + "/status").c_str());
    if (real >= 0) return real;
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 ? static_cast<long>(st.st_uid) : -1;
}

// True only when the current folder of a /proc entry is known to be `folder`.
bool WorksIn(const std::string& dir, const struct stat& folder) {
    struct stat cwd {};
    if (::stat((dir + "/cwd").c_str(), &cwd) != 0) return false;
    return cwd.st_dev == folder.st_dev && cwd.st_ino == folder.st_ino;
}

bool AllDigits(const char* s) {
    if (*s == '\0') return false;
    for (; *s != '\0'; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

}  // namespace

double ProcessStartTime(pid_t pid) {
    const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    // The fields that follow the command name, whose ")" is the last one: the 22nd, the
    // 20th of them, is the start in clock ticks since the system started.
    const std::size_t name = stat.rfind(')');
    if (name == std::string::npos) return -1;
    const char* field = stat.c_str() + name;
    for (int k = 0; field != nullptr && k < 20; ++k) field = std::strchr(field + 1, ' ');
    if (field == nullptr || field[1] < '0' || field[1] > '9') return -1;
    const double ticks = static_cast<double>(std::strtoull(field + 1, nullptr, 10));
    timespec now{}, sinceStart{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceStart) != 0) return -1;
    return Seconds(now) - Seconds(sinceStart) + ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string ProcessFileName(const std::string& procDir) {
    std::string target;
    if (ReadLink(procDir + "/exe", target)) return std::string(LastPathElement(target));
    // argv[0] is the first zero-terminated element of cmdline.
    const std::string cmdline = ReadProcFile(procDir + "/cmdline");
    const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    if (!argv0.empty()) return std::string(LastPathElement(argv0));
    // comm: at most 15 characters and a line feed.
    std::string comm = ReadProcFile(procDir + "/comm");
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0')) comm.pop_back();
    return comm;
}

bool ProgramRunsIn(const std::string& procRoot, uid_t user, const std::string& folder,
                   bool (*isName)(std::string_view fileName)) {
    struct stat folderStat {};
    const bool anyFolder = folder.empty() || ::stat(folder.c_str(), &folderStat) != 0;
    DIR* dir = ::opendir(procRoot.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (!found) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        if (!AllDigits(entry->d_name)) continue;
        const std::string path = procRoot + "/" + entry->d_name;
        // The cheap tests first; the state last, so that a process that ended while it
        // was looked at shows as ended.
        found = isName(ProcessFileName(path)) && ProcessUser(path) == static_cast<long>(user) &&
                (anyFolder || WorksIn(path, folderStat)) && ProcessState((path + "/stat").c_str()) != 'Z';
    }
    ::closedir(dir);
    return found;
}

}  // namespace platform
