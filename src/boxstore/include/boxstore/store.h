#pragma once
// The box store: one directory holding, per box, a data file (name.cella), a lock file
// (name.lock) and, during compaction, a compaction file (name.cellac). Box names are lower-cased
// to form the file names.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "boxstore/box.h"

namespace boxstore {

class Store {
public:
    // The directory is created (with its parents) at the first open.
    explicit Store(std::string directory);
    ~Store();

    // Opens a box, or returns it when it is already open (a box closed earlier is opened again
    // under the same handle). Names are ASCII-lower-cased; names containing a path separator are
    // refused. Takes the box's lock without waiting (held by another process: BoxLockHeld),
    // restores or removes a compaction file, reads the data file and cuts a damaged tail
    // ("Recovering corrupted box." on standard output). Throws BoxError when it cannot.
    Box& open(std::string_view name);

    const std::string& directory() const { return dir_; }
    std::string dataFilePath(std::string_view name) const;

private:
    std::string dir_;
    std::map<std::string, std::unique_ptr<Box>> boxes_;
};

}  // namespace boxstore
