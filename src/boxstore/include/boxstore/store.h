#pragma once
// The box store: one directory holding, per box, a data file (name.cella), a lock file
// (name.lock) and, during compaction, a compaction file (name.cellac). Box names are lower-cased
// to form the file names.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "boxstore/box.h"
#include "boxstore/recovery.h"

namespace boxstore {

class Store {
public:
    // The directory is created (with its parents) at the first open. Recoveries are told to
    // `reporter` (see recovery.h); without one they are printed on standard output.
    explicit Store(std::string directory, RecoveryReporter reporter = {});
    ~Store();

    // Opens a box, or returns it when it is already open (a box closed earlier is opened again
    // under the same handle, with these options). Names are ASCII-lower-cased; names containing
    // a path separator are refused. Takes the box's lock without waiting (held by another
    // process: BoxLockHeld), restores or removes a compaction file, reads the data file and deals
    // with damage and unreadable frames as `options` say, keeping what it removes (recovery.h).
    // No file is opened through a link: a link where one of the box's files should be makes
    // the open fail, naming it, and nothing is changed. Throws BoxError when it cannot open the
    // box (BoxUnreadable for an unreadable frame under OnUnreadable::Fail).
    Box& open(std::string_view name, OpenOptions options = {});

    // Writes the box's data file again from every readable frame of the data file and then of
    // each file set aside for it (NAME.cella.damaged-*, oldest first, as if their bytes still
    // followed the data file), skipping damage and unreadable frames. Each set-aside file read
    // is renamed NAME.cella.salvaged-* afterwards, so that a second salvage does not lay it over
    // later changes again. The box must not be open in this store; its lock is taken and let go
    // of. Works on a box that open() refuses as unreadable. Returns what came back
    // (Action::Salvaged; `damaged` offsets count through the files one after the other) and
    // tells the reporter too. Throws BoxError when it cannot.
    RecoveryNote salvage(std::string_view name);

    const std::string& directory() const { return dir_; }
    std::string dataFilePath(std::string_view name) const;

private:
    std::unique_ptr<Box::Impl> makeImpl(const std::string& lower, OpenOptions options) const;

    std::string dir_;
    RecoveryReporter reporter_;
    std::map<std::string, std::unique_ptr<Box>> boxes_;
};

}  // namespace boxstore
