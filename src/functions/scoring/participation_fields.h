#pragma once
// Reading participation records ("programListBox") in the computations' hot loops: fields are
// looked at in the decoded map as UTF-8 texts, without building Qt texts per record.
//
// A participation converts like the model classes' records: it must be a map; each of the fields
// read here takes the empty text when it is missing or null and must be a text otherwise. A
// record that does not convert is skipped by the computations and noted once
// (noteSkippedRecord). A missing "rank" reads as the empty text, which is not "0": such a
// participation counts as ranked, as the results screen's "Total Entered" counts it.

#include <boxstore/box.h>
#include <boxstore/value.h>

#include <QString>
#include <string>
#include <string_view>

#include "models/skipped_records.h"

namespace scoring_detail {

struct ParticipationFields {
    std::string_view programid;
    std::string_view studentid;
    std::string_view campusId;
    std::string_view rank;
    std::string_view grade;
};

// True when the record is a map whose "rank" is the text "0" ("No Rank"): such a participation
// is left out before anything else is read from it.
inline bool isUnranked(const boxstore::Value& record) {
    if (!record.isMap()) return false;
    const boxstore::Value* rank = record.find("rank");
    return rank && rank->isText() && rank->asText() == "0";
}

// Reads the five fields in one walk over the map; false when the record does not convert.
// The views point into `record`, which must outlive them.
inline bool readFields(const boxstore::Value& record, ParticipationFields& out) {
    if (!record.isMap()) return false;
    out = {};
    for (const auto& [name, value] : record.asMap()) {
        if (!name.isText()) continue;
        const std::string& key = name.asText();
        std::string_view* field = nullptr;
        if (key == "programid") {
            field = &out.programid;
        } else if (key == "studentid") {
            field = &out.studentid;
        } else if (key == "campusId") {
            field = &out.campusId;
        } else if (key == "rank") {
            field = &out.rank;
        } else if (key == "grade") {
            field = &out.grade;
        } else {
            continue;
        }
        if (value.isNull()) continue;
        if (!value.isText()) return false;
        *field = value.asText();
    }
    return true;
}

// The ranked participations of a box, in box order: `visit(key, record, fields)` for each record
// that is not unranked and converts; the others that do not convert are noted and skipped.
template <class Visit>
void forEachRanked(const boxstore::Box& participations, Visit&& visit) {
    participations.forEach([&](const boxstore::Key& key, const boxstore::Value& record) {
        if (isUnranked(record)) return;
        ParticipationFields fields;
        if (!readFields(record, fields)) {
            noteSkippedRecord(participations.name(), key);
            return;
        }
        visit(key, record, fields);
    });
}

inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace scoring_detail
