#include "program_index.h"

#include "functions/scoring/standings.h"
#include "models/records.h"

namespace scoring_detail {

std::int8_t sectionSlot(std::string_view section) {
    for (std::size_t i = 0; i < kSectionKeys.size(); ++i)
        if (section == kSectionKeys[i]) return static_cast<std::int8_t>(i);
    return section == "zz" ? kSectionZz : kSectionOther;
}

TextMap<ProgramInfo> indexPrograms(const boxstore::Box& programs) {
    TextMap<ProgramInfo> index;
    index.reserve(programs.count());
    programs.forEach([&](const boxstore::Key& key, const boxstore::Value& record) {
        // A participation names its program by a text; integer keys are never named.
        if (key.isInt()) return;
        try {
            const ProgramObj program(record);
            ProgramInfo info;
            info.section = program.section.toStdString();
            info.slot = sectionSlot(info.section);
            info.announced = program.resultAnnounced == QLatin1String("1");
            info.individual = program.type == QLatin1String("s");
            info.type = program.type;
            index.insert_or_assign(key.asText(), std::move(info));
        } catch (const RecordError&) {
            noteSkippedRecord(programs.name(), key);
        }
    });
    return index;
}

}  // namespace scoring_detail
