#pragma once
// The state behind a Box handle. Shared by box.cpp (operations) and store.cpp (opening).

#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "boxstore/box.h"
#include "boxstore/error.h"
#include "boxstore/recovery.h"
#include "bytes.h"
#include "file_io.h"
#include "frame_reader.h"
#include "key_index.h"

namespace boxstore {

using detail::Entry;

struct Box::Impl {
    std::string name;  // lower-cased
    std::string dir;
    std::string dataPath;
    std::string compactPath;
    std::string lockPath;

    detail::File data;
    detail::File lock;
    bool isOpen = false;

    // How the open that is under way treats damage, and whom it tells (the store's reporter).
    OpenOptions options;
    const RecoveryReporter* reporter = nullptr;

    // The bytes of the data file (image.h): the file as read at open, mapped, and the frames
    // written since, in memory. Each entry's value is decoded from its frame here when it is
    // read, so an open box costs little more than its file. After clearDeferred() it holds
    // (in memory) what the file will hold once the replacement is written.
    detail::Image image;
    std::uint64_t diskSize = 0;   // bytes in the data file on disk
    bool replacePending = false;  // clearDeferred() ran and no write has replaced the file yet

    detail::KeyIndex index{&image};
    std::uint64_t deleted = 0;                  // dead frames in the data file
    std::uint64_t autoCompactBlockedUntil = 0;  // after a failed automatic compaction

    bool busy = false;  // inside a write, notifying or writing: changes from listeners are refused

    struct ListenerSlot {
        ListenerId id;
        std::shared_ptr<Listener> fn;
    };
    std::vector<ListenerSlot> listeners;
    ListenerId nextListenerId = 1;

    // One change of a write: a put (value set) or a deletion (value null).
    struct Item {
        const Key* key;
        const Value* value;
    };
    // Puts and deletions: encoded behind the end of the image, then committed.
    void write(std::span<const Item> items);
    // Puts already encoded (an EntryBatch's frames): placed behind the end of the image, then
    // committed. Taken over as the image when the image is empty.
    void writeFrames(detail::Image&& frames, std::size_t count);
    // Makes `frames` (puts only, as an EntryBatch holds) the whole content: see Box::replaceAll.
    // `prepared`, when set, is the key index of `frames` (EntryBatch::indexKeys()) with the
    // number of frames a later one of the same key replaced; otherwise it is built here.
    // `aheadPath`, when set, is a file holding exactly `frames`, flushed (EntryBatch::
    // writeAhead()): it is renamed into place instead of writing the frames again. It is gone
    // afterwards, whatever the outcome.
    void replaceWith(detail::Image&& frames, std::size_t count,
                     std::unique_ptr<detail::KeyIndex> prepared = nullptr,
                     std::uint64_t preparedReplaced = 0, std::string aheadPath = {});
    // Commits the `count` frames that lie in the image from `base` to its end: in memory,
    // listeners told, then one append of all of them (or the whole new file after
    // clearDeferred); undone in memory, image cut back to `base`, when the file write fails.
    void commit(std::uint64_t base, std::size_t count);
    // The key of the frame at `offset` in the image; the frame was written by this process.
    Key keyAt(std::uint64_t offset) const;

    // Opens the files, replays the data file and builds the index (Store::open).
    void openFiles();
    // Opens and takes the lock file, or throws (BoxLockHeld when another process has it).
    void takeLock();
    // Deletes a compaction file beside a data file, or restores it when the data file is gone.
    void settleCompactionFile();
    // Maps the open data file as the image and builds the index and the dead-frame count from
    // it; damage and unreadable frames are dealt with as `options` say (recovery.cpp).
    void readDataFile();
    // The recoveries of readDataFile (recovery.cpp). Each keeps the bytes it removes first, and
    // throws, changing nothing, when it cannot.
    void recoverDamage(detail::Replay& replay, std::uint64_t size);
    void recoverUnreadable(const BoxUnreadable& error, std::uint64_t size);
    // Makes `live` (frames of `bytes` in key order, with their offsets in the file they were
    // read from) the box's content: the data file is replaced by their frames in file order
    // (through the compaction file), the index points at the new offsets.
    void rewriteWith(const std::uint8_t* bytes, const detail::FrameRefs& live);
    // Fills the index from frames in key order whose offsets are the image's.
    void indexFrames(const detail::FrameRefs& live);
    // Writes `next` as the compaction file (flushed), renames the data file, when there is one,
    // to a new NAME.cella.KIND-TIME beside it, then the compaction file to the data file's name,
    // and opens it: a crash in between leaves the compaction file, which the next open restores.
    // Returns the set-aside file's path (empty without a data file). The image must not map the
    // data file. Throws BoxError, leaving the data file in place, when it cannot.
    std::string setAsideAndInstall(const detail::Bytes& next, const char* kind);
    void report(const RecoveryNote& note) const;
    // Releases files and memory; deletes the lock file. Never throws.
    void release();

    Value valueOf(const Key& key, const Entry& e) const;
    // Calls every listener; returns the first exception a listener threw.
    std::exception_ptr notify(const std::vector<BoxEvent>& events);

    // Refuses writes to a closed box and from listeners; opens the data file again when a
    // replacement left it closed.
    void ensureWritable();
    // After the write that was to replace the file following clearDeferred() has failed: the
    // box reads its data file again, which still holds the content from before the clear, and
    // `events` gets one put event per entry that came back. When the file cannot be read, the
    // box stays empty with the clear still pending.
    void takeBackClear(std::vector<BoxEvent>& events);
    // compactNow(); when it fails while it was to write a pending clearDeferred(), the clear is
    // taken back (listeners told) before the error is rethrown.
    void compactOrTakeBackClear();
    // Writes `bytes` as the whole new data file through the compaction file: flushed, renamed
    // over the data file, directory flushed, data file reopened. No image may map the data
    // file meanwhile (Windows cannot rename over a mapped file): Image::unmapFile() first.
    void replaceFileWith(const detail::Bytes& bytes);
    // Makes `next` the data file (replaceFileWith, the image unmapped around it and mapped back
    // when that fails, the error then rethrown) and the image, with nothing deleted any more
    // and no replacement pending. The caller points the index at `next`'s offsets.
    void replaceImageWith(detail::Bytes next);
    // After a replace or truncation of the data file that failed, with `img` unmapped from it
    // before: the file still holds those bytes, and `img` maps them again. False when even that
    // fails; the box is then released (as by close()) so that nothing reads bytes that are not
    // there, and the change's own error goes on to the caller.
    bool takeFileBack(detail::Image& img);
    // Truncates the data file to `size` (not below the image's file part), the mapping let go
    // of and taken back around it; a truncation that fails is let be. False when the mapping
    // could not be taken back (see takeFileBack).
    bool truncateDataFile(std::uint64_t size);
    // Renames `from` (complete and flushed, `size` bytes) over the data file, flushes the
    // directory and opens the data file again. Throws when the rename fails; the data file is
    // then as it was, open again if it can be.
    void installDataFile(const std::string& from, std::uint64_t size);
    // Puts a file written ahead for this box (see replaceWith) in place of the data file; false,
    // with that file deleted and the data file as it was, when it cannot be (it is not this
    // box's, or the rename fails), so that the caller writes the new file itself.
    bool installWrittenAhead(const std::string& path, std::uint64_t size);
    // True for the name (without the directory) of a file written ahead for this box.
    bool isRefillFileName(std::string_view fileName) const;
    // Deletes files written ahead for this box and left over by a process that ended before its
    // replace; runs at open, with the lock held. (A file this process wrote ahead before closing
    // the box goes too: its replace then writes the data file itself.)
    void removeLeftoverRefills();
    void compactNow();
    void maybeCompact();
};

}  // namespace boxstore
