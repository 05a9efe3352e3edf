#include "models/skipped_records.h"

#include <cstdio>
#include <set>
#include <string>
#include <utility>

bool noteSkippedRecord(std::string_view boxName, const boxstore::Key& key) {
    static std::set<std::pair<std::string, boxstore::Key>> reported;
    if (!reported.emplace(std::string(boxName), key).second) return false;
    const std::string keyText =
        key.isInt() ? std::to_string(key.asInt()) : "\"" + key.asText() + "\"";
    std::printf("Skipped unreadable record in %.*s under key %s\n", int(boxName.size()),
                boxName.data(), keyText.c_str());
    std::fflush(stdout);
    return true;
}
