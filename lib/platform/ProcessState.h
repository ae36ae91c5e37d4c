// What /proc tells of a process, with plain reads that never throw: a process may end
// between any two of them. ProcessState and ProcessRealUser are safe between fork and
// exec (no allocation, plain system calls only); the others allocate.
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

namespace platform {

// The state letter of a /proc/PID/stat file ('R', 'S', 'Z'...), 0 when the file cannot
// be read (the process is gone), '?' when its content has no state. The letter follows
// the last ")": the command name before it may hold blanks and parentheses.
char ProcessState(const char* statPath);

// The real user id on the "Uid:" line of a /proc/PID/status file, -1 when the file
// cannot be read or has no such line.
long ProcessRealUser(const char* statusPath);

// When the process `pid` started, in seconds since the epoch by the system's clock;
// negative when that cannot be told (no such process, an unreadable entry).
double ProcessStartTime(pid_t pid);

// The executable file name of a /proc entry (procDir: "/proc/PID"): the last path
// element of its exe link; when that link cannot be read (a process of another user, a
// kernel thread), the last path element of argv[0] from cmdline ("\\" counts as a
// separator too), and when cmdline is empty, comm. Empty when nothing tells it: a
// process that ends while it is read is simply not there. Plain reads, no exception.
std::string ProcessFileName(const std::string& procDir);

// True when a running process of `user` whose executable file name `isName` accepts
// works in `folder`. The user is the real one on the status file's "Uid:" line, else the
// owner of the entry; a process that has ended and waits to be collected runs no more.
// The folders are compared as files (device and inode), whatever path names them; only
// a process whose current folder is known to be `folder` counts (one that ends while it
// is looked at, or whose folder cannot be read, works nowhere that matters). When
// `folder` is empty or cannot be read itself, a process counts in any folder. An
// unreadable procRoot means no such process. Allocates: not for use between fork and exec.
bool ProgramRunsIn(const std::string& procRoot, uid_t user, const std::string& folder,
                   bool (*isName)(std::string_view fileName));

}  // namespace platform
