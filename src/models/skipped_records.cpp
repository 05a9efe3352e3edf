/*
 * Writes one console line for an unreadable record the first time its box and key are reported; a
 * set kept for the life of the process makes repeats return false in silence.
 */
#include "models/skipped_records.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>

#include "models/console.h"
#include "models/db.h"

namespace {

std::string lowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The application's spelling of a box name, whatever its letter case.
std::string displayName(std::string_view boxName) {
    const std::string lower = lowerCase(boxName);
    for (const char* known : kBoxNames)
        if (lowerCase(known) == lower) return known;
    return std::string(boxName);
}

}  // namespace

bool noteSkippedRecord(std::string_view boxName, const boxstore::Key& key) {
    static std::set<std::pair<std::string, boxstore::Key>> reported;
    // Settled before the lookup, so that two letter cases of a known box name count as one.
    const std::string name = displayName(boxName);
    if (!reported.emplace(name, key).second) return false;
    // Quotes keep the text key "7" apart from the number 7.
    const std::string keyText =
        key.isInt() ? std::to_string(key.asInt()) : "\"" + key.asText() + "\"";
    consoleLine(QStringLiteral("Skipped unreadable record in %1 under key %2")
                    .arg(QString::fromStdString(name), QString::fromStdString(keyText)));
    return true;
}
