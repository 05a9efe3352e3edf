#pragma once
// Reading participation records ("programListBox") in the computations' hot loops: the five fields
// are read in place from the box's bytes as UTF-8 texts, without building a value or a Qt text
// per record.
//
// A participation converts like the model classes' records: it must be a map; each of the fields
// read here takes the empty text when it is missing or null and must be a text otherwise (a name
// the map repeats counts once, by its first entry, as the records read it). A record that does
// not convert is skipped by the computations and noted once (noteSkippedRecord). A participation
// is ranked when its "rank" is not the text "0": one without a "rank" (or with null there)
// records no result anywhere, as the result export reads it.

#include <boxstore/box.h>

#include <QString>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "functions/scoring/points.h"
#include "functions/scoring/results.h"
#include "models/skipped_records.h"

namespace scoring_detail {

struct ParticipationFields {
    // Each the empty text when the record has no such field or holds null there.
    std::string_view programid;
    std::string_view studentid;
    std::string_view campusId;
    std::string_view rank;
    std::string_view grade;
    // Whether "rank" and "grade" are texts: a point key is formed only from texts.
    bool rankIsText = false;
    bool gradeIsText = false;

    // The points this participation earns for `consumer` in a program of `programType`.
    std::int64_t points(const PointTable& table, PointConsumer consumer,
                        const QString& programType) const {
        return participationPoints(table, consumer, rankIsText ? std::optional(rank) : std::nullopt,
                                   gradeIsText ? std::optional(grade) : std::nullopt, programType);
    }
};

// The fields read, in the order of ParticipationFields.
inline constexpr std::array<std::string_view, 5> kParticipationFieldNames = {
    "programid", "studentid", "campusId", "rank", "grade"};

// One participation read in place (with kParticipationFieldNames): its fields when it is ranked
// and converts; nothing when it is unranked (its "rank" is the text "0", "No Rank", null or
// missing) or does not convert, which is then noted. An unranked record is left
// out before anything else is looked at, so it is never noted.
inline std::optional<ParticipationFields> rankedFields(const boxstore::Box& participations,
                                                       const boxstore::Key& key,
                                                       const boxstore::TextFields& read) {
    using State = boxstore::TextField::State;
    if (read.isMap && (read[3].state == State::Missing || read[3].state == State::Null ||
                       (read[3].state == State::Text && read[3].text == "0")))
        return std::nullopt;
    bool converts = read.isMap;
    for (const boxstore::TextField& field : read.fields)
        converts = converts && field.state != State::Other;
    if (!converts) {
        noteSkippedRecord(participations.name(), key);
        return std::nullopt;
    }
    return ParticipationFields{read[0].text,
                               read[1].text,
                               read[2].text,
                               read[3].text,
                               read[4].text,
                               read[3].state == State::Text,
                               read[4].state == State::Text};
}

// The ranked participations of a box, in box order: `visit(key, fields)` for each record that
// rankedFields() answers.
template <class Visit>
void forEachRanked(const boxstore::Box& participations, Visit&& visit) {
    participations.forEachTextFields(
        kParticipationFieldNames, [&](const boxstore::Key& key, const boxstore::TextFields& read) {
            if (const auto fields = rankedFields(participations, key, read)) visit(key, *fields);
        });
}

// Orders the ranked participations of one program as rankedByProgram does: whole-number ranks
// ascending, equal ranks and ranks that are not whole numbers (after the others) in their order.
void orderByRank(std::vector<RankedEntry>& entries);

inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace scoring_detail
