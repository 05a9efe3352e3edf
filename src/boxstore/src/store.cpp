#include "boxstore/store.h"

#include <cstdio>

#include "box_impl.h"
#include "boxstore/error.h"
#include "codec.h"
#include "frame_reader.h"

namespace boxstore {

namespace {

std::string lowerCased(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

void checkBoxName(const std::string& name) {
    if (name.empty()) throw BoxError("A box needs a name.");
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0' || c == ':') {
            throw BoxError("Box name \"" + name + "\" cannot be used as a file name.");
        }
    }
}

// Notes go to standard output, one line each, flushed at once.
void note(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

void Box::Impl::readDataFile() {
    // The file is read where it lies, mapped from the page cache, rather than copied.
    const std::uint64_t size = data.size();
    index.clear();
    image.release();
    image = detail::Image::ofFile(data, size);
    detail::ReadOptions read;
    read.resync = options.onDamage == OnDamage::SkipPast;
    detail::Replay replay;
    try {
        replay = detail::replayFrames(image.at(0), static_cast<std::size_t>(size), read);
    } catch (const BoxUnreadable& e) {
        if (options.onUnreadable == OnUnreadable::Fail) throw;
        recoverUnreadable(e, size);
        return;
    }
    if (!replay.damaged.empty()) {
        recoverDamage(replay, size);
        return;
    }
    diskSize = image.size();
    indexFrames(replay.live);
    deleted = replay.deleted;
    autoCompactBlockedUntil = 0;
    replacePending = false;
}

void Box::Impl::indexFrames(const detail::FrameRefs& live) {
    index.reserveForAppend(live.size());
    for (const detail::FrameRef& f : live) {
        index.append(detail::KeyIndex::Item{f.prefix, f.head, Entry{f.offset, f.length},
                                            f.textLength, f.isInt});
    }
}

void Box::Impl::takeLock() {
    detail::createDirectories(dir);
    for (int attempt = 0;; ++attempt) {
        // Opened without emptying: another process may hold it, and emptying a locked file is
        // refused on Windows. It is emptied once it is ours.
        lock = detail::File::open(lockPath, detail::File::Mode::ReadWrite);
        if (!lock.tryLockExclusive()) {
            lock.close();
            throw BoxLockHeld("Box " + name + " is open in another process (its lock file " +
                              lockPath + " is held).");
        }
        // The owner we raced with may have deleted the file we locked while closing its box.
        if (lock.isStillAt(lockPath)) {
            try {
                lock.truncate(0);
            } catch (...) {
                release();
                throw;
            }
            return;
        }
        lock.close();
        if (attempt == 3) throw BoxError("Cannot take the lock of box " + name + ".");
    }
}

void Box::Impl::settleCompactionFile() {
    if (detail::fileExists(dataPath)) {
        // A compaction that did not finish: the data file is still the whole truth.
        detail::removeFile(compactPath);
    } else if (detail::fileExists(compactPath)) {
        // Not even renamed: a link is refused where it is.
        if (detail::isLink(compactPath)) {
            throw BoxError("Cannot open " + compactPath + ": " + detail::kLinkRefusedReason);
        }
        note("Restoring compacted file.");
        detail::renameReplacing(compactPath, dataPath);
        detail::syncDirectory(dir);
    }
}

void Box::Impl::openFiles() {
    // The lock comes first, so that nothing below can disturb another process's open box.
    takeLock();
    try {
        removeLeftoverRefills();
        settleCompactionFile();
        data = detail::File::open(dataPath, detail::File::Mode::ReadWrite);
        readDataFile();
        isOpen = true;
    } catch (...) {
        release();
        throw;
    }
}

Store::Store(std::string directory, RecoveryReporter reporter)
    : dir_(std::move(directory)), reporter_(std::move(reporter)) {
    if (!reporter_) reporter_ = printRecoveryNote;
    // A separator at the end of the directory is dropped before file names are appended.
    while (dir_.size() > 1 && (dir_.back() == '/' || dir_.back() == detail::kPathSeparator)) {
        dir_.pop_back();
    }
}

Store::~Store() = default;

std::string Store::dataFilePath(std::string_view name) const {
    return dir_ + detail::kPathSeparator + lowerCased(name) + ".cella";
}

std::unique_ptr<Box::Impl> Store::makeImpl(const std::string& lower, OpenOptions options) const {
    auto impl = std::make_unique<Box::Impl>();
    impl->name = lower;
    impl->dir = dir_;
    const std::string base = dir_ + detail::kPathSeparator + lower;
    impl->dataPath = base + ".cella";
    impl->compactPath = base + ".cellac";
    impl->lockPath = base + ".lock";
    impl->options = options;
    impl->reporter = &reporter_;
    return impl;
}

Box& Store::open(std::string_view name, OpenOptions options) {
    const std::string lower = lowerCased(name);
    checkBoxName(lower);
    auto found = boxes_.find(lower);
    if (found != boxes_.end()) {
        Box& box = *found->second;
        if (!box.d_->isOpen) {  // closed earlier: open again, same handle
            box.d_->options = options;
            box.d_->openFiles();
        }
        return box;
    }
    auto impl = makeImpl(lower, options);
    impl->openFiles();
    std::unique_ptr<Box> box(new Box(std::move(impl)));
    Box& ref = *box;
    boxes_.emplace(lower, std::move(box));
    return ref;
}

}  // namespace boxstore
