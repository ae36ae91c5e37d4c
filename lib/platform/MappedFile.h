// POSIX file mapping under the dictionary store: one descriptor and at most one shared
// view of the whole file, its lock, and the watch on other programs that change the file behind the
// view. Every call that can fail returns 0 or the errno value it failed with; the
// store words the messages.
//
// Changes go through the rollback journal (platform/Journal.h), which makes each one
// all-or-nothing.
//
// Other programs. The lock is advisory: a program that does not take it may still
// truncate, append to, rewrite or replace the file. ChangedBehind tells that the file
// is no longer what this object last saw. A read of the view where the file was cut
// short meanwhile would end the process (SIGBUS); such pages are replaced by zeros
// instead, so a read sees zeros there and the program goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <sys/stat.h>

#include "platform/Journal.h"

namespace platform {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Opens an existing file. A writer takes an exclusive advisory lock and a reader a
    // shared one, so that the file is never mapped by a writer and by anyone else at
    // once (a writer that shrinks a file under another process's view would make that
    // process crash). A refused lock gives EWOULDBLOCK with heldByOther set. Programs
    // that read the file without this layer are never blocked.
    // A journal left by a change that was cut short is rolled back first, by readers
    // too (they need the right to write the file then); a failed rollback, or a look
    // for the journal that cannot be made (no folder to look in), fails the open and
    // leaves the journal for the next try.
    // Anything but a regular file is refused (ENODEV, EISDIR for a folder) without
    // waiting on it (a pipe with no writer) and without leaving a journal beside it;
    // Note() tells its type. A file without any write permission bit is not opened for
    // writing (EACCES), whoever asks. A journal that stands in the way (another user's,
    // no file, one that would have to be written into a read-only file, one of another
    // file that may be half done), or a file of several names opened for writing, fails
    // the open
    // with EPERM, or with readOnlyIfStuck lets it go on for reading only, the journal
    // and the file left as they are (Note().OpenedReadOnly).
    int Open(const std::string& path, bool writable, bool& heldByOther, bool readOnlyIfStuck = false);
    // What the last Open found in the way.
    const OpenNote& Note() const { return Jnl.Note(); }
    // Creates a file for reading and writing (locked like a writer); overwrite false
    // refuses an existing file. An existing file is emptied only once the lock is held.
    int Create(const std::string& path, bool overwrite, bool& heldByOther);
    void Close();
    bool IsOpen() const { return Fd >= 0; }
    // Whether `path` names the open file (same device and inode), whatever the name.
    bool IsSameFile(const std::string& path) const;

    int GetLength(int64_t& length) const;
    // Grows with the blocks reserved up front, so that a full disk or a quota is
    // reported here and never as a fault when the view is written later.
    int SetLength(int64_t length);

    // Maps the first `length` bytes (length > 0) as one shared view.
    int Map(size_t length, bool writable, uint8_t*& data);
    // Changes the length of the current view (length > 0), keeping the pages already
    // mapped; the view may move.
    int Remap(size_t length, uint8_t*& data);
    void Unmap();
    bool IsMapped() const { return View != nullptr; }

    // Journals the `count` bytes of the view at `offset` and the file's current length
    // `length`: from its return on, a kill or a power cut gives the file back as it is
    // now. Fails, with nothing changed, when the journal cannot be written whole (a
    // full disk) or one is already there, or when the file has several names (EMLINK).
    // The change leaves the length `newLength` and writes `pieces` from the offset on
    // (see Journal::Begin).
    int BeginChange(int64_t length, int64_t offset, size_t count, int64_t newLength,
                    std::span<const ChangePiece> pieces);
    // The change is done: flushes the file, then removes the journal. On failure the
    // journal stays and the change can still be rolled back.
    int CommitChange();
    // Puts the journalled bytes and length back, flushes the file and removes the
    // journal. The view keeps its length: the caller maps the file again. On failure
    // the journal stays for the next opener.
    int RollBackChange();
    bool InChange() const { return Jnl.InChange(); }

    // Records the file as it is now (length, change times, identity): what
    // ChangedBehind compares with. Called after each change of our own.
    void NoteState();
    // Whether another program has changed the file since NoteState: another length,
    // other change times, or another file (or none) under its name.
    bool ChangedBehind() const;

private:
    void Register();
    void Unregister();

    int Fd = -1;
    Journal Jnl;  // the file's folder and the change under way
    void* View = nullptr;
    size_t ViewLength = 0;
    int Slot = -1;        // this view's entry in the table the fault handler reads
    struct stat Seen {};  // the file as NoteState saw it
};

// Whether the two paths name one file (same device and inode), whatever the names or
// links; false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace platform
