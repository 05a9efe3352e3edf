#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "box_impl.h"
#include "boxstore/error.h"
#include "codec.h"
#include "entry_batch_impl.h"
#include "frame_reader.h"

namespace boxstore {

namespace {

// Marks the box busy for the length of a write, so that listeners cannot start another.
class BusyGuard {
public:
    explicit BusyGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyGuard() { flag_ = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& flag_;
};

constexpr std::uint64_t kCompactMinDeleted = 60;
constexpr double kCompactRatio = 0.15;
// The start of the error text of a compaction that cannot copy the live frames.
constexpr std::string_view kCompactFailure = "Could not compact box: ";

}  // namespace

// ---- Impl ---------------------------------------------------------------------------------

Value Box::Impl::valueOf(const Key& key, const Entry& e) const {
    const std::size_t start = 4 + detail::encodedKeySize(key);
    return detail::decodeValue(image.at(e.offset) + start, e.length - start - 4);
}

std::exception_ptr Box::Impl::notify(const std::vector<BoxEvent>& events) {
    if (listeners.empty() || events.empty()) return nullptr;
    // A listener may add or remove listeners; call the ones registered when the change happened.
    std::vector<std::shared_ptr<Listener>> current;
    current.reserve(listeners.size());
    for (const auto& slot : listeners) current.push_back(slot.fn);
    std::exception_ptr first;
    for (const auto& fn : current) {
        try {
            (*fn)(std::span<const BoxEvent>(events));
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    return first;
}

void Box::Impl::ensureWritable() {
    if (!isOpen) throw BoxError("Box " + name + " is closed.");
    if (busy) {
        throw BoxError("Box " + name + " cannot be changed from within one of its listeners.");
    }
    // The data file could not be opened again after it was replaced: try once more, and let the
    // reason reach the caller when it still cannot be.
    if (!data.isOpen()) data = detail::File::open(dataPath, detail::File::Mode::ReadWrite);
}

void Box::Impl::takeBackClear(std::vector<BoxEvent>& events) {
    try {
        if (!data.isOpen()) data = detail::File::open(dataPath, detail::File::Mode::ReadWrite);
        readDataFile();
    } catch (const std::exception&) {
        // Unreadable now: the box stays empty and the clear pending, so that memory and the
        // file-to-be still agree; the next write replaces the file as before.
        index.clear();
        image.release();
        deleted = 0;
        replacePending = true;
        return;
    }
    if (!listeners.empty()) {
        index.forEach([&](const Key& k, const Entry&) { events.push_back(BoxEvent{k, false}); });
    }
}

void Box::Impl::compactOrTakeBackClear() {
    const bool replacing = replacePending;
    try {
        compactNow();
    } catch (...) {
        if (!replacing || !isOpen) throw;
        std::vector<BoxEvent> events;
        takeBackClear(events);
        notify(events);  // the write's error is what the caller must see
        throw;
    }
}

void Box::Impl::replaceFileWith(const detail::Bytes& bytes) {
    detail::File next = detail::File::open(compactPath, detail::File::Mode::ReadWriteEmpty);
    try {
        next.writeAt(0, bytes.data(), bytes.size());
        next.sync();  // the new content must be on disk before its name replaces the old file
        next.close();
        installDataFile(compactPath, bytes.size());
    } catch (...) {
        next.close();
        detail::removeFileQuietly(compactPath);
        throw;
    }
}

void Box::Impl::installDataFile(const std::string& from, std::uint64_t size) {
    data.close();  // Windows cannot rename over an open file
    try {
        detail::renameReplacing(from, dataPath);
    } catch (...) {
        try {
            data = detail::File::open(dataPath, detail::File::Mode::ReadWrite);
        } catch (...) {
        }
        throw;
    }
    // The new file is in place: from here on nothing may fail the caller's operation, whose
    // change is already on disk. A failed directory flush only weakens durability; a data file
    // that cannot be opened again now is opened by the next write, which fails if it still
    // cannot be.
    try {
        detail::syncDirectory(dir);
    } catch (...) {
    }
    try {
        data = detail::File::open(dataPath, detail::File::Mode::ReadWrite);
    } catch (...) {
    }
    diskSize = size;
}

namespace {
constexpr std::string_view kRefillExtension = ".cellan";
}  // namespace

bool Box::Impl::isRefillFileName(std::string_view fileName) const {
    // name + "." + decimal number + ".cellan": another box's names never match (a box named
    // "name.7" has files "name.7.N.cellan", whose middle part is not a number).
    if (!fileName.starts_with(name) || fileName.size() <= name.size() + 1 ||
        fileName[name.size()] != '.' || !fileName.ends_with(kRefillExtension)) {
        return false;
    }
    const std::string_view number = fileName.substr(
        name.size() + 1, fileName.size() - name.size() - 1 - kRefillExtension.size());
    return !number.empty() &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void Box::Impl::removeLeftoverRefills() {
    for (const std::string& file : detail::fileNamesIn(dir)) {
        if (isRefillFileName(file)) detail::removeFileQuietly(dir + detail::kPathSeparator + file);
    }
}

bool Box::Impl::takeFileBack(detail::Image& img) {
    try {
        if (!data.isOpen()) data = detail::File::open(dataPath, detail::File::Mode::ReadWrite);
        img.remapFile(data);
        return true;
    } catch (...) {
        release();
        return false;
    }
}

bool Box::Impl::truncateDataFile(std::uint64_t size) {
    image.unmapFile();  // Windows cannot truncate a mapped file
    try {
        data.truncate(size);
    } catch (...) {
        // Let be, as ever: the next append writes over what reached the file from the old end.
    }
    return takeFileBack(image);
}

bool Box::Impl::installWrittenAhead(const std::string& path, std::uint64_t size) {
    const std::string prefix = dir + detail::kPathSeparator;
    if (!path.starts_with(prefix) ||
        !isRefillFileName(std::string_view(path).substr(prefix.size()))) {
        detail::removeFileQuietly(path);
        return false;
    }
    try {
        installDataFile(path, size);
    } catch (...) {
        detail::removeFileQuietly(path);
        return false;
    }
    return true;
}

void Box::Impl::compactNow() {
    std::vector<Entry*> frames;
    frames.reserve(index.size());
    std::uint64_t total = 0;
    index.forEachEntry([&](Entry& e) {
        frames.push_back(&e);
        total += e.length;
    });
    std::sort(frames.begin(), frames.end(),
              [](const Entry* a, const Entry* b) { return a->offset < b->offset; });
    if (!replacePending) {
        // The frames are copied from the image, which is what was written; a data file that
        // has become shorter than that has lost frames (and its mapped bytes must not be read).
        const std::uint64_t onDisk = data.size();
        for (const Entry* e : frames) {
            if (e->offset + e->length > onDisk) {
                throw BoxError(std::string(kCompactFailure) + "Unexpected EOF.");
            }
        }
    }
    detail::Bytes next;
    next.reserve(static_cast<std::size_t>(total));
    for (const Entry* e : frames) next.append(image.at(e->offset), e->length);
    replaceImageWith(std::move(next));
    std::uint64_t offset = 0;
    for (Entry* e : frames) {
        e->offset = offset;
        offset += e->length;
    }
}

void Box::Impl::replaceImageWith(detail::Bytes next) {
    image.unmapFile();  // the data file is about to be replaced
    try {
        replaceFileWith(next);
    } catch (...) {
        takeFileBack(image);
        throw;
    }
    image = detail::Image(std::move(next));
    deleted = 0;
    autoCompactBlockedUntil = 0;
    replacePending = false;
}

void Box::Impl::maybeCompact() {
    if (deleted <= kCompactMinDeleted) return;
    const std::size_t live = index.size();
    if (live != 0 && static_cast<double>(deleted) / static_cast<double>(live) <= kCompactRatio) {
        return;
    }
    if (deleted < autoCompactBlockedUntil) return;
    try {
        compactNow();
    } catch (const std::exception& e) {
        // The write that triggered this has succeeded; the dead frames stay until the next try.
        autoCompactBlockedUntil = deleted + kCompactMinDeleted + 1;
        std::string reason = e.what();
        if (reason.starts_with(kCompactFailure)) reason.erase(0, kCompactFailure.size());
        std::printf("Could not compact box %s: %s\n", name.c_str(), reason.c_str());
        std::fflush(stdout);
    }
}

void Box::Impl::release() {
    data.close();
    if (lock.isOpen()) {
        // Deleted while still locked, so nobody can take the lock on a file about to vanish.
        detail::removeFileQuietly(lockPath);
        lock.close();
    }
    index.clear();
    image.release();
    diskSize = 0;
    deleted = 0;
    replacePending = false;
    isOpen = false;
}

// ---- Box ----------------------------------------------------------------------------------

Box::Box(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}

Box::~Box() {
    // Like close(), except that a pending clearDeferred() is not written: ending the process
    // between a deferred clear and the refill leaves the old content, as a crash would.
    if (d_ && d_->isOpen) d_->release();
}

const std::string& Box::name() const { return d_->name; }

std::optional<Value> Box::get(const Key& key) const {
    const Entry* e = d_->index.find(key);
    if (!e) return std::nullopt;
    return d_->valueOf(key, *e);
}

Value Box::get(const Key& key, const Value& fallback) const {
    const Entry* e = d_->index.find(key);
    if (!e) return fallback;
    return d_->valueOf(key, *e);
}

bool Box::contains(const Key& key) const { return d_->index.find(key) != nullptr; }

std::size_t Box::count() const { return d_->index.size(); }

std::vector<Key> Box::keys() const {
    std::vector<Key> out;
    out.reserve(d_->index.size());
    d_->index.forEach([&](const Key& k, const Entry&) { out.push_back(k); });
    return out;
}

std::vector<Value> Box::values() const {
    std::vector<Value> out;
    out.reserve(d_->index.size());
    d_->index.forEach([&](const Key& k, const Entry& e) { out.push_back(d_->valueOf(k, e)); });
    return out;
}

void Box::forEach(const std::function<void(const Key&, const Value&)>& visit) const {
    d_->index.forEach([&](const Key& k, const Entry& e) { visit(k, d_->valueOf(k, e)); });
}

void Box::forEachTextFields(std::span<const std::string_view> names,
                            const std::function<void(const Key&, const TextFields&)>& visit) const {
    const detail::FieldNames prepared(names);
    std::vector<TextField> fields(names.size());
    const detail::Image& image = d_->image;
    d_->index.forEach([&](const Key& k, const Entry& e) {
        const std::size_t start = 4 + detail::encodedKeySize(k);
        const bool isMap = detail::readTextFields(image.at(e.offset) + start, e.length - start - 4,
                                                  prepared, fields);
        visit(k, TextFields{isMap, fields});
    });
}

bool Box::readTextFields(const Key& key, std::span<const std::string_view> names,
                         const std::function<void(const TextFields&)>& visit) const {
    const Entry* e = d_->index.find(key);
    if (!e) return false;
    const detail::FieldNames prepared(names);
    std::vector<TextField> fields(names.size());
    const std::size_t start = 4 + detail::encodedKeySize(key);
    const bool isMap = detail::readTextFields(d_->image.at(e->offset) + start,
                                              e->length - start - 4, prepared, fields);
    visit(TextFields{isMap, fields});
    return true;
}

void Box::put(const Key& key, Value value) {
    const Impl::Item item{&key, &value};
    d_->write(std::span<const Impl::Item>(&item, 1));
}

void Box::putAll(std::vector<std::pair<Key, Value>> entries) {
    std::vector<Impl::Item> items;
    items.reserve(entries.size());
    for (const auto& [k, v] : entries) items.push_back(Impl::Item{&k, &v});
    d_->write(items);
}

void Box::putBatch(EntryBatch&& batch) {
    EntryBatch taken = std::move(batch);
    if (!taken.d_) {
        d_->writeFrames(detail::Image(), 0);
        return;
    }
    d_->writeFrames(std::move(taken.d_->frames), taken.d_->count);
}

void Box::replaceWithBatch(EntryBatch&& batch) {
    EntryBatch taken = std::move(batch);
    if (!taken.d_) {
        d_->replaceWith(detail::Image(), 0);
        return;
    }
    // The file written ahead is the replace's to rename or delete from here on.
    std::string ahead = std::exchange(taken.d_->aheadPath, std::string());
    d_->replaceWith(std::move(taken.d_->frames), taken.d_->count, std::move(taken.d_->index),
                    taken.d_->replaced, std::move(ahead));
}

void Box::remove(const Key& key) {
    d_->ensureWritable();
    detail::checkKey(key);
    if (!d_->index.find(key)) {
        // Nothing to delete. A deferred clear still counts this as the write that commits it.
        if (d_->replacePending) compact();
        return;
    }
    const Impl::Item item{&key, nullptr};
    d_->write(std::span<const Impl::Item>(&item, 1));
}

void Box::clear() {
    d_->ensureWritable();
    BusyGuard busy(d_->busy);
    d_->image.unmapFile();  // the data file is about to be truncated
    try {
        d_->data.truncate(0);
    } catch (...) {
        d_->takeFileBack(d_->image);
        throw;
    }
    detail::removeFileQuietly(d_->compactPath);
    d_->diskSize = 0;
    std::vector<BoxEvent> events;
    if (!d_->listeners.empty()) {
        events.reserve(d_->index.size());
        d_->index.forEach([&](const Key& k, const Entry&) { events.push_back(BoxEvent{k, true}); });
    }
    d_->index.clear();
    d_->image.release();
    d_->deleted = 0;
    d_->autoCompactBlockedUntil = 0;
    d_->replacePending = false;
    std::exception_ptr err = d_->notify(events);
    if (err) std::rethrow_exception(err);
}

void Box::clearDeferred() {
    d_->ensureWritable();
    BusyGuard busy(d_->busy);
    std::vector<BoxEvent> events;
    if (!d_->listeners.empty()) {
        events.reserve(d_->index.size());
        d_->index.forEach([&](const Key& k, const Entry&) { events.push_back(BoxEvent{k, true}); });
    }
    d_->index.clear();
    d_->image.release();  // now the image of the file-to-be: empty
    d_->deleted = 0;
    d_->autoCompactBlockedUntil = 0;
    d_->replacePending = true;
    std::exception_ptr err = d_->notify(events);
    if (err) std::rethrow_exception(err);
}

void Box::compact() {
    d_->ensureWritable();
    BusyGuard busy(d_->busy);
    d_->compactOrTakeBackClear();
}

void Box::close() {
    if (!d_->isOpen) return;
    if (d_->busy) throw BoxError("Box " + d_->name + " cannot be closed from within a listener.");
    std::exception_ptr err;
    if (d_->replacePending && d_->data.isOpen()) {
        try {
            d_->compactNow();
        } catch (...) {
            err = std::current_exception();
        }
    }
    d_->release();
    if (err) std::rethrow_exception(err);
}

std::size_t Box::deletedCount() const { return static_cast<std::size_t>(d_->deleted); }

std::uint64_t Box::fileSize() const { return d_->diskSize; }

std::string Box::refillPath() const {
    // Unique within the process; a file left by an earlier process is gone once the box is open.
    static std::atomic<std::uint64_t> next{1};
    return d_->dir + detail::kPathSeparator + d_->name + '.' + std::to_string(next++) +
           std::string(kRefillExtension);
}

Box::ListenerId Box::listen(Listener listener) {
    const ListenerId id = d_->nextListenerId++;
    d_->listeners.push_back(
        Impl::ListenerSlot{id, std::make_shared<Listener>(std::move(listener))});
    return id;
}

void Box::unlisten(ListenerId id) {
    auto& ls = d_->listeners;
    for (auto it = ls.begin(); it != ls.end(); ++it) {
        if (it->id == id) {
            ls.erase(it);
            return;
        }
    }
}

// ---- the write path -----------------------------------------------------------------------

Key Box::Impl::keyAt(std::uint64_t offset) const {
    const std::uint8_t* p = image.at(offset) + 4;
    if (p[0] == detail::kIntKey) return Key(detail::readU32(p + 1));
    return Key(std::string(reinterpret_cast<const char*>(p + 2), p[1]));
}

void Box::Impl::write(std::span<const Item> items) {
    ensureWritable();
    for (const Item& item : items) detail::checkKey(*item.key);
    // Encode every frame behind the current end of the image; nothing has changed yet if a value
    // cannot be encoded.
    const std::uint64_t base = image.size();
    detail::Bytes& memory = image.memory();
    const std::size_t memoryBase = memory.size();
    try {
        for (const Item& item : items) detail::appendFrame(memory, *item.key, item.value);
    } catch (...) {
        memory.truncate(memoryBase);
        throw;
    }
    commit(base, items.size());
}

void Box::Impl::writeFrames(detail::Image&& frames, std::size_t count) {
    ensureWritable();
    const std::uint64_t base = image.size();
    if (base == 0) {
        image = std::move(frames);  // no second copy of a whole refill
    } else {
        image.memory().append(frames.memory().data(), frames.memory().size());
        frames.release();
    }
    commit(base, count);
}

void Box::Impl::replaceWith(detail::Image&& frames, std::size_t count,
                            std::unique_ptr<detail::KeyIndex> prepared,
                            std::uint64_t preparedReplaced, std::string aheadPath) {
    try {
        ensureWritable();
    } catch (...) {
        if (!aheadPath.empty()) detail::removeFileQuietly(aheadPath);
        throw;
    }
    std::exception_ptr listenerError;
    {
        BusyGuard guard(busy);
        // The old content is set aside whole, so that a failed write can bring it back.
        detail::Image oldImage = std::move(image);
        detail::KeyIndex oldIndex = std::move(index);
        index.clear();
        const std::uint64_t oldDeleted = deleted;
        const std::uint64_t oldBlocked = autoCompactBlockedUntil;

        image = std::move(frames);
        deleted = 0;
        if (prepared) {
            // Built on the batch's bytes, which are the image now: same frames, same offsets.
            index = std::move(*prepared);
            index.rebind(&image);
            deleted = preparedReplaced;
        } else {
            std::uint64_t offset = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint32_t length = detail::readU32(image.at(offset));
                const Key key = keyAt(offset);
                if (index.put(key, Entry{offset, length})) ++deleted;  // a key named twice
                offset += length;
            }
        }
        const std::vector<BoxEvent> whole{BoxEvent{Key(0u), false, true}};
        listenerError = notify(whole);

        oldImage.unmapFile();  // the data file is about to be replaced
        try {
            if (aheadPath.empty() || !installWrittenAhead(aheadPath, image.size())) {
                replaceFileWith(image.memory());  // a batch's frames: all in memory
            }
            replacePending = false;
        } catch (...) {
            // The data file still holds the old content: the box takes it back, unless even
            // that fails and the box has been released.
            if (takeFileBack(oldImage)) {
                image = std::move(oldImage);
                index = std::move(oldIndex);
                deleted = oldDeleted;
                autoCompactBlockedUntil = oldBlocked;
            }
            busy = false;
            notify(whole);  // the write's error is what the caller must see
            throw;
        }
        autoCompactBlockedUntil = 0;
    }
    maybeCompact();
    if (listenerError) std::rethrow_exception(listenerError);
}

void Box::Impl::commit(std::uint64_t base, std::size_t count) {
    if (count == 0) {
        // Nothing to put. A deferred clear still counts this as the write that commits it.
        if (replacePending) {
            BusyGuard guard(busy);
            compactOrTakeBackClear();
        }
        return;
    }

    std::exception_ptr listenerError;
    {
        BusyGuard guard(busy);

        // Apply in memory, remembering where each frame starts and which entries the frames
        // replaced (most refills replace none), so that the change can be undone.
        const std::uint64_t oldDeleted = deleted;
        std::vector<std::uint64_t> starts;
        starts.reserve(count);
        std::vector<std::pair<std::size_t, Entry>> replaced;
        const bool tell = !listeners.empty();
        std::vector<BoxEvent> events;
        if (tell) events.reserve(count);
        std::uint64_t offset = base;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t length = detail::readU32(image.at(offset));
            Key key = keyAt(offset);
            // A deletion frame holds the key and the checksum only.
            const bool deletion = length == 8 + detail::encodedKeySize(key);
            starts.push_back(offset);
            const std::optional<Entry> old =
                deletion ? index.erase(key) : index.put(key, Entry{offset, length});
            if (old) {
                ++deleted;
                replaced.emplace_back(i, *old);
            }
            if (tell) events.push_back(BoxEvent{std::move(key), deletion});
            offset += length;
        }
        listenerError = notify(events);
        events = {};

        // Write: one append of all frames, or the whole new file after a deferred clear.
        try {
            if (replacePending) {
                // After clearDeferred() the image is all memory: nothing of the old file.
                replaceFileWith(image.memory());
                replacePending = false;
            } else {
                data.writeAt(diskSize, image.at(base), image.size() - base);
                diskSize = image.size();
            }
        } catch (...) {
            // The index first, while the frames are still in the image: long keys are compared
            // through them.
            auto r = replaced.rbegin();
            for (std::size_t i = count; i-- > 0;) {
                const Key key = keyAt(starts[i]);
                if (r != replaced.rend() && r->first == i) {
                    index.put(key, r->second);
                    ++r;
                } else {
                    index.erase(key);
                }
            }
            std::vector<BoxEvent> back;
            if (tell) {
                back.reserve(count);
                for (std::size_t i = 0; i < count; ++i) {
                    Key key = keyAt(starts[i]);
                    const bool gone = index.find(key) == nullptr;
                    back.push_back(BoxEvent{std::move(key), gone});
                }
            }
            image.truncate(base);
            deleted = oldDeleted;
            // Drop whatever part of the frames reached the file.
            if (!replacePending && !truncateDataFile(diskSize)) {
                // The box could not take its file back and has been released: it is empty now.
                busy = false;
                notify(std::vector<BoxEvent>{BoxEvent{Key(0u), false, true}});
                throw;
            }
            // The whole new file could not be written: the clear before it is taken back too,
            // from the data file, which still holds the content from before the clear.
            if (replacePending) takeBackClear(back);
            if (tell) {
                busy = false;
                notify(back);  // the write's error is what the caller must see
            }
            throw;
        }
    }
    maybeCompact();
    if (listenerError) std::rethrow_exception(listenerError);
}

}  // namespace boxstore
