/*
 * Gathers entries as encoded frames, back to back in one memory buffer, and can prepare them for a
 * later write. add() appends; indexKeys() and writeAhead() derive a key index and a flushed file
 * from the frames, and the next add() discards both. The state is created on first need and
 * released by clear(), so methods allow for a null d_.
 */
#include "boxstore/entry_batch.h"

#include "codec.h"
#include "entry_batch_impl.h"
#include "file_io.h"

namespace boxstore {

EntryBatch::EntryBatch() = default;
EntryBatch::~EntryBatch() = default;
EntryBatch::EntryBatch(EntryBatch&& other) noexcept = default;
EntryBatch& EntryBatch::operator=(EntryBatch&& other) noexcept = default;

void EntryBatch::add(const Key& key, const Value& value) {
    detail::checkKey(key);
    if (!d_) d_ = std::make_unique<Impl>();
    d_->index.reset();
    d_->dropAhead();
    detail::Bytes& frames = d_->frames.memory();
    const std::size_t before = frames.size();
    try {
        detail::appendFrame(frames, key, &value);
    } catch (...) {
        // Cuts off a partly appended frame, so the buffer still holds exactly count whole frames.
        frames.truncate(before);
        throw;
    }
    ++d_->count;
}

void EntryBatch::indexKeys() {
    if (!d_ || d_->index) return;
    auto index = std::make_unique<detail::KeyIndex>(&d_->frames);
    std::uint64_t replaced = 0;
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < d_->count; ++i) {
        const std::uint8_t* frame = d_->frames.at(offset);
        const std::uint32_t length = detail::readU32(frame);
        // The leading 4-byte length covers the whole frame, itself included. After the type byte
        // comes a 4-byte number, or one length byte and the characters.
        const std::uint8_t* key = frame + 4;
        const Key k = key[0] == detail::kIntKey
                          ? Key(detail::readU32(key + 1))
                          : Key(std::string(reinterpret_cast<const char*>(key + 2), key[1]));
        if (index->put(k, detail::Entry{offset, length})) ++replaced;
        offset += length;
    }
    d_->index = std::move(index);
    d_->replaced = replaced;
}

void EntryBatch::writeAhead(const std::string& path) {
    if (!d_) d_ = std::make_unique<Impl>();
    d_->dropAhead();
    // Opened outside the try: when the path exists already, this throws and that file is left
    // alone.
    detail::File file = detail::File::open(path, detail::File::Mode::CreateNew);
    try {
        file.writeAt(0, d_->frames.memory().data(), d_->frames.memory().size());
        file.sync();  // on disk before its name can replace the data file
        file.close();
    } catch (...) {
        file.close();
        detail::removeFileQuietly(path);
        throw;
    }
    d_->aheadPath = path;
}

void EntryBatch::reserve(std::size_t bytes) {
    if (!d_) d_ = std::make_unique<Impl>();
    d_->frames.memory().reserve(bytes);
}

std::size_t EntryBatch::size() const { return d_ ? d_->count : 0; }

std::size_t EntryBatch::byteSize() const { return d_ ? d_->frames.memory().size() : 0; }

void EntryBatch::clear() { d_.reset(); }

}  // namespace boxstore
