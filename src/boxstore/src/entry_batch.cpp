#include "boxstore/entry_batch.h"

#include "codec.h"
#include "entry_batch_impl.h"

namespace boxstore {

EntryBatch::EntryBatch() = default;
EntryBatch::~EntryBatch() = default;
EntryBatch::EntryBatch(EntryBatch&& other) noexcept = default;
EntryBatch& EntryBatch::operator=(EntryBatch&& other) noexcept = default;

void EntryBatch::add(const Key& key, const Value& value) {
    detail::checkKey(key);
    if (!d_) d_ = std::make_unique<Impl>();
    const std::size_t before = d_->frames.size();
    try {
        detail::appendFrame(d_->frames, key, &value);
    } catch (...) {
        d_->frames.truncate(before);
        throw;
    }
    ++d_->count;
}

void EntryBatch::reserve(std::size_t bytes) {
    if (!d_) d_ = std::make_unique<Impl>();
    d_->frames.reserve(bytes);
}

std::size_t EntryBatch::size() const { return d_ ? d_->count : 0; }

std::size_t EntryBatch::byteSize() const { return d_ ? d_->frames.size() : 0; }

void EntryBatch::clear() { d_.reset(); }

}  // namespace boxstore
