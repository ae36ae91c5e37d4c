#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // mremap
#endif

#include "platform/MappedFile.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <climits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

// Takes a writer's (exclusive) or a reader's (shared) lock on fd; 0, or the errno of
// the refusal.
int Lock(int fd, bool exclusive, bool& heldByOther) {
    while (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        heldByOther = (err == EWOULDBLOCK);
        return err;
    }
    return 0;
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
    return RetryInterrupted([&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

// ---- Views whose file may be cut short by another program ---------------------------
//
// Reading a page of a shared view past the end of its file raises SIGBUS. The handler
// below puts zero-filled memory in place of the view from that page to its end and
// lets the read go on: a file truncated behind the store's back reads as zeros there
// (and the store notices the change before its next edit), where the process would
// otherwise end. Faults anywhere else go to the handler that was there before, or end
// the process as they always would have. The table is read from the handler, so it
// holds plain atomics only; mmap is a bare system call, safe in a handler on Linux.

constexpr int kSlots = 64;
struct ViewSlot {
    std::atomic<uintptr_t> Start{0};
    std::atomic<size_t> Length{0};
    std::atomic<bool> Used{false};
};
ViewSlot g_views[kSlots];
struct sigaction g_previous {};
uintptr_t g_pageMask = 0;

void OnBusError(int sig, siginfo_t* info, void* context) {
    const auto addr = reinterpret_cast<uintptr_t>(info->si_addr);
    for (ViewSlot& slot : g_views) {
        const uintptr_t start = slot.Start.load(std::memory_order_acquire);
        const size_t length = slot.Length.load(std::memory_order_acquire);
        if (start == 0 || addr < start || addr - start >= length) continue;
        const uintptr_t page = addr & g_pageMask;
        if (mmap(reinterpret_cast<void*>(page), start + length - page, PROT_READ | PROT_WRITE,
                 MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED)
            return;
    }
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(sig, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
        return;
    }
    // Back to the default: the access runs again on return and ends the process.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGBUS, &dfl, nullptr);
}

void InstallBusHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_pageMask = ~static_cast<uintptr_t>(sysconf(_SC_PAGESIZE) - 1);
        struct sigaction sa {};
        sa.sa_sigaction = OnBusError;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGBUS, &sa, &g_previous);
    });
}

}  // namespace

MappedFile::~MappedFile() { Close(); }

namespace {

// The name that path leads to through the links it ends with, so that the journal lies
// beside the file itself whatever link was used to reach it. The folders on the way
// need no resolving: a folder is the same folder by any name. A name that does not lead
// to the open file st (a link through /proc to a file without a name, a race) stays as
// given.
std::string RealName(const std::string& path, const struct stat& st) {
    std::string name = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat ls {};
        if (::lstat(name.c_str(), &ls) != 0) return path;
        if (!S_ISLNK(ls.st_mode)) break;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(name.c_str(), target, sizeof target - 1);
        if (n <= 0) return path;
        const std::string to(target, static_cast<size_t>(n));
        const size_t cut = name.rfind('/');
        name = to[0] == '/' || cut == std::string::npos ? to : name.substr(0, cut + 1) + to;
    }
    struct stat real {};
    return ::stat(name.c_str(), &real) == 0 && real.st_dev == st.st_dev && real.st_ino == st.st_ino ? name : path;
}

}  // namespace

int MappedFile::Open(const std::string& path, bool writable, bool& heldByOther, bool readOnlyIfStuck) {
    Close();
    heldByOther = false;
    Jnl.Note() = {};
    // A pipe without a writer, or a device, would make a plain open wait for ever: the
    // open does not wait, and anything but a regular file goes before a lock or a
    // journal is taken.
    const int fd = OpenRetrying(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY, 0);
    if (fd < 0) {
        const int err = errno;
        if (err == EISDIR) Jnl.Note().FileType = S_IFDIR;
        return err;
    }
    struct stat st {};
    int err = fstat(fd, &st) != 0 ? errno : 0;
    if (err == 0 && !S_ISREG(st.st_mode)) {
        Jnl.Note().FileType = st.st_mode & S_IFMT;
        err = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    }
    // A file that nobody may write is read-only for this program too, whatever rights
    // its user has (root ignores the bits).
    if (err == 0 && writable && (st.st_mode & 0222) == 0) err = EACCES;
    if (err == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) err = errno;
    if (err == 0) err = Lock(fd, writable, heldByOther);
    if (err != 0) {
        ::close(fd);
        return err;
    }
    Fd = fd;
    const std::string real = RealName(path, st);
    // A journal that cannot be looked for (no folder to look in) keeps the file from
    // being shown at all: it may be half changed.
    Jnl.Attach(Fd, real);
    const auto lock = [this](bool exclusive, bool& held) { return Lock(Fd, exclusive, held); };
    if (const int recovered = Jnl.Recover(Fd, real, writable, heldByOther, lock); recovered != 0) {
        Close();
        return recovered;
    }
    // A journal lies beside one name of the file: one written through another name
    // would not be found through this one. A file of several names is only searched.
    if (Jnl.Note().What == OpenNote::Journal::None && writable && fstat(Fd, &st) == 0 && st.st_nlink > 1) {
        Jnl.Note().What = OpenNote::Journal::InTheWay;
        Jnl.Note().Reason = OpenNote::Why::SeveralNames;
    }
    if (Jnl.Note().What == OpenNote::Journal::InTheWay) {
        if (!readOnlyIfStuck) {
            Close();
            return EPERM;
        }
        // Searching the file as it is beats not opening it; no change may start while
        // the journal is there.
        Jnl.Note().OpenedReadOnly = true;
        bool held = false;
        if (writable) Lock(Fd, false, held);
    }
    NoteState();
    return 0;
}

int MappedFile::Create(const std::string& path, bool overwrite, bool& heldByOther) {
    Close();
    heldByOther = false;
    // No O_TRUNC: a file held by another writer must not be emptied before the lock
    // tells us so.
    const int fd = OpenRetrying(path.c_str(), O_RDWR | O_CREAT | (overwrite ? 0 : O_EXCL), 0666);
    if (fd < 0) return errno;
    int err = Lock(fd, true, heldByOther);
    if (err == 0 && ftruncate(fd, 0) != 0) err = errno;
    if (err != 0) {
        ::close(fd);
        return err;
    }
    Fd = fd;
    Jnl.Attach(Fd, path);  // without a folder, no change can start
    NoteState();
    return 0;
}

void MappedFile::Close() {
    Unmap();
    Jnl.Detach();
    if (Fd >= 0) {
        ::close(Fd);  // also releases the writer's lock
        Fd = -1;
    }
}

bool MappedFile::IsSameFile(const std::string& path) const {
    struct stat mine {
    }, theirs{};
    return Fd >= 0 && fstat(Fd, &mine) == 0 && ::stat(path.c_str(), &theirs) == 0 && mine.st_dev == theirs.st_dev &&
           mine.st_ino == theirs.st_ino;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

int MappedFile::GetLength(int64_t& length) const {
    struct stat st {};
    if (fstat(Fd, &st) != 0) return errno;
    length = static_cast<int64_t>(st.st_size);
    return 0;
}

int MappedFile::SetLength(int64_t length) {
    if (length < 0) return EINVAL;
    int64_t current = 0;
    if (const int err = GetLength(current); err != 0) return err;
    Jnl.LengthChanged(static_cast<uint64_t>(std::min(length, current)));
    if (length > current) {
        int err;
        do {
            err = posix_fallocate(Fd, static_cast<off_t>(current), static_cast<off_t>(length - current));
        } while (err == EINTR);
        if (err != EOPNOTSUPP && err != EINVAL) return err;
        // A file system that cannot reserve blocks: plain extension is all there is.
    }
    while (ftruncate(Fd, static_cast<off_t>(length)) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int MappedFile::Map(size_t length, bool writable, uint8_t*& data) {
    Unmap();
    data = nullptr;
    if (Fd < 0) return EBADF;
    if (length == 0) return EINVAL;
    InstallBusHandler();
    void* p = mmap(nullptr, length, writable ? (PROT_READ | PROT_WRITE) : PROT_READ, MAP_SHARED, Fd, 0);
    if (p == MAP_FAILED) return errno;
    View = p;
    ViewLength = length;
    Register();
    data = static_cast<uint8_t*>(p);
    return 0;
}

int MappedFile::Remap(size_t length, uint8_t*& data) {
    if (View == nullptr || length == 0) return EINVAL;
    Unregister();
    void* p = mremap(View, ViewLength, length, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) {
        const int err = errno;
        Register();
        return err;
    }
    View = p;
    ViewLength = length;
    Register();
    data = static_cast<uint8_t*>(p);
    return 0;
}

void MappedFile::Unmap() {
    if (View != nullptr) {
        Unregister();
        munmap(View, ViewLength);
        View = nullptr;
        ViewLength = 0;
    }
}

void MappedFile::Register() {
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (g_views[i].Used.compare_exchange_strong(expected, true)) {
            g_views[i].Length.store(ViewLength, std::memory_order_release);
            g_views[i].Start.store(reinterpret_cast<uintptr_t>(View), std::memory_order_release);
            Slot = i;
            return;
        }
    }
    Slot = -1;  // more views than the table holds: this one is read unguarded
}

void MappedFile::Unregister() {
    if (Slot < 0) return;
    g_views[Slot].Start.store(0, std::memory_order_release);
    g_views[Slot].Length.store(0, std::memory_order_release);
    g_views[Slot].Used.store(false, std::memory_order_release);
    Slot = -1;
}

// ---- Changes -----------------------------------------------------------------------

int MappedFile::BeginChange(int64_t length, int64_t offset, size_t count, int64_t newLength,
                            std::span<const ChangePiece> pieces) {
    if (Fd < 0) return EBADF;
    if (count > 0 && (View == nullptr || static_cast<uint64_t>(offset) + count > ViewLength)) return EINVAL;
    // A name given to the file since it was opened would not find the journal.
    struct stat st {};
    if (fstat(Fd, &st) != 0) return errno;
    if (st.st_nlink > 1) return EMLINK;
    const bool whole = View != nullptr && static_cast<uint64_t>(length) <= ViewLength;
    return Jnl.Begin(Fd, whole ? static_cast<const uint8_t*>(View) : nullptr, length, offset, count, newLength, pieces);
}

int MappedFile::CommitChange() { return Jnl.Commit(Fd); }

int MappedFile::RollBackChange() { return Jnl.RollBack(Fd); }

// ---- Other programs ----------------------------------------------------------------

void MappedFile::NoteState() {
    if (Fd < 0 || fstat(Fd, &Seen) != 0) Seen = {};
}

bool MappedFile::ChangedBehind() const {
    if (Fd < 0) return false;
    struct stat now {};
    if (fstat(Fd, &now) != 0) return true;
    if (now.st_size != Seen.st_size || now.st_mtim.tv_sec != Seen.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != Seen.st_mtim.tv_nsec || now.st_ctim.tv_sec != Seen.st_ctim.tv_sec ||
        now.st_ctim.tv_nsec != Seen.st_ctim.tv_nsec)
        return true;
    if (!Jnl.HasFolder()) return false;
    struct stat named {};
    return ::fstatat(Jnl.FolderFd(), Jnl.FileName().c_str(), &named, 0) != 0 || named.st_dev != now.st_dev ||
           named.st_ino != now.st_ino;
}

}  // namespace platform
