// The files the program writes aside and renames into place (the settings record, a
// saved result) and its temporary files, against interrupted system calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "MainSettings.h"
#include "TestSupport.h"
#include "platform/TempFile.h"

namespace {

// The one call of open or fsync to fail with EINTR, as when a signal comes before the
// call could do anything: the `at`th of them from the start of a test case. What it
// was, and whether the same call was made again.
struct TInterruption {
    int at = 0;
    int calls = 0;
    std::string call;
    bool repeated = false;
} gCut;

bool Interrupted(const std::string& call) {
    if (gCut.at == 0) return false;
    if (++gCut.calls == gCut.at) {
        gCut.call = call;
        errno = EINTR;
        return true;
    }
    if (call == gCut.call) gCut.repeated = true;
    return false;
}

}  // namespace

// This program's open and fsync, which the library's calls reach: the system's own,
// one call cut short.
extern "C" int fsync(int fd) {
    if (Interrupted("fsync " + std::to_string(fd))) return -1;
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (Interrupted(std::string("open ") + path)) return -1;
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

namespace {

// Every open and fsync of writing the settings record aside and reading it back, and of
// writing a temporary file, cut short in turn: each is made again, and the file is
// written or read as if nothing had happened.
TEST(WrittenFiles, InterruptedCallsAreMadeAgain) {
    const TempDir dir("lexo-written");
    const std::string ini = TMainSettings::WritePath(dir.Path().string());
    const std::string page = (dir / "INFOS.HTM").string();
    TMainSettings settings, read;
    settings.LastSearch = "chat";
    const std::function<bool()> cases[] = {
        [&] { return settings.Save(ini) && read.Load(ini).Problems.empty() && read.LastSearch == "chat"; },
        [&] {
            TTemporaryFile::WriteAll(page, "<html>");
            return ReadFileBytes(page) == "<html>";
        },
    };
    for (const auto& work : cases) {
        for (int at = 1;; ++at) {
            gCut = {};
            gCut.at = at;
            bool done = false;
            try {
                done = work();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            const TInterruption cut = gCut;
            gCut = {};
            if (cut.calls < at) break;  // every call has been cut once
            EXPECT_TRUE(done && cut.repeated) << cut.call;
        }
    }
}

}  // namespace
