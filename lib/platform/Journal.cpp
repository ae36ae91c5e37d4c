#include "platform/Journal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

int OpenRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int WriteAt(int fd, const void* data, size_t size, off_t at) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        p += n;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

int ReadAt(int fd, void* data, size_t size, off_t at) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;  // shorter than its header says
        p += n;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// Off only in tests that make thousands of changes: what they check does not depend on
// the flushes, and they would spend most of their time in them.
std::atomic<bool> gSyncs{true};

int SyncData(int fd) {
    if (!gSyncs.load(std::memory_order_relaxed)) return 0;
    while (fdatasync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int SyncFolder(int dirFd) {
    if (!gSyncs.load(std::memory_order_relaxed) || ::fsync(dirFd) == 0) return 0;
    return errno;
}

// ---- The journal's layout --------------------------------------------------------
//
// A 128-byte header, then the saved bytes. Numbers are 64-bit little-endian.
//    0  "LEXOJNL2"
//    8  device and 16 inode of the file the journal was written for
//   24  what tells that file from any later one under the same number: 1 its birth
//       time (32 seconds, 40 nanoseconds), 2 its inode generation (32), 0 neither
//   48  the file's length before the change
//   56  offset of the saved bytes in the file
//   64  number of saved bytes (the journal is the header and that many bytes)
//   72  the least and 80 the greatest length the change can leave the file with
//   88  hash of the bytes before the offset that the change leaves alone: up to 4 KiB
//       at the start of the file and up to 4 KiB just before the offset
//   96  hash of up to 4 KiB just after the saved bytes, which the change leaves alone
//  104  (zeros)
//  120  seal: a hash of bytes 0 to 119. For a short journal (the common small edit)
//       the hash goes on over the saved bytes, and the journal is written and flushed
//       in one go; a longer one is flushed before its seal is written and flushed,
//       which costs one flush more instead of hashing megabytes.
// Journals of the first layout ("LEXOJNL1") knew their file by its inode alone: they
// cannot be checked, and are kept aside.

constexpr char kMagic[8] = {'L', 'E', 'X', 'O', 'J', 'N', 'L', '2'};
constexpr char kOldMagic[8] = {'L', 'E', 'X', 'O', 'J', 'N', 'L', '1'};
constexpr size_t kHeaderSize = 128;
constexpr size_t kSealAt = 120;
constexpr int64_t kStretch = 4096;

struct JournalHeader {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t IdKind = 0;
    uint64_t IdA = 0;
    uint64_t IdB = 0;
    uint64_t Length = 0;
    uint64_t Offset = 0;
    uint64_t Count = 0;
    uint64_t MinLength = 0;
    uint64_t MaxLength = 0;
    uint64_t Before = 0;
    uint64_t After = 0;
};

void PutU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t GetU64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

constexpr size_t kHashedPayload = 64 * 1024;
constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull;

uint64_t Fnv1a(uint64_t h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

// The seal of a header and, when short, of the saved bytes after it.
uint64_t Seal(const uint8_t* header, const uint8_t* payload, size_t count) {
    const uint64_t h = Fnv1a(kFnvBasis, header, kSealAt);
    return count <= kHashedPayload ? Fnv1a(h, payload, count) : h;
}

void EncodeHeader(const JournalHeader& h, uint8_t* out) {
    std::memset(out, 0, kHeaderSize);
    std::memcpy(out, kMagic, sizeof kMagic);
    const uint64_t fields[] = {h.Device, h.Inode, h.IdKind,    h.IdA,       h.IdB,    h.Length,
                               h.Offset, h.Count, h.MinLength, h.MaxLength, h.Before, h.After};
    for (size_t i = 0; i < std::size(fields); ++i) PutU64(out + 8 + 8 * i, fields[i]);
}

void DecodeHeader(const uint8_t* in, JournalHeader& h) {
    uint64_t* fields[] = {&h.Device, &h.Inode, &h.IdKind,    &h.IdA,       &h.IdB,    &h.Length,
                          &h.Offset, &h.Count, &h.MinLength, &h.MaxLength, &h.Before, &h.After};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = GetU64(in + 8 + 8 * i);
}

// What tells the file at fd from a later one that gets the same inode number.
struct Identity {
    uint64_t Kind = 0, A = 0, B = 0;
};

Identity FileIdentity(int fd) {
    struct statx sx {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0)
        return {1, static_cast<uint64_t>(sx.stx_btime.tv_sec), sx.stx_btime.tv_nsec};
    long generation = 0;  // the kernel writes an int
    if (ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) return {2, static_cast<uint32_t>(generation), 0};
    return {};
}

// Hashes the bytes [from, to) of fd into h; false when they cannot all be read.
bool HashStretch(int fd, int64_t from, int64_t to, uint64_t& h) {
    uint8_t buffer[kStretch];
    while (from < to) {
        const auto n = static_cast<size_t>(std::min<int64_t>(kStretch, to - from));
        if (ReadAt(fd, buffer, n, static_cast<off_t>(from)) != 0) return false;
        h = Fnv1a(h, buffer, n);
        from += static_cast<int64_t>(n);
    }
    return true;
}

// The hashes of the bytes that a change of the `count` bytes at `offset` of a file of
// `length` bytes leaves where they are (see the layout).
bool UntouchedHashes(int fd, uint64_t length, uint64_t offset, uint64_t count, uint64_t& before, uint64_t& after) {
    const auto off = static_cast<int64_t>(offset);
    const int64_t end = static_cast<int64_t>(offset + count);
    const int64_t head = std::min(off, kStretch);
    before = after = kFnvBasis;
    return HashStretch(fd, 0, head, before) && HashStretch(fd, std::max(head, off - kStretch), off, before) &&
           HashStretch(fd, end, std::min(static_cast<int64_t>(length), end + kStretch), after);
}

// Whether fd holds a whole, sealed journal of this user's; its header then goes to h.
// A file of another user's is never one: it could put bytes of theirs into our file.
// `old` tells a journal of the first layout.
bool ReadSealedHeader(int fd, JournalHeader& h, bool& old) {
    old = false;
    struct stat st {};
    uint8_t header[kHeaderSize];
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return false;
    if (static_cast<size_t>(st.st_size) >= 64 && ReadAt(fd, header, sizeof kOldMagic, 0) == 0 &&
        std::memcmp(header, kOldMagic, sizeof kOldMagic) == 0) {
        old = true;
        return false;
    }
    if (static_cast<size_t>(st.st_size) < kHeaderSize || ReadAt(fd, header, kHeaderSize, 0) != 0) return false;
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return false;
    DecodeHeader(header, h);
    if (h.Offset > h.Length || h.Count > h.Length - h.Offset ||
        static_cast<uint64_t>(st.st_size) != kHeaderSize + h.Count)
        return false;
    std::vector<uint8_t> payload(h.Count <= kHashedPayload ? h.Count : 0);
    return ReadAt(fd, payload.data(), payload.size(), kHeaderSize) == 0 &&
           GetU64(header + kSealAt) == Seal(header, payload.data(), static_cast<size_t>(h.Count));
}

// Gives the file at fd the length and bytes that the journal at journal saved, and
// flushes it. Running it again after a failure or a kill gives the same file.
int ApplyJournal(int journal, int fd, const JournalHeader& h) {
    while (ftruncate(fd, static_cast<off_t>(h.Length)) != 0) {
        if (errno != EINTR) return errno;
    }
    std::vector<uint8_t> buffer(std::min<uint64_t>(h.Count, 1 << 20));
    for (uint64_t done = 0; done < h.Count;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), h.Count - done));
        if (const int err = ReadAt(journal, buffer.data(), n, static_cast<off_t>(kHeaderSize + done)); err != 0)
            return err;
        if (const int err = WriteAt(fd, buffer.data(), n, static_cast<off_t>(h.Offset + done)); err != 0) return err;
        done += n;
    }
    return SyncData(fd);
}

// The folder of path (opened, for the journal and the watch on the name), its name
// and the file's name in it.
int OpenFolder(const std::string& path, std::string& folder, std::string& name) {
    const size_t cut = path.rfind('/');
    folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    name = cut == std::string::npos ? path : path.substr(cut + 1);
    return OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
}

}  // namespace

void SetSyncForTests(bool on) { gSyncs.store(on, std::memory_order_relaxed); }

std::string JournalPath(const std::string& path) { return path + "-journal"; }

Journal::~Journal() { Detach(); }

void Journal::Attach(const std::string& realPath) {
    Detach();
    DirFd = OpenFolder(realPath, Folder, Name);
    JournalName = JournalPath(Name);
    Found = {};
    Found.JournalPath = InFolder(JournalName);
}

void Journal::Detach() {
    if (JournalFd >= 0) ::close(JournalFd);
    JournalFd = -1;
    if (DirFd >= 0) ::close(DirFd);
    DirFd = -1;
}

// A name in the file's folder, as the user would find it: bare beside a bare name.
std::string Journal::InFolder(const std::string& name) const {
    return Folder == "." ? name : Folder == "/" ? "/" + name : Folder + "/" + name;
}

int Journal::Stuck(OpenNote::Why why, int err) {
    Found.What = OpenNote::Journal::InTheWay;
    Found.Reason = why;
    Found.Err = err;
    return 0;
}

// A journal that is not the file's is renamed, never removed: it may be all that is
// left of a change to some other copy of the file.
int Journal::SetAside(OpenNote::Why why) {
    const time_t now = ::time(nullptr);
    struct tm local {};
    char stamp[32] = "0";
    if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = JournalName + "-orphelin-" + stamp;
    int err = 0;
    for (int n = 1; n < 100; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        int done = ::renameat2(DirFd, JournalName.c_str(), DirFd, aside.c_str(), RENAME_NOREPLACE);
        if (done != 0 && errno == EINVAL) {  // a file system without the flag
            struct stat there {};
            if (::fstatat(DirFd, aside.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) continue;
            done = ::renameat(DirFd, JournalName.c_str(), DirFd, aside.c_str());
        }
        if (done == 0) {
            SyncFolder(DirFd);
            Found.What = OpenNote::Journal::SetAside;
            Found.Reason = why;
            Found.AsidePath = InFolder(aside);
            return 0;
        }
        err = errno;
        if (err != EEXIST) break;
    }
    return Stuck(OpenNote::Why::NotSetAside, err);
}

// Under the lock: a sealed journal of this very file and state is put back; one cut
// short while written (before the file was touched) or a planted link goes; one of
// another file or state is kept aside; one that can be neither trusted nor handled
// (another user's, no file, a read-only file to put it back into) is left where it is
// and noted.
int Journal::Recover(int fd, const std::string& path, bool writable, bool& heldByOther,
                     const std::function<int(bool exclusive, bool& heldByOther)>& lock) {
    if (DirFd < 0) return 0;
    int journal;
    do {
        journal = ::openat(DirFd, JournalName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (journal < 0 && errno == EINTR);
    if (journal < 0) {
        const int err = errno;
        if (err == ENOENT) return 0;
        if (err == ELOOP) {
            ::unlinkat(DirFd, JournalName.c_str(), 0);
            return 0;
        }
        struct stat there {};
        if (::fstatat(DirFd, JournalName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_uid != geteuid())
            return Stuck(OpenNote::Why::OtherOwner, err);
        return Stuck(OpenNote::Why::Unreadable, err);
    }
    struct stat js {};
    if (fstat(journal, &js) != 0) {
        const int err = errno;
        ::close(journal);
        return Stuck(OpenNote::Why::Unreadable, err);
    }
    if (!S_ISREG(js.st_mode) || js.st_uid != geteuid()) {
        ::close(journal);
        Found.JournalType = js.st_mode & S_IFMT;
        return Stuck(S_ISREG(js.st_mode) ? OpenNote::Why::OtherOwner : OpenNote::Why::NotAFile, 0);
    }
    JournalHeader h;
    bool old = false;
    if (!ReadSealedHeader(journal, h, old)) {
        ::close(journal);
        if (old) return SetAside(OpenNote::Why::OldFormat);
        ::unlinkat(DirFd, JournalName.c_str(), 0);
        return 0;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(journal);
        return err;
    }
    const Identity id = FileIdentity(fd);
    const auto length = static_cast<uint64_t>(st.st_size);
    OpenNote::Why why = OpenNote::Why::None;
    uint64_t before = 0, after = 0;
    if (h.Device != static_cast<uint64_t>(st.st_dev) || h.Inode != static_cast<uint64_t>(st.st_ino) ||
        h.IdKind != id.Kind || h.IdA != id.A || h.IdB != id.B)
        why = OpenNote::Why::OtherFile;
    else if (length < h.MinLength || length > h.MaxLength)
        why = OpenNote::Why::OtherLength;
    else if (!UntouchedHashes(fd, h.Length, h.Offset, h.Count, before, after) || before != h.Before || after != h.After)
        why = OpenNote::Why::OtherContent;
    if (why != OpenNote::Why::None) {
        ::close(journal);
        return SetAside(why);
    }
    // Putting it back writes the file: a file that nobody may write keeps it.
    if ((st.st_mode & 0222) == 0) {
        ::close(journal);
        return Stuck(OpenNote::Why::FileReadOnly, EACCES);
    }
    // A reader puts the file back too, as its only user: it takes the writer's lock
    // for the time of the repair and a descriptor that may write.
    int target = fd;
    int err = 0;
    if (!writable) {
        target = OpenRetrying(path.c_str(), O_RDWR | O_NONBLOCK, 0);
        if (target < 0) {
            err = errno;
            ::close(journal);
            if (err == EACCES || err == EROFS || err == EPERM) return Stuck(OpenNote::Why::FileReadOnly, err);
            return err;
        }
        struct stat same {};
        if (fstat(target, &same) != 0 || same.st_ino != st.st_ino || same.st_dev != st.st_dev) err = EBUSY;
        if (err == 0) err = lock(true, heldByOther);
    }
    if (err == 0) err = ApplyJournal(journal, target, h);
    if (err == 0 && ::unlinkat(DirFd, JournalName.c_str(), 0) == 0) SyncFolder(DirFd);
    ::close(journal);
    if (!writable) {
        if (target != fd) ::close(target);
        bool held = false;
        if (const int relock = lock(false, held); err == 0 && relock != 0) {
            err = relock;
            heldByOther = held;
        }
    }
    return err;
}

int Journal::Begin(int fd, const uint8_t* view, int64_t length, int64_t offset, size_t count, int64_t newLength) {
    if (fd < 0) return EBADF;
    if (JournalFd >= 0) return EBUSY;
    if (DirFd < 0) return EACCES;  // no folder to keep a journal in: no change at all
    if (length < 0 || offset < 0 || offset > length || static_cast<uint64_t>(length - offset) < count ||
        (count > 0 && view == nullptr))
        return EINVAL;
    struct stat st {};
    if (fstat(fd, &st) != 0) return errno;

    // What the file is, and the bytes the change leaves alone: the journal goes back
    // only onto this file with these bytes.
    JournalHeader h;
    const Identity id = FileIdentity(fd);
    h.Device = static_cast<uint64_t>(st.st_dev);
    h.Inode = static_cast<uint64_t>(st.st_ino);
    h.IdKind = id.Kind;
    h.IdA = id.A;
    h.IdB = id.B;
    h.Length = static_cast<uint64_t>(length);
    h.Offset = static_cast<uint64_t>(offset);
    h.Count = count;
    h.MinLength = newLength < 0 ? h.Offset : static_cast<uint64_t>(std::min(length, newLength));
    h.MaxLength = newLength < 0 ? UINT64_MAX : static_cast<uint64_t>(std::max(length, newLength));
    if (!UntouchedHashes(fd, h.Length, h.Offset, h.Count, h.Before, h.After)) return EIO;

    int journal;
    do {
        journal = ::openat(DirFd, JournalName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (journal < 0 && errno == EINTR);
    if (journal < 0) return errno;

    uint8_t header[kHeaderSize];
    EncodeHeader(h, header);
    const uint8_t* payload = count > 0 ? view + offset : nullptr;
    const bool hashed = count <= kHashedPayload;
    uint8_t seal[8];
    PutU64(seal, Seal(header, payload, count));
    if (hashed) std::memcpy(header + kSealAt, seal, sizeof seal);
    // A long journal gets its seal only once the rest is on disk. The journal's name
    // reaches the disk with its folder before the file is touched.
    int err = WriteAt(journal, header, kHeaderSize, 0);
    if (err == 0 && count > 0) err = WriteAt(journal, payload, count, kHeaderSize);
    if (err == 0) err = SyncData(journal);
    if (err == 0 && !hashed) err = WriteAt(journal, seal, sizeof seal, kSealAt);
    if (err == 0 && !hashed) err = SyncData(journal);
    if (err == 0) err = SyncFolder(DirFd);
    if (err != 0) {
        ::close(journal);
        ::unlinkat(DirFd, JournalName.c_str(), 0);
        return err;
    }
    JournalFd = journal;
    return 0;
}

int Journal::Commit(int fd) {
    if (JournalFd < 0) return 0;
    if (const int err = SyncData(fd); err != 0) return err;
    // With the journal gone the change stands. A journal that cannot be removed is
    // unsealed instead, so that no opener puts the old bytes back. The removal is not
    // flushed: should a power cut bring the journal back, it gives the file as it was
    // before this change, which is whole too; the next change's journal flushes the
    // folder, and with it this removal, before it touches the file.
    if (::unlinkat(DirFd, JournalName.c_str(), 0) != 0) {
        const uint8_t zeros[8] = {};
        WriteAt(JournalFd, zeros, sizeof zeros, kSealAt);
        SyncData(JournalFd);
    }
    ::close(JournalFd);
    JournalFd = -1;
    return 0;
}

int Journal::RollBack(int fd) {
    if (JournalFd < 0) return 0;
    JournalHeader h;
    bool old = false;
    if (!ReadSealedHeader(JournalFd, h, old)) return EIO;
    if (const int err = ApplyJournal(JournalFd, fd, h); err != 0) return err;
    if (::unlinkat(DirFd, JournalName.c_str(), 0) == 0) SyncFolder(DirFd);
    ::close(JournalFd);
    JournalFd = -1;
    return 0;
}

}  // namespace platform
