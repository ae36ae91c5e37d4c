#include "platform/Journal.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <xxhash.h>

namespace platform {

namespace {

int OpenRetrying(const char* path, int flags, mode_t mode) {
    return RetryInterrupted([&] { return ::open(path, flags | O_CLOEXEC, mode); });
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

// ---- The journal's layout --------------------------------------------------------
//
// A 128-byte header, the saved bytes, the pieces that make the new bytes and the bytes
// those pieces give. Numbers are 64-bit little-endian.
//    0  "LEXOJNL3"
//    8  the file system's own identity (0: none that outlives a restart) and 16 the
//       inode of the file the journal was written for
//   24  what tells that file from any later one under the same number: 1 its birth
//       time (32 seconds, 40 nanoseconds), 2 its inode generation (32), 0 neither
//   48  the file's length before the change, 56 after it
//   64  offset of the saved bytes in the file, 72 their number
//   80  hash of every byte that the change leaves alone: those before the offset and,
//       when the length stays, those after the saved bytes
//   88  number of pieces, 96 number of bytes they give
//  104  (zeros)
//  120  seal: a hash of bytes 0 to 119. For a short journal (the common small edit)
//       the hash goes on over the rest, and the journal is written and flushed in one
//       go; a longer one is flushed before its seal is written and flushed, which
//       costs one flush more instead of hashing megabytes.
// A piece is 24 bytes: its kind (0 bytes copied from the file before the change, 1 a
// byte repeated, 2 bytes given), its length, and where the copy comes from in the
// file, the byte, or where the given bytes start after the pieces. The pieces tell the
// new bytes from the offset on: the opener checks that every byte there holds its old
// value or its new one before it puts the journal back.
// Journals of the older layouts ("LEXOJNL1", "LEXOJNL2") cannot be checked that far,
// and are kept aside.

constexpr char kMagic[8] = {'L', 'E', 'X', 'O', 'J', 'N', 'L', '3'};
constexpr char kOldMagics[2][8] = {{'L', 'E', 'X', 'O', 'J', 'N', 'L', '1'}, {'L', 'E', 'X', 'O', 'J', 'N', 'L', '2'}};
constexpr size_t kHeaderSize = 128;
constexpr size_t kSealAt = 120;
constexpr size_t kPieceSize = 24;

struct JournalHeader {
    uint64_t FsId = 0;
    uint64_t Inode = 0;
    uint64_t IdKind = 0;
    uint64_t IdA = 0;
    uint64_t IdB = 0;
    uint64_t Length = 0;
    uint64_t NewLength = 0;
    uint64_t Offset = 0;
    uint64_t Count = 0;
    uint64_t Untouched = 0;
    uint64_t Pieces = 0;
    uint64_t Given = 0;

    // Where the piece table starts in the journal, and the given bytes after it.
    uint64_t TableAt() const { return kHeaderSize + Count; }
    uint64_t GivenAt() const { return TableAt() + Pieces * kPieceSize; }
    uint64_t Size() const { return GivenAt() + Given; }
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

// The seal of a header and, when short, of the rest of the journal after it.
uint64_t Seal(const uint8_t* header, const uint8_t* rest, size_t size) {
    const uint64_t h = Fnv1a(kFnvBasis, header, kSealAt);
    return size <= kHashedPayload ? Fnv1a(h, rest, size) : h;
}

void EncodeHeader(const JournalHeader& h, uint8_t* out) {
    std::memset(out, 0, kHeaderSize);
    std::memcpy(out, kMagic, sizeof kMagic);
    const uint64_t fields[] = {h.FsId,      h.Inode,  h.IdKind, h.IdA,       h.IdB,    h.Length,
                               h.NewLength, h.Offset, h.Count,  h.Untouched, h.Pieces, h.Given};
    for (size_t i = 0; i < std::size(fields); ++i) PutU64(out + 8 + 8 * i, fields[i]);
}

void DecodeHeader(const uint8_t* in, JournalHeader& h) {
    uint64_t* fields[] = {&h.FsId,      &h.Inode,  &h.IdKind, &h.IdA,       &h.IdB,    &h.Length,
                          &h.NewLength, &h.Offset, &h.Count,  &h.Untouched, &h.Pieces, &h.Given};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = GetU64(in + 8 + 8 * i);
}

// What tells the file at fd from any other: the file system it lies on, as the file
// system itself names it (the device number may change at the next start: a removable,
// loop or mapped disk), the inode, and what tells the file from a later one that gets
// the same inode number.
struct Identity {
    uint64_t FsId = 0, Inode = 0, Kind = 0, A = 0, B = 0;
    bool operator==(const Identity&) const = default;
};

// A file system's identity as statfs tells it, or 0 where it is only the device
// number in disguise (some file systems make it so) or there is none.
uint64_t FileSystemId(int fd, dev_t dev) {
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) return 0;
    uint32_t halves[2];
    std::memcpy(halves, &fs.f_fsid, sizeof halves);
    const uint64_t id = halves[0] | static_cast<uint64_t>(halves[1]) << 32;
    const uint64_t major = ::major(dev), minor = ::minor(dev);
    const uint64_t encoded = (minor & 0xff) | major << 8 | (minor & ~0xffull) << 12;
    return id == encoded || id == static_cast<uint64_t>(dev) ? 0 : id;
}

// 0, or the errno of a call that failed for another reason than a file system that
// keeps neither a birth time nor a generation.
int FileIdentity(int fd, const struct stat& st, Identity& id) {
    id = {};
    id.FsId = FileSystemId(fd, st.st_dev);
    id.Inode = static_cast<uint64_t>(st.st_ino);
    struct statx sx {};
    long generation = 0;  // the kernel writes an int
    while (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) != 0)
        if (errno != EINTR) return errno;
    if ((sx.stx_mask & STATX_BTIME) != 0) {
        id.Kind = 1;
        id.A = static_cast<uint64_t>(sx.stx_btime.tv_sec);
        id.B = sx.stx_btime.tv_nsec;
    } else if (ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
        id.Kind = 2;
        id.A = static_cast<uint32_t>(generation);
    } else if (errno != ENOTTY && errno != EOPNOTSUPP && errno != EINVAL) {
        return errno;
    }
    return 0;
}

// Whether the file now identified as `now` is the one the journal was written for. A
// file system identity missing on either side (none known) is not held against it.
bool SameIdentity(const JournalHeader& h, const Identity& now) {
    return h.Inode == now.Inode && h.IdKind == now.Kind && h.IdA == now.A && h.IdB == now.B &&
           (h.FsId == 0 || now.FsId == 0 || h.FsId == now.FsId);
}

// ---- The bytes a change leaves alone ------------------------------------------------
//
// They are hashed block by block (1 MiB); the hash of a whole block is kept while the
// block stays as it is, so that a run of small changes near the end of a long file does
// not read it all again each time. The hash reads eight bytes at a time in four lanes:
// it tells a file from a backup, it guards against no attacker.

constexpr uint64_t kBlock = 1 << 20;
// The untouched bytes are hashed with XXH3 (xxHash): fast enough to go over the whole
// dictionary at every open that finds a journal.
uint64_t Hash(const uint8_t* p, size_t n, uint64_t seed) { return XXH3_64bits_withSeed(p, n, seed); }

// Two numbers folded into a running hash.
uint64_t Fold(uint64_t running, uint64_t a, uint64_t b) {
    const uint64_t pair[2] = {a, b};
    return XXH3_64bits_withSeed(pair, sizeof pair, running);
}

// Reads the bytes [from, from + n) of the file, from its view when there is one.
int ReadFile(int fd, const uint8_t* view, uint64_t from, size_t n, std::vector<uint8_t>& buffer,
             const uint8_t*& bytes) {
    if (view != nullptr) {
        bytes = view + from;
        return 0;
    }
    buffer.resize(n);
    bytes = buffer.data();
    return ReadAt(fd, buffer.data(), n, static_cast<off_t>(from));
}

// The hash of the bytes of a file of `length` bytes outside [offset, end), those a
// change of these bytes leaves alone; false when they cannot all be read. `view` is the
// file mapped (or null: read through fd); whole blocks' hashes are kept in `cache` when
// given.
int UntouchedHash(int fd, const uint8_t* view, uint64_t length, uint64_t offset, uint64_t end, BlockHashes* cache,
                  uint64_t& out) {
    std::vector<uint8_t> buffer;
    const uint8_t* bytes = nullptr;
    const uint64_t blocks = (length + kBlock - 1) / kBlock;
    if (cache != nullptr && cache->size() != blocks) cache->resize(blocks);
    out = kFnvBasis;
    for (uint64_t b = 0; b < blocks; ++b) {
        const uint64_t lo = b * kBlock, hi = std::min(length, lo + kBlock);
        if (lo >= offset && hi <= end) continue;  // all of it may change
        uint64_t value = 0;
        if (hi <= offset || lo >= end) {
            if (cache != nullptr && (*cache)[b].has_value()) {
                value = *(*cache)[b];
            } else {
                if (const int err = ReadFile(fd, view, lo, hi - lo, buffer, bytes); err != 0) return err;
                value = Hash(bytes, hi - lo, 0);
                if (cache != nullptr) (*cache)[b] = value;
            }
        } else {
            if (lo < offset) {
                if (const int err = ReadFile(fd, view, lo, offset - lo, buffer, bytes); err != 0) return err;
                value = Hash(bytes, offset - lo, 1);
            }
            if (hi > end) {
                if (const int err = ReadFile(fd, view, end, hi - end, buffer, bytes); err != 0) return err;
                value = Fold(value, Hash(bytes, hi - end, 2), 0);
            }
        }
        out = Fold(out, b, value);
    }
    return 0;
}

// One piece of the new bytes, as the journal keeps it.
struct StoredPiece {
    uint64_t Kind = 0, Length = 0, Arg = 0;
};

// The pieces of a sealed journal, checked against its header (valid false when they do
// not add up to a change of its saved bytes); 0 or the errno of a failed read.
int ReadPieces(int journal, const JournalHeader& h, std::vector<StoredPiece>& pieces, uint64_t& newEnd, bool& valid) {
    valid = false;
    std::vector<uint8_t> table(static_cast<size_t>(h.Pieces * kPieceSize));
    if (const int err = ReadAt(journal, table.data(), table.size(), static_cast<off_t>(h.TableAt())); err != 0)
        return err;
    pieces.resize(static_cast<size_t>(h.Pieces));
    newEnd = h.Offset;
    for (size_t i = 0; i < pieces.size(); ++i) {
        StoredPiece& p = pieces[i];
        p = {GetU64(&table[i * kPieceSize]), GetU64(&table[i * kPieceSize + 8]), GetU64(&table[i * kPieceSize + 16])};
        const bool fits =
            p.Kind == 0   ? p.Arg >= h.Offset && p.Arg - h.Offset <= h.Count && p.Length <= h.Count - (p.Arg - h.Offset)
            : p.Kind == 1 ? p.Arg <= 0xff
            : p.Kind == 2 ? p.Arg <= h.Given && p.Length <= h.Given - p.Arg
                          : false;
        if (!fits || p.Length > UINT32_MAX) return 0;
        newEnd += p.Length;
    }
    const uint64_t oldEnd = h.Offset + h.Count;
    valid = (oldEnd == h.Length && newEnd == h.NewLength) || (newEnd == oldEnd && h.NewLength == h.Length);
    return 0;
}

// What the bytes of a file of `length` bytes are, against a journalled change: whether
// each of them from the journal's offset on holds its old value or its new one (a byte
// past the end of the file before or after the change reads as zero: so does a file
// grown or shrunk before the bytes are written), and whether all of them hold the old
// ones, or all the new ones.
struct Verdict {
    bool OldOrNew = true, AllOld = true, AllNew = true;
};

int CompareWithChange(int journal, int fd, uint64_t length, const JournalHeader& h,
                      const std::vector<StoredPiece>& pieces, uint64_t newEnd, Verdict& v) {
    v = {};
    v.AllOld = length == h.Length;
    v.AllNew = length == h.NewLength;
    const uint64_t oldEnd = h.Offset + h.Count;
    const uint64_t end = std::min(length, std::max(oldEnd, newEnd));
    constexpr size_t kWindow = 1 << 20;
    std::vector<uint8_t> now(kWindow), old(kWindow), fresh(kWindow);
    size_t piece = 0;
    uint64_t pieceAt = h.Offset;
    for (uint64_t at = h.Offset; at < end && v.OldOrNew;) {
        const auto n = static_cast<size_t>(std::min<uint64_t>(kWindow, end - at));
        std::fill_n(old.begin(), n, 0);
        std::fill_n(fresh.begin(), n, 0);
        int err = ReadAt(fd, now.data(), n, static_cast<off_t>(at));
        if (err == 0 && at < oldEnd)
            err = ReadAt(journal, old.data(), static_cast<size_t>(std::min<uint64_t>(n, oldEnd - at)),
                         static_cast<off_t>(kHeaderSize + at - h.Offset));
        for (size_t k = 0; err == 0 && k < n && at + k < newEnd;) {
            const uint64_t p = at + k;
            while (pieceAt + pieces[piece].Length <= p) pieceAt += pieces[piece++].Length;
            const StoredPiece& s = pieces[piece];
            const uint64_t within = p - pieceAt;
            const auto m = static_cast<size_t>(std::min<uint64_t>(n - k, s.Length - within));
            if (s.Kind == 1)
                std::memset(fresh.data() + k, static_cast<int>(s.Arg), m);
            else
                err = ReadAt(journal, fresh.data() + k, m,
                             static_cast<off_t>(s.Kind == 0 ? kHeaderSize + s.Arg - h.Offset + within
                                                            : h.GivenAt() + s.Arg + within));
            k += m;
        }
        if (err != 0) return err;
        for (size_t i = 0; i < n; ++i) {
            v.AllOld = v.AllOld && now[i] == old[i];
            v.AllNew = v.AllNew && now[i] == fresh[i];
            v.OldOrNew = v.OldOrNew && (now[i] == old[i] || now[i] == fresh[i]);
        }
        at += n;
    }
    return 0;
}

// Whether fd holds a whole, sealed journal of this user's; its header then goes to h.
// A file of another user's is never one: it could put bytes of theirs into our file.
// `old` tells a journal of an older layout. Returns 0, or the errno of a failed read:
// a journal that cannot be read is not known to be cut short.
int ReadSealedHeader(int fd, JournalHeader& h, bool& sealed, bool& old) {
    sealed = old = false;
    struct stat st {};
    uint8_t header[kHeaderSize];
    if (fstat(fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || static_cast<size_t>(st.st_size) < 64) return 0;
    if (const int err = ReadAt(fd, header, sizeof kMagic, 0); err != 0) return err;
    for (const auto& magic : kOldMagics)
        if (std::memcmp(header, magic, sizeof magic) == 0) old = true;
    if (old || static_cast<size_t>(st.st_size) < kHeaderSize || std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return 0;
    if (const int err = ReadAt(fd, header, kHeaderSize, 0); err != 0) return err;
    DecodeHeader(header, h);
    const auto limit = static_cast<uint64_t>(st.st_size);
    if (h.Offset > h.Length || h.Count > h.Length - h.Offset || h.Count > limit || h.Pieces > limit ||
        h.Given > limit || limit != h.Size())
        return 0;
    std::vector<uint8_t> rest(h.Size() - kHeaderSize <= kHashedPayload ? h.Size() - kHeaderSize : 0);
    if (const int err = ReadAt(fd, rest.data(), rest.size(), kHeaderSize); err != 0) return err;
    sealed = GetU64(header + kSealAt) == Seal(header, rest.data(), static_cast<size_t>(h.Size() - kHeaderSize));
    return 0;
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
// and the file's name in it. A folder that may be entered but not listed is opened as a
// place only (readable false): its names are reached all the same.
int OpenFolder(const std::string& path, std::string& folder, std::string& name, bool& readable) {
    const size_t cut = path.rfind('/');
    folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    name = cut == std::string::npos ? path : path.substr(cut + 1);
    const int dir = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    readable = dir >= 0;
    return dir >= 0 || errno != EACCES ? dir : OpenRetrying(folder.c_str(), O_PATH | O_DIRECTORY, 0);
}

}  // namespace

void SetSyncForTests(bool on) { gSyncs.store(on, std::memory_order_relaxed); }

std::string JournalPath(const std::string& path) { return path + "-journal"; }

Journal::~Journal() { Detach(); }

int Journal::Attach(int fd, const std::string& realPath) {
    Detach();
    FileFd = fd;
    DirFd = OpenFolder(realPath, Folder, Name, FolderReadable);
    const int err = DirFd < 0 ? errno : 0;
    JournalName = JournalPath(Name);
    Found = {};
    Found.JournalPath = InFolder(JournalName);
    Found.FolderPath = Folder;
    if (err != 0) Unchecked(OpenNote::Why::FolderUnopened, err);
    return err;
}

void Journal::Detach() {
    if (JournalFd >= 0) ::close(JournalFd);
    JournalFd = -1;
    if (DirFd >= 0) ::close(DirFd);
    DirFd = -1;
    FileFd = -1;
    Blocks.clear();
}

// A name in the file's folder, as the user would find it: bare beside a bare name.
std::string Journal::InFolder(const std::string& name) const {
    return Folder == "." ? name : Folder == "/" ? "/" + name : Folder + "/" + name;
}

int Journal::Unchecked(OpenNote::Why why, int err) {
    Found.What = OpenNote::Journal::Unchecked;
    Found.Reason = why;
    Found.Err = err;
    return err;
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
            FlushFolder();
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
    if (DirFd < 0) return Found.Err != 0 ? Found.Err : EBADF;
    const int journal = RetryInterrupted(
        [&] { return ::openat(DirFd, JournalName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
    if (journal < 0) {
        const int err = errno;
        if (err == ENOENT) return 0;
        if (err == ELOOP) {
            ::unlinkat(DirFd, JournalName.c_str(), 0);
            return 0;
        }
        // Whether a journal is there at all: a look that fails says nothing of it.
        struct stat there {};
        if (::fstatat(DirFd, JournalName.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? 0 : Unchecked(OpenNote::Why::LookFailed, err);
        if (there.st_uid != geteuid()) return Stuck(OpenNote::Why::OtherOwner, err);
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
    // A journal that cannot be read or checked to the end stays where it is, and the
    // file is not shown: it may be half changed.
    JournalHeader h;
    bool sealed = false, old = false;
    int err = ReadSealedHeader(journal, h, sealed, old);
    if (err == 0 && !sealed) {
        ::close(journal);
        if (old) return SetAside(OpenNote::Why::OldFormat);
        ::unlinkat(DirFd, JournalName.c_str(), 0);
        return 0;
    }
    // The file's identity first, then its length and every byte against the change.
    struct stat st {};
    Identity id;
    if (err == 0 && fstat(fd, &st) != 0) err = errno;
    if (err == 0) err = FileIdentity(fd, st, id);
    const auto length = static_cast<uint64_t>(st.st_size);
    const bool same = SameIdentity(h, id);
    std::vector<StoredPiece> pieces;
    uint64_t newEnd = 0, untouched = 0;
    bool valid = false;
    Verdict v{false, false, false};
    if (err == 0 && (length == h.Length || length == h.NewLength)) err = ReadPieces(journal, h, pieces, newEnd, valid);
    if (err == 0 && valid) err = UntouchedHash(fd, nullptr, h.Length, h.Offset, h.Offset + h.Count, nullptr, untouched);
    if (err == 0 && valid && untouched == h.Untouched)
        err = CompareWithChange(journal, fd, length, h, pieces, newEnd, v);
    if (err != 0) {
        ::close(journal);
        return err;
    }
    if (!same || !v.OldOrNew) {
        ::close(journal);
        // Another file that the change can have left half done (a copy of the file
        // taken after the kill, say) keeps the journal beside it: neither putting it
        // back nor setting it aside can be known to be right.
        if (!same && v.OldOrNew && !v.AllOld && !v.AllNew) return Stuck(OpenNote::Why::MaybeHalfDone, 0);
        return SetAside(!same                                         ? OpenNote::Why::OtherFile
                        : length != h.Length && length != h.NewLength ? OpenNote::Why::OtherLength
                                                                      : OpenNote::Why::OtherContent);
    }
    // Putting it back writes the file: a file that nobody may write keeps it.
    if ((st.st_mode & 0222) == 0) {
        ::close(journal);
        return Stuck(OpenNote::Why::FileReadOnly, EACCES);
    }
    // A reader puts the file back too, as its only user: it takes the writer's lock
    // for the time of the repair and a descriptor that may write.
    int target = fd;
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
    if (err == 0 && ::unlinkat(DirFd, JournalName.c_str(), 0) == 0) FlushFolder();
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

int Journal::Begin(int fd, const uint8_t* view, int64_t length, int64_t offset, size_t count, int64_t newLength,
                   std::span<const ChangePiece> pieces) {
    if (fd < 0) return EBADF;
    if (JournalFd >= 0) return EBUSY;
    if (DirFd < 0) return EACCES;  // no folder to keep a journal in: no change at all
    if (length < 0 || newLength < 0 || offset < 0 || offset > length ||
        static_cast<uint64_t>(length - offset) < count || (count > 0 && view == nullptr))
        return EINVAL;
    struct stat st {};
    if (fstat(fd, &st) != 0) return errno;

    // What the file is, the bytes the change leaves alone and the pieces of its new
    // bytes: the journal goes back only onto this file, holding the untouched bytes
    // and, from the offset on, bytes that are each old or new.
    JournalHeader h;
    Identity id;
    if (const int err = FileIdentity(fd, st, id); err != 0) return err;
    h.FsId = id.FsId;
    h.Inode = id.Inode;
    h.IdKind = id.Kind;
    h.IdA = id.A;
    h.IdB = id.B;
    h.Length = static_cast<uint64_t>(length);
    h.NewLength = static_cast<uint64_t>(newLength);
    h.Offset = static_cast<uint64_t>(offset);
    h.Count = count;
    h.Pieces = pieces.size();
    std::vector<uint8_t> table(pieces.size() * kPieceSize);
    uint64_t newEnd = h.Offset;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const ChangePiece& p = pieces[i];
        const bool copy = p.What == ChangePiece::Kind::Copy;
        if (copy && (p.From < h.Offset || p.From > h.Offset + h.Count || p.Length > h.Offset + h.Count - p.From))
            return EINVAL;
        PutU64(&table[i * kPieceSize], static_cast<uint64_t>(p.What));
        PutU64(&table[i * kPieceSize + 8], p.Length);
        PutU64(&table[i * kPieceSize + 16], copy ? p.From : p.What == ChangePiece::Kind::Fill ? p.Byte : h.Given);
        if (p.What == ChangePiece::Kind::Bytes) h.Given += p.Length;
        newEnd += p.Length;
    }
    if (!((h.Offset + h.Count == h.Length && newEnd == h.NewLength) ||
          (newEnd == h.Offset + h.Count && h.NewLength == h.Length)))
        return EINVAL;
    // The blocks that the change may touch are hashed again at the next change.
    Forget(h.Offset, h.Offset + h.Count);
    if (const int err = UntouchedHash(fd, view, h.Length, h.Offset, h.Offset + h.Count, &Blocks, h.Untouched); err != 0)
        return err;
    Forget(std::min(h.Length, h.NewLength), UINT64_MAX);

    const int journal = RetryInterrupted(
        [&] { return ::openat(DirFd, JournalName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); });
    if (journal < 0) return errno;

    uint8_t header[kHeaderSize];
    EncodeHeader(h, header);
    const uint8_t* saved = count > 0 ? view + offset : nullptr;
    const uint64_t rest = h.Size() - kHeaderSize;
    const bool hashed = rest <= kHashedPayload;
    uint64_t seal = Fnv1a(kFnvBasis, header, kSealAt);
    if (hashed) {
        seal = Fnv1a(Fnv1a(seal, saved, count), table.data(), table.size());
        for (const ChangePiece& p : pieces)
            if (p.What == ChangePiece::Kind::Bytes) seal = Fnv1a(seal, p.Data, p.Length);
        PutU64(header + kSealAt, seal);
    }
    // A long journal gets its seal only once the rest is on disk. The journal's name
    // reaches the disk with its folder before the file is touched.
    int err = WriteAt(journal, header, kHeaderSize, 0);
    if (err == 0 && count > 0) err = WriteAt(journal, saved, count, kHeaderSize);
    if (err == 0 && !table.empty()) err = WriteAt(journal, table.data(), table.size(), h.TableAt());
    uint64_t at = h.GivenAt();
    for (const ChangePiece& p : pieces) {
        if (err != 0 || p.What != ChangePiece::Kind::Bytes) continue;
        err = WriteAt(journal, p.Data, p.Length, static_cast<off_t>(at));
        at += p.Length;
    }
    if (err == 0) err = SyncData(journal);
    uint8_t sealBytes[8];
    PutU64(sealBytes, seal);
    if (err == 0 && !hashed) err = WriteAt(journal, sealBytes, sizeof sealBytes, kSealAt);
    if (err == 0 && !hashed) err = SyncData(journal);
    if (err == 0) err = FlushFolder();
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
    // unsealed instead, so that no opener puts the old bytes back. The removal reaches
    // the disk before the change is reported done, so that a power cut just after it
    // does not bring the journal back to undo a change the user saw made. Should that
    // flush fail, the change stands all the same: at worst the journal comes back and
    // gives the file as it was before, which is whole too.
    if (::unlinkat(DirFd, JournalName.c_str(), 0) == 0) {
        FlushFolder();
    } else {
        const uint8_t zeros[8] = {};
        WriteAt(JournalFd, zeros, sizeof zeros, kSealAt);
        SyncData(JournalFd);
    }
    ::close(JournalFd);
    JournalFd = -1;
    return 0;
}

// The folder is flushed through its own descriptor; one that could not be opened for
// reading (a folder that may be entered but not listed) is flushed with the whole file
// system that holds `fd`.
int Journal::FlushFolder() const {
    if (!gSyncs.load(std::memory_order_relaxed)) return 0;
    const int target = FolderReadable ? DirFd : FileFd;
    while ((FolderReadable ? ::fsync(target) : ::syncfs(target)) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

void Journal::Forget(uint64_t from, uint64_t to) {
    if (from >= to) return;
    const uint64_t first = from / kBlock;
    const uint64_t last = to == UINT64_MAX ? Blocks.size() : std::min<uint64_t>(Blocks.size(), (to - 1) / kBlock + 1);
    for (uint64_t b = first; b < last; ++b) Blocks[b].reset();
}

int Journal::RollBack(int fd) {
    if (JournalFd < 0) return 0;
    JournalHeader h;
    bool sealed = false, old = false;
    if (const int err = ReadSealedHeader(JournalFd, h, sealed, old); err != 0 || !sealed) return err != 0 ? err : EIO;
    if (const int err = ApplyJournal(JournalFd, fd, h); err != 0) return err;
    if (::unlinkat(DirFd, JournalName.c_str(), 0) == 0) FlushFolder();
    ::close(JournalFd);
    JournalFd = -1;
    return 0;
}

}  // namespace platform
