#include "program_index.h"

#include "functions/scoring/standings.h"
#include "participation_fields.h"

namespace scoring_detail {

std::int8_t sectionSlot(std::string_view section) {
    for (std::size_t i = 0; i < kSectionKeys.size(); ++i)
        if (section == kSectionKeys[i]) return static_cast<std::int8_t>(i);
    return section == "zz" ? kSectionZz : kSectionOther;
}

namespace {

// The fields a program record converts by (ProgramObj): "id" must be a text, every other one a
// text or null when present. Only the first three are kept.
constexpr std::string_view kProgramFields[] = {
    "section", "type",        "resultAnnounced", "id",    "name",
    "addedOn", "isCompleted", "resultDeclared",  "rules", "topics",
};
constexpr std::size_t kIdField = 3;

}  // namespace

std::span<const std::string_view> programFieldNames() { return kProgramFields; }

std::optional<ProgramInfo> programInfo(const boxstore::Box& programs, const boxstore::Key& key,
                                       const boxstore::TextFields& f) {
    using State = boxstore::TextField::State;
    if (key.isInt()) return std::nullopt;
    bool converts = f.isMap && f[kIdField].state == State::Text;
    for (const boxstore::TextField& field : f.fields)
        converts = converts && field.state != State::Other;
    if (!converts) {
        noteSkippedRecord(programs.name(), key);
        return std::nullopt;
    }
    ProgramInfo info;
    info.section = std::string(f[0].text);
    info.slot = sectionSlot(info.section);
    info.announced = f[2].state == State::Text && f[2].text == "1";
    info.individual = f[1].text == "s";
    info.type = toQString(f[1].text);
    return info;
}

TextMap<ProgramInfo> indexPrograms(const boxstore::Box& programs) {
    TextMap<ProgramInfo> index;
    index.reserve(programs.count());
    // Read in place, as the participations are: decoding each program into a ProgramObj cost
    // more than the rest of a computation.
    programs.forEachTextFields(kProgramFields,
                               [&](const boxstore::Key& key, const boxstore::TextFields& f) {
                                   if (auto info = programInfo(programs, key, f))
                                       index.insert_or_assign(key.asText(), std::move(*info));
                               });
    return index;
}

}  // namespace scoring_detail
