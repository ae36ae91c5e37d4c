// The rollback journal that makes each change of the mapped dictionary all-or-nothing.
//
// What a journal promises. Before a change overwrites bytes of the file in place or
// changes its length, Begin writes the bytes about to be overwritten and the file's
// length into a journal beside the file (its name followed by "-journal"), flushes it
// to disk and seals it. Commit flushes the changed file and then removes the journal.
// A change cut short by a kill or a power cut leaves a sealed journal: whoever opens the
// file next puts the saved bytes and length back before anything reads it, so every
// opener sees the file as it was before the change or after it, never a mixture. A
// journal without its seal was cut short while being written, before the file was
// touched, and is thrown away.
//
// The removal of the journal reaches the disk before the change is reported done, so
// that a power cut just after a change never brings it back undone.
//
// How it is checked. A journal goes back only onto a file that the interrupted change
// can have produced:
//  - the same file: the same file system, as the file system names itself (a device
//    number may change at the next start), the same inode, and the same birth time
//    (or, where the file system keeps none, the same inode generation), since a freed
//    inode number is handed out again at once;
//  - the length before the change or the one after it;
//  - every byte the change leaves alone as it was (hashed whole);
//  - every byte from the change's offset on holding its old value or its new one: the
//    journal keeps the old bytes and how the change makes the new ones (bytes moved
//    from the old file, given bytes, a repeated byte).
// A journal that fails any of these belongs to a file that has been replaced or
// rewritten since (a backup copied back, say): the file is left as it is and the journal
// is kept aside under a name that says so. One written for another file that the change
// can all the same have left half done (a copy of the file taken after the kill) is
// left where it is, and the file may only be searched until someone decides. The
// journal lives beside the file that the name resolves to, not beside a symbolic link to
// it; a file with several names (hard links) is never changed, since a journal beside
// one of them would not be found through another. A journal that cannot be looked for
// (the folder cannot be opened, or the look fails) keeps the file from being shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace platform {

// What an opening found in the way, for the store to word: a file that is no regular
// one, a journal kept aside, or a journal that could not be handled.
struct OpenNote {
    enum class Journal {
        None,
        SetAside,   // a journal of another file or state, renamed to AsidePath
        InTheWay,   // a journal that could be neither put back nor set aside
        Unchecked,  // whether there is a journal could not be told: the open fails (Err)
    };
    enum class Why {
        None,
        OtherFile,       // written for another file of that name
        OtherLength,     // the file has a length the change cannot have left
        OtherContent,    // bytes the change does not touch differ
        OldFormat,       // a journal of an older layout, which cannot be checked
        OtherOwner,      // another user's: its bytes cannot be trusted
        NotAFile,        // a folder, a pipe or a device under the journal's name
        FileReadOnly,    // putting it back needs writing a file that may not be written
        Unreadable,      // it cannot be opened or read (Err)
        NotSetAside,     // not the file's, and it could not be renamed (Err)
        MaybeHalfDone,   // written for another file, which the change may have left half done
        FolderUnopened,  // the file's folder could not be opened (Err)
        LookFailed,      // looking for the journal failed (Err)
        SeveralNames,    // the file has several names (hard links): only searched
    };
    Journal What = Journal::None;
    Why Reason = Why::None;
    int Err = 0;
    mode_t JournalType = 0;       // its type, for NotAFile
    mode_t FileType = 0;          // the opened name's type when it is no regular file
    std::string JournalPath;      // the journal, in the folder of the real file
    std::string AsidePath;        // where it was kept aside
    std::string FolderPath;       // the folder of the real file
    bool OpenedReadOnly = false;  // the open went on for reading only, the journal left as it is
};

// A run of the new bytes that a change writes, in order from its offset: bytes copied
// from the file as it was before the change (from inside the bytes it replaces), a byte
// repeated, or bytes given (which must live until Begin returns).
struct ChangePiece {
    enum class Kind : uint8_t { Copy = 0, Fill = 1, Bytes = 2 };
    Kind What = Kind::Fill;
    uint64_t Length = 0;
    uint64_t From = 0;              // Copy
    uint8_t Byte = 0;               // Fill
    const uint8_t* Data = nullptr;  // Bytes
};

using BlockHashes = std::vector<std::optional<uint64_t>>;

// The journal of one open file: its folder, the change under way, and what the opening
// found. Every call that can fail returns 0 or the errno value it failed with.
class Journal {
public:
    Journal() = default;
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Opens the folder of the file fd whose real name (not a link) is `realPath`: the
    // journal's place. The note starts afresh with the journal's name. Returns 0 or the
    // errno of the folder's opening.
    int Attach(int fd, const std::string& realPath);
    // Closes the folder. A change still under way could not be rolled back: its journal
    // stays for the next opener.
    void Detach();
    bool HasFolder() const { return DirFd >= 0; }
    // The folder, opened (for the watch on the file's name), and the file's name in it.
    int FolderFd() const { return DirFd; }
    const std::string& FileName() const { return Name; }

    // Under the opener's lock on fd, the file opened by `path`: a sealed journal of this
    // very file and state is put back; one cut short while written, or a planted link,
    // goes; one of another file or state is kept aside; one that can be neither trusted
    // nor handled is left where it is and noted. `lock` takes the writer's lock
    // (exclusive) or the reader's on fd, for a reader that puts the file back.
    int Recover(int fd, const std::string& path, bool writable, bool& heldByOther,
                const std::function<int(bool exclusive, bool& heldByOther)>& lock);
    OpenNote& Note() { return Found; }
    const OpenNote& Note() const { return Found; }

    // Journals the `count` bytes at `offset` of `view` (the file fd, mapped) and the
    // file's current length `length`: from its return on, a kill or a power cut gives
    // the file back as it is now. Fails, with nothing changed, when the journal cannot
    // be written whole (a full disk) or one is already there. The change leaves the
    // length `newLength` and puts `pieces` from the offset on: either the saved bytes
    // run to the end of the file and the pieces make the rest of the new file, or the
    // pieces are as long as the saved bytes and the length stays.
    int Begin(int fd, const uint8_t* view, int64_t length, int64_t offset, size_t count, int64_t newLength,
              std::span<const ChangePiece> pieces);
    // The file's length changes outside a change (a new file): what was hashed of its
    // end is hashed again.
    void LengthChanged(uint64_t from) { Forget(from, UINT64_MAX); }
    // The change is done: flushes the file fd, then removes the journal. On failure the
    // journal stays and the change can still be rolled back.
    int Commit(int fd);
    // Puts the journalled bytes and length back into fd, flushes it and removes the
    // journal. On failure the journal stays for the next opener.
    int RollBack(int fd);
    bool InChange() const { return JournalFd >= 0; }

private:
    int SetAside(OpenNote::Why why);
    int Stuck(OpenNote::Why why, int err);
    int Unchecked(OpenNote::Why why, int err);
    std::string InFolder(const std::string& name) const;
    int FlushFolder() const;
    void Forget(uint64_t from, uint64_t to);

    int FileFd = -1;              // the file (not owned)
    int DirFd = -1;               // the file's folder, where the journal lives
    bool FolderReadable = false;  // opened for reading (it can be flushed), or as a place only
    std::string Folder;           // that folder's path
    std::string Name;             // the file's name in that folder
    std::string JournalName;      // the journal's name in that folder
    int JournalFd = -1;           // the journal of the change under way
    OpenNote Found;
    BlockHashes Blocks;  // hashes of the file's whole blocks, while they stay as they are
};

// The journal's name for a file opened by that name (its real name: not a link).
std::string JournalPath(const std::string& path);

// Turns the flushes of the file, its journal and its folder to disk off (false) or back
// on. Only tests call it, to make thousands of changes in little time; the programs
// always flush.
void SetSyncForTests(bool on);

}  // namespace platform
