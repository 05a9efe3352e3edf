#pragma once
// A record that a screen or a document cannot read is skipped (or shown as "Unknown") rather than
// stopping the application. The first time a given record is skipped, one line naming the box and
// the key goes to standard output; the same box and key are not reported again during the run, so
// a screen that redraws many times does not flood the console.

#include <boxstore/key.h>

#include <string_view>

// Prints "Skipped unreadable record in <box> under key <key>" once per box and key. The box is
// named as the application spells it ("programBox") when it is one of kBoxNames; `boxName` may be
// given in any letter case (Box::name() is lower-cased).
// Returns true when this call printed the line.
bool noteSkippedRecord(std::string_view boxName, const boxstore::Key& key);
