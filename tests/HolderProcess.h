// A process that holds a file's lock as the dictionary program holds its dictionary
// (flock, the writer's lock), under a name of the test's choosing ("Lexorama" to stand
// for the dictionary program), in a folder of its own choosing, for a given time.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class HolderProcess {
public:
    // A copy of flock(1) named `name` in `programFolder` locks `file` (relative to
    // `workFolder`, its current folder) and keeps it for `seconds`.
    HolderProcess(const std::filesystem::path& programFolder, const std::string& name,
                  const std::filesystem::path& workFolder, const std::string& file, int seconds) {
        const std::filesystem::path exe = programFolder / name;
        std::filesystem::copy_file("/usr/bin/flock", exe, std::filesystem::copy_options::overwrite_existing);
        const std::string path = exe.string(), time = std::to_string(seconds);
        // -o: the sleep does not carry the lock, which goes with the holder.
        const char* argv[] = {path.c_str(), "-o", file.c_str(), "sleep", time.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // its sleep ends with it
        if (::posix_spawn(&pid_, path.c_str(), &actions, &attr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        // Until the lock is taken.
        const std::string locked = (workFolder / file).string();
        for (int i = 0; i < 500 && pid_ > 0 && !Holds(locked); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~HolderProcess() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    HolderProcess(const HolderProcess&) = delete;
    HolderProcess& operator=(const HolderProcess&) = delete;
    bool Started() const { return pid_ > 0; }

    static bool Holds(const std::string& file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0) ::close(fd);
        return held;
    }

private:
    pid_t pid_ = -1;
};
