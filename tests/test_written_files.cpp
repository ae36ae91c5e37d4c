// The files the program writes aside and renames into place (the settings record, a
// saved result) and its temporary files: interrupted system calls, and what a power cut
// or a kill left beside them.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MainSettings.h"
#include "RtfWriter.h"
#include "TestSupport.h"
#include "platform/TempFile.h"

namespace fs = std::filesystem;

namespace {

// The gAt'th call of open or fsync fails with EINTR, as when a signal comes before the
// call could start; gRepeated tells whether the same call came again.
int gAt = 0, gCalls = 0;
std::string gCut;
bool gRepeated = false;

bool Interrupted(const std::string& call) {
    if (gAt == 0 || ++gCalls != gAt) {
        gRepeated = gRepeated || call == gCut;
        return false;
    }
    gCut = call;
    errno = EINTR;
    return true;
}

}  // namespace

// This program's own open and fsync, which the library's calls reach.
extern "C" int fsync(int fd) {
    return Interrupted("fsync " + std::to_string(fd)) ? -1 : static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
    va_end(args);
    return Interrupted(std::string("open ") + path)
               ? -1
               : static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

namespace {

// Every open and fsync of writing the settings record aside and reading it back, and of
// writing a temporary file, cut short in turn: each is made again, and works.
TEST(WrittenFiles, InterruptedCallsAreMadeAgain) {
    const TempDir dir("lexo-written");
    const std::string ini = TMainSettings::WritePath(dir.Path().string());
    TMainSettings settings, read;
    settings.LastSearch = "chat";
    const std::function<bool()> cases[] = {
        [&] { return settings.Save(ini) && read.Load(ini).Problems.empty() && read.LastSearch == "chat"; },
        [&] { return TTemporaryFile::WriteAll((dir / "INFOS.HTM").string(), "<html>"), true; },
    };
    for (const auto& work : cases)
        for (gAt = 1;; ++gAt) {
            gCalls = 0, gCut.clear(), gRepeated = false;
            bool done = false;
            try {
                done = work();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            if (gCalls < gAt) break;  // every call has been cut once
            EXPECT_TRUE(done && gRepeated) << gCut;
        }
    gAt = 0;
}

// A whole new file that a power cut or a kill left beside its target goes at the next
// write of that target when the process its name gives is gone, or started after the
// file was written (its number taken again after a restart). A running writer's stays,
// and so does a link of that name.
TEST(WrittenFiles, NextWriteRemovesTheLeftoversOfWritersThatAreGone) {
    const TempDir dir("lexo-leftovers");
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const pid_t live = ::fork();
    if (live == 0)
        for (;;) ::pause();
    std::set<std::string> kept{"LEXORAMA.INI", "resultat.rtf"};
    for (const std::string name : {"LEXORAMA.INI", "resultat.rtf"}) {
        const auto leftover = [&](pid_t pid, int n) {
            return name + ".new" + std::to_string(pid) + "-" + std::to_string(n);
        };
        for (const auto& file : {leftover(gone, 0), leftover(live, 1), leftover(live, 2)})
            WriteFileBytes(dir / file, "whole");
        const timespec anHourAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / leftover(live, 2)).c_str(), anHourAgo, 0), 0);
        fs::create_symlink("/etc/hostname", dir / leftover(gone, 3));
        kept.insert({leftover(live, 1), leftover(gone, 3)});
    }
    EXPECT_TRUE(TMainSettings().Save(TMainSettings::WritePath(dir.Path().string())));
    WriteFileReplacing((dir / "resultat.rtf").string(), "{\\rtf1}");
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.Path())) files.insert(e.path().filename().string());
    EXPECT_EQ(files, kept);
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
}

}  // namespace
