#pragma once
// Reading the text fields of raw record maps for the documents, which fail on a missing field
// where the model classes would take a default.

#include <boxstore/box.h>
#include <boxstore/value.h>

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace print {

// The text under `name` of a record map; nothing when the record is not a map, has no such key
// or holds something other than a text there.
inline std::optional<QString> textField(const boxstore::Value& record, const char* name) {
    if (!record.isMap()) return std::nullopt;
    const boxstore::Value* value = record.find(name);
    if (!value || !value->isText()) return std::nullopt;
    return QString::fromStdString(value->asText());
}

// Visits, in box order, each participation whose "programid" text is a key of `programs` (a set
// or a map keyed by UTF-8 ids, compared with std::less<>), decoded, with the element of
// `programs` it matched. The others are read in place, only their "programid": a document of
// one program does not decode the whole participation box.
template <class Programs, class Visit>
void forEachParticipationOf(const boxstore::Box& participations, Programs&& programs,
                            Visit&& visit) {
    static constexpr std::string_view kProgramId[] = {"programid"};
    std::vector<std::pair<boxstore::Key, decltype(programs.begin())>> matches;
    participations.forEachTextFields(
        kProgramId, [&](const boxstore::Key& key, const boxstore::TextFields& fields) {
            const auto id = fields[0].asText();
            if (!id) return;
            const auto found = programs.find(*id);
            if (found != programs.end()) matches.emplace_back(key, found);
        });
    for (const auto& [key, program] : matches) {
        if (const auto participation = participations.get(key))
            visit(*program, key, *participation);
    }
}

}  // namespace print
