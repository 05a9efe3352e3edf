#pragma once
#include <stdexcept>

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

}  // namespace boxstore
