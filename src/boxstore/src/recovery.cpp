// Recovery of damaged and unreadable data files at open, and salvage (recovery.h).

#include "boxstore/recovery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <numeric>

#include "box_impl.h"
#include "boxstore/error.h"
#include "boxstore/store.h"
#include "frame_reader.h"

namespace boxstore {

namespace {

// Fixed-width fields with the largest unit first make these stamps sort as text in time order,
// which Store::salvage relies on when it sorts set-aside files by name.
std::string utcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &now);
#else
    gmtime_r(&now, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Creates a new, empty file NAME.cella.KIND-TIME beside the data file (with "-2", "-3" … when
// the name is taken; an existing file is never opened), which holds the name for the bytes kept.
detail::File reserveBeside(const std::string& dataPath, const char* kind, std::string& path) {
    const std::string base = dataPath + "." + kind + "-" + utcStamp();
    for (int n = 1;; ++n) {
        path = n == 1 ? base : base + "-" + std::to_string(n);
        if (detail::fileExists(path)) continue;
        try {
            return detail::File::open(path, detail::File::Mode::CreateNew);
        } catch (const BoxError&) {
            // The open can fail because another process took the name after the check above; then
            // the next number is tried. A failure while the name is still free has another cause,
            // so it goes to the caller.
            if (!detail::fileExists(path) || n >= 1000) throw;
        }
    }
}

// Writes `bytes` to a new file beside the data file and flushes it; returns its path. Throws
// BoxError, leaving no file behind, when it cannot.
std::string keepBeside(const std::string& dataPath, const char* kind, const detail::Bytes& bytes) {
    std::string path;
    detail::File file = reserveBeside(dataPath, kind, path);
    try {
        if (!bytes.empty()) file.writeAt(0, bytes.data(), bytes.size());
        file.sync();
        file.close();
    } catch (...) {
        // The handle is closed before the removal, since Windows may refuse to delete a file that
        // is still open.
        file.close();
        detail::removeFileQuietly(path);
        throw;
    }
    return path;
}

std::string fileNameOf(const std::string& path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// The live frames' bytes in file order, as compaction writes them.
detail::Bytes framesInFileOrder(const std::uint8_t* bytes, const detail::FrameRefs& live) {
    // Pointers are sorted rather than the frames, so `live` stays in the order the index needs.
    // Summing the lengths on the way lets the output be reserved once.
    std::vector<const detail::FrameRef*> order;
    order.reserve(live.size());
    std::uint64_t total = 0;
    for (const detail::FrameRef& f : live) {
        order.push_back(&f);
        total += f.length;
    }
    std::sort(order.begin(), order.end(), [](const detail::FrameRef* a, const detail::FrameRef* b) {
        return a->offset < b->offset;
    });
    detail::Bytes out;
    out.reserve(static_cast<std::size_t>(total));
    for (const detail::FrameRef* f : order) out.append(bytes + f->offset, f->length);
    return out;
}

// The same frames with the offsets they get in framesInFileOrder, still in key order.
detail::FrameRefs renumbered(const detail::FrameRefs& live) {
    std::vector<std::size_t> order(live.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return live[a].offset < live[b].offset; });
    detail::FrameRefs out(live.begin(), live.end());
    std::uint64_t offset = 0;
    for (std::size_t i : order) {
        out[i].offset = offset;
        offset += live[i].length;
    }
    return out;
}

// Copies the ranges rather than moving them, because callers still walk replay.damaged afterwards.
// The callers set removedBytes and entriesKept themselves.
void fillCounts(RecoveryNote& note, const detail::Replay& replay) {
    note.damaged = replay.damaged;
    note.entriesLost = replay.lost;
    note.entriesStale = replay.stale;
    note.unknownBytes = replay.unknownBytes;
}

// Names at most five ranges so that the note stays one readable line: with seven, the first five
// are written out, followed by " and 2 more".
std::string rangesText(const std::vector<DamagedRange>& ranges) {
    std::string out;
    const std::size_t shown = std::min<std::size_t>(ranges.size(), 5);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i) out += ", ";
        out += std::to_string(ranges[i].length) + " bytes at offset " +
               std::to_string(ranges[i].offset);
        if (ranges[i].unreadable) out += " (unreadable frame)";
    }
    if (ranges.size() > shown) out += " and " + std::to_string(ranges.size() - shown) + " more";
    return out;
}

}  // namespace

// Each action supplies the opening words, and the shared tail adds where the bytes are kept and
// the counts that are not zero. SetAside returns from inside the switch and never reaches that
// tail.
std::string RecoveryNote::line() const {
    std::string out = "Recovering corrupted box " + box + ": ";
    switch (action) {
        case Action::CutTail:
            out += "cut " + std::to_string(removedBytes) + " bytes at offset " +
                   std::to_string(damaged.empty() ? 0 : damaged.front().offset);
            break;
        case Action::SkippedDamage:
            out += "skipped " + rangesText(damaged) + " and kept every valid frame after them";
            break;
        case Action::SetAside:
            // Nothing of it is in the box: counts of entries would say nothing more.
            return out + "unreadable (" + reason + "); the whole file of " +
                   std::to_string(fileBytes) + " bytes is kept in " + keptAt +
                   " and the box opens empty.";
        case Action::Salvaged:
            // An empty reason means that no unreadable frame was met, as when Store::salvage runs
            // on a file with nothing worse than damaged ranges.
            out += (reason.empty() ? std::string("salvaged")
                                   : "unreadable (" + reason + "); salvaged");
            out += " every readable frame";
            if (!damaged.empty()) out += ", skipping " + rangesText(damaged);
            break;
    }
    if (!keptAt.empty()) out += "; kept in " + keptAt;
    out +=
        "; " + std::to_string(entriesKept) + (entriesKept == 1 ? " entry" : " entries") + " kept";
    // Where the damage could not be told apart (a cut tail of a large box, past the frames looked
    // into), a count of lost entries would only mislead.
    if (entriesLost && complete()) out += ", " + std::to_string(entriesLost) + " lost";
    if (entriesStale) out += ", " + std::to_string(entriesStale) + " possibly out of date";
    // A cut tail has already given its byte count in the opening words.
    if (unknownBytes && action != Action::CutTail && action != Action::SetAside)
        out += ", " + std::to_string(unknownBytes) + " damaged bytes of unknown content";
    return out + ".";
}

void printRecoveryNote(const RecoveryNote& note) {
    const std::string text = note.line();
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Both the pointer and the function behind it are tested, so a box without a reporter recovers
// silently. Boxes made by Store::makeImpl point at the store's own reporter.
void Box::Impl::report(const RecoveryNote& note) const {
    if (reporter && *reporter) (*reporter)(note);
}

// `bytes` may point into the current image, as it does when recoverDamage calls this, so the
// frames are copied out before the image is replaced. The index is emptied because indexFrames
// only appends.
void Box::Impl::rewriteWith(const std::uint8_t* bytes, const detail::FrameRefs& live) {
    detail::Bytes next = framesInFileOrder(bytes, live);
    const detail::FrameRefs moved = renumbered(live);
    replaceImageWith(std::move(next));
    index.clear();
    indexFrames(moved);
}

// Called by readDataFile with at least one damaged range and an index already cleared. Damage that
// is one range reaching the end of the file is cut off in place; any other damage leaves gaps
// between frames, so the live frames are written anew.
void Box::Impl::recoverDamage(detail::Replay& replay, std::uint64_t size) {
    RecoveryNote note;
    note.box = name;
    note.dataPath = dataPath;
    note.fileBytes = size;
    fillCounts(note, replay);

    // Keep the bytes that are about to go, before anything changes.
    detail::Bytes removed;
    // The ranges are joined without separators; their original offsets survive only in
    // note.damaged.
    for (const DamagedRange& r : replay.damaged) {
        note.removedBytes += r.length;
        removed.append(image.at(r.offset), static_cast<std::size_t>(r.length));
    }
    try {
        // The kind "damaged" gives the file the name prefix that Store::salvage searches for, so
        // frames among these bytes can still be found later.
        note.keptAt = keepBeside(dataPath, "damaged", removed);
    } catch (const BoxError& e) {
        throw BoxError("Box " + name + " is damaged (" + rangesText(replay.damaged) +
                       "), and the damaged bytes cannot be kept before they are cut: " + e.what() +
                       ". The data file is left as it was.");
    }
    removed.release();

    const DamagedRange& last = replay.damaged.back();
    // With a size of 1000, a single range at offset 900 of length 100 is a tail and the file is
    // cut to 900 bytes. A single range at 400 of length 50 ends at 450, so it takes the rewrite.
    const bool onlyTail = replay.damaged.size() == 1 && last.offset + last.length == size;
    if (onlyTail) {
        // Everything before the damage stays where it is: the file is cut there.
        const std::uint64_t keep = last.offset;
        image.unmapFile();  // a file is not cut shorter under its mapping
        data.truncate(keep);
        image = detail::Image::ofFile(data, keep);
        // readDataFile returns right after this method, so the state it sets for an undamaged file
        // is set here instead. The kept frames have not moved, which leaves the offsets in
        // replay.live valid.
        diskSize = image.size();
        indexFrames(replay.live);
        deleted = replay.deleted;
        autoCompactBlockedUntil = 0;
        replacePending = false;
        note.action = options.onDamage == OnDamage::Cut ? RecoveryNote::Action::CutTail
                                                        : RecoveryNote::Action::SkippedDamage;
    } else {
        rewriteWith(image.at(0), replay.live);
        note.action = RecoveryNote::Action::SkippedDamage;
    }
    note.entriesKept = index.size();
    report(note);
}

// Installs `next` as the data file and returns the path the old file was moved to, or an empty
// string when there was none. Until the old file is moved, an interrupted run leaves the data file
// complete, and settleCompactionFile then drops the half-finished new one.
std::string Box::Impl::setAsideAndInstall(const detail::Bytes& next, const char* kind) {
    try {
        {
            detail::File fresh =
                detail::File::open(compactPath, detail::File::Mode::ReadWriteEmpty);
            if (!next.empty()) fresh.writeAt(0, next.data(), next.size());
            fresh.sync();
        }
        std::string keptAt;
        if (detail::fileExists(dataPath)) {
            // The reservation is an empty file that claims the name; the rename below replaces it.
            // If that rename fails, only this placeholder is removed.
            detail::File reserved = reserveBeside(dataPath, kind, keptAt);
            reserved.close();
            data.close();  // Windows cannot rename an open file
            try {
                detail::renameReplacing(dataPath, keptAt);
            } catch (...) {
                detail::removeFileQuietly(keptAt);
                throw;
            }
        }
        data.close();
        detail::renameReplacing(compactPath, dataPath);
        detail::syncDirectory(dir);
        data = detail::File::open(dataPath, detail::File::Mode::ReadWrite);
        return keptAt;
    } catch (const BoxError&) {
        detail::removeFileQuietly(compactPath);
        // When the data file is still in its place, the box gets its handle back. A failure to
        // reopen is swallowed so that the caller sees the original error.
        if (!data.isOpen() && detail::fileExists(dataPath)) {
            try {
                data = detail::File::open(dataPath, detail::File::Mode::ReadWrite);
            } catch (...) {
            }
        }
        throw;
    }
}

// Reached when the first replay threw and the options do not ask to fail. The file is replayed
// again, now stepping over what cannot be read, even if the box is only set aside: the reporter
// then still receives the counts in the note.
void Box::Impl::recoverUnreadable(const BoxUnreadable& error, std::uint64_t size) {
    RecoveryNote note;
    note.box = name;
    note.dataPath = dataPath;
    note.fileBytes = size;
    note.removedBytes = size;
    note.reason = error.what();
    detail::ReadOptions salvage;
    salvage.resync = true;
    salvage.skipUnreadable = true;
    detail::Replay replay =
        detail::replayFrames(image.at(0), static_cast<std::size_t>(size), salvage);
    fillCounts(note, replay);

    const bool salvaging = options.onUnreadable == OnUnreadable::Salvage;
    // The new content is written first (as a compaction file, which the next open restores if
    // the process ends before it is in place), then the old file is set aside under its new
    // name, then the new one takes the data file's name.
    detail::Bytes next;
    detail::FrameRefs moved;
    if (salvaging) {
        next = framesInFileOrder(image.at(0), replay.live);
        moved = renumbered(replay.live);
    }
    // Everything needed from the old content must have been copied by now, because the replay's
    // offsets refer to this mapping. It has to go before the file is renamed, which Windows can
    // refuse for a mapped file.
    image.unmapFile();
    try {
        // A file set aside as "damaged" is picked up by a later Store::salvage; one named
        // "salvaged" is not, as its readable frames are already in the box.
        note.keptAt = setAsideAndInstall(next, salvaging ? "salvaged" : "damaged");
    } catch (const BoxError& e) {
        throw BoxError("Box " + name + " cannot be read (" + error.what() +
                       ") and cannot be set aside: " + e.what());
    }
    index.clear();
    image = detail::Image(std::move(next));
    diskSize = image.size();
    if (salvaging) indexFrames(moved);
    // The new file holds live frames alone, or nothing at all.
    deleted = 0;
    autoCompactBlockedUntil = 0;
    replacePending = false;
    note.action = salvaging ? RecoveryNote::Action::Salvaged : RecoveryNote::Action::SetAside;
    note.entriesKept = index.size();
    report(note);
}

// Works on a temporary Impl that is never added to boxes_, so the box stays closed afterwards. The
// box's lock is held from before the first file is touched until the new content is in place.
RecoveryNote Store::salvage(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    auto found = boxes_.find(lower);
    if (found != boxes_.end() && found->second->d_->isOpen) {
        throw BoxError("Box " + lower + " is open; close it before it is salvaged.");
    }
    std::unique_ptr<Box::Impl> impl = makeImpl(lower, OpenOptions{});
    Box::Impl& box = *impl;
    if (box.name.empty() || box.name.find_first_of("/\\:") != std::string::npos) {
        throw BoxError("Box name \"" + box.name + "\" cannot be used as a file name.");
    }
    box.takeLock();
    RecoveryNote note;
    try {
        // This must come before the reading: a leftover compaction file may be the only copy of
        // the content, and setAsideAndInstall would overwrite it.
        box.settleCompactionFile();
        // The data file, then every file set aside for this box, oldest first (their names end
        // in the time they were made).
        const std::string prefix = fileNameOf(box.dataPath) + ".damaged-";
        std::vector<std::string> kept;
        for (const std::string& file : detail::fileNamesIn(dir_)) {
            if (file.starts_with(prefix)) kept.push_back(dir_ + detail::kPathSeparator + file);
        }
        std::sort(kept.begin(), kept.end());
        detail::Bytes all;
        auto readWhole = [&](const std::string& path) {
            detail::File f = detail::File::open(path, detail::File::Mode::ReadOnly);
            const std::uint64_t n = f.size();
            // The old size is kept as the write position, and data() is asked for only after the
            // resize, which may move the buffer.
            const std::size_t at = all.size();
            all.resizeUninitialised(at + static_cast<std::size_t>(n));
            if (n) f.readAt(0, all.data() + at, static_cast<std::size_t>(n));
        };
        if (detail::fileExists(box.dataPath)) readWhole(box.dataPath);
        for (const std::string& path : kept) readWhole(path);

        detail::ReadOptions read;
        read.resync = true;
        read.skipUnreadable = true;
        const detail::Replay replay = detail::replayFrames(all.data(), all.size(), read);
        note.action = RecoveryNote::Action::Salvaged;
        note.box = box.name;
        note.dataPath = box.dataPath;
        note.fileBytes = all.size();
        fillCounts(note, replay);
        for (const DamagedRange& r : replay.damaged) note.removedBytes += r.length;
        note.entriesKept = replay.live.size();

        note.reason = replay.firstUnreadable;
        const detail::Bytes next = framesInFileOrder(all.data(), replay.live);
        note.keptAt = box.setAsideAndInstall(next, "salvaged");
        box.data.close();
        // The set-aside files are renamed only once their frames are installed. If anything fails
        // earlier they keep their names, and another salvage reads them again.
        for (const std::string& path : kept) {
            // The last match is taken, so the same text in a directory or box name does no harm.
            // The 9 is the length of ".damaged-", which leaves the time stamp and any number after
            // it.
            const std::size_t at = path.rfind(".damaged-");
            std::string target = path.substr(0, at) + ".salvaged-" + path.substr(at + 9);
            while (detail::fileExists(target)) target += "-2";
            detail::renameReplacing(path, target);
        }
        detail::syncDirectory(dir_);
    } catch (...) {
        box.release();
        throw;
    }
    box.release();
    box.report(note);
    return note;
}

}  // namespace boxstore
