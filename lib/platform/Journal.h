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
// How it is checked. A journal is put back only onto the very file, in a state, that
// it was written for: the same device and inode, and the same birth time (or, where the
// file system keeps none, the same inode generation), since a freed inode number is
// handed out again at once; a length that the change can have left; and the bytes that
// the change does not touch (a stretch at the start of the file, the stretch before the
// journalled bytes and the one after them) as they were. A journal that fails any of
// these belongs to a file that has been replaced or rewritten since (a backup copied
// back, say): the file is left untouched and the journal is kept aside under a name
// that says so. The journal lives beside the file that the name resolves to, not beside
// a link to it, so that every name of the file finds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace platform {

// What an opening found in the way, for the store to word: a file that is no regular
// one, a journal kept aside, or a journal that could not be handled.
struct OpenNote {
    enum class Journal {
        None,
        SetAside,  // a journal of another file or state, renamed to AsidePath
        InTheWay,  // a journal that could be neither put back nor set aside
    };
    enum class Why {
        None,
        OtherFile,     // written for another file of that name
        OtherLength,   // the file has a length the change cannot have left
        OtherContent,  // bytes the change does not touch differ
        OldFormat,     // a journal of an older layout, which cannot be checked
        OtherOwner,    // another user's: its bytes cannot be trusted
        NotAFile,      // a folder, a pipe or a device under the journal's name
        FileReadOnly,  // putting it back needs writing a file that may not be written
        Unreadable,    // it cannot be opened or read (Err)
        NotSetAside,   // not the file's, and it could not be renamed (Err)
    };
    Journal What = Journal::None;
    Why Reason = Why::None;
    int Err = 0;
    mode_t JournalType = 0;       // its type, for NotAFile
    mode_t FileType = 0;          // the opened name's type when it is no regular file
    std::string JournalPath;      // the journal, in the folder of the real file
    std::string AsidePath;        // where it was kept aside
    bool OpenedReadOnly = false;  // the open went on for reading only, the journal left as it is
};

// The journal of one open file: its folder, the change under way, and what the opening
// found. Every call that can fail returns 0 or the errno value it failed with.
class Journal {
public:
    Journal() = default;
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Opens the folder of the file whose real name (not a link) is `realPath`: the
    // journal's place. The note starts afresh with the journal's name.
    void Attach(const std::string& realPath);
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
    // be written whole (a full disk) or one is already there. `newLength` is the length
    // the change leaves (-1: not told).
    int Begin(int fd, const uint8_t* view, int64_t length, int64_t offset, size_t count, int64_t newLength);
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
    std::string InFolder(const std::string& name) const;

    int DirFd = -1;           // the file's folder, where the journal lives
    std::string Folder;       // that folder's path
    std::string Name;         // the file's name in that folder
    std::string JournalName;  // the journal's name in that folder
    int JournalFd = -1;       // the journal of the change under way
    OpenNote Found;
};

// The journal's name for a file opened by that name (its real name: not a link).
std::string JournalPath(const std::string& path);

// Turns the flushes of the file, its journal and its folder to disk off (false) or back
// on. Only tests call it, to make thousands of changes in little time; the programs
// always flush.
void SetSyncForTests(bool on);

}  // namespace platform
