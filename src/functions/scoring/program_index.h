#pragma once
// The program box read once per computation into a lookup by program id: what the standings and
// the champions need of a program, without keeping its record.

#include <boxstore/box.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace scoring_detail {

// A program's section as the standings columns see it.
enum SectionSlot : std::int8_t {
    kSectionZz = -1,  // "zz": never earns team points
    // 0 to 4: the sections of kSectionKeys, in their order
    kSectionOther = 5,  // any other section: counts in "all" only
};

struct ProgramInfo {
    std::int8_t slot = kSectionOther;  // a SectionSlot
    bool announced = false;            // "resultAnnounced" is "1"
    bool individual = false;           // "type" is "s"
    QString type;
    std::string section;  // as stored, for the champions' exact match
};

// Hashing that finds a std::string key from a std::string_view without building a string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// The slot of a section text: 0 to 4 for the five sections, kSectionZz, or kSectionOther.
std::int8_t sectionSlot(std::string_view section);

// The fields a program is read by, in place (Box::forEachTextFields or readTextFields).
std::span<const std::string_view> programFieldNames();
// What the computations need of the program read in place under `key` (with programFieldNames()):
// nothing when the key is an integer (a participation names its program by a text) or the record
// does not convert to ProgramObj, which is then noted once.
std::optional<ProgramInfo> programInfo(const boxstore::Box& programs, const boxstore::Key& key,
                                       const boxstore::TextFields& fields);

// Every program record of the box under its text key (the id a participation's "programid"
// names). Records that do not convert to ProgramObj are left out and noted once.
TextMap<ProgramInfo> indexPrograms(const boxstore::Box& programs);

}  // namespace scoring_detail
