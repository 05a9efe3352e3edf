#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace boxstore {

// Every failure of the box store: a file that cannot be read or written, a lock held by another
// process, an unreadable frame, a key the file format cannot hold, a value of the wrong kind.
class BoxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The box's lock is held by another process: the box is open there. Callers that can tell the
// user "already running" catch this one; everyone else meets it as a BoxError.
class BoxLockHeld : public BoxError {
public:
    using BoxError::BoxError;
};

// A frame whose checksum holds cannot be read: an unknown key type or value tag, malformed UTF-8
// in a key, a payload that runs past its frame. The text is the reader's ("Cannot read, unknown
// typeId: 13. Did you forget to register an adapter?"); offset() is where the frame starts.
class BoxUnreadable : public BoxError {
public:
    BoxUnreadable(const std::string& what, std::uint64_t offset)
        : BoxError(what), offset_(offset) {}
    std::uint64_t offset() const { return offset_; }

private:
    std::uint64_t offset_;
};

}  // namespace boxstore
