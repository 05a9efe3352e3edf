#pragma once
// Typed views of the record maps kept in the boxes. A record map is stored exactly as the server
// sent it; these classes read the keys the application uses and check that each is a text.
//
// Conversion rules, for each field in the order declared below:
// - a required field ("id" of programs and students, the unkept "id" of teams) must be present
//   and a text;
// - any other field takes its default when its key is missing or null, and must be a text
//   otherwise;
// - keys that are examined but not kept (students' "campus", "chest", "point"; teams' "id",
//   "email", "status", "campusCode") are checked the same way and then dropped.
// A map that breaks a rule, or a value that is not a map at all, throws RecordError.

#include <boxstore/box.h>
#include <boxstore/value.h>

#include <QString>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "models/skipped_records.h"

// A record map that cannot be read as the record kind asked for.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A program record of "programBox", keyed by its "id".
class ProgramObj {
public:
    explicit ProgramObj(const boxstore::Value& record);
    // The same record from its fields read in place (Box::forEachTextFields or readTextFields
    // with fieldNames()), without decoding the whole map.
    explicit ProgramObj(const boxstore::TextFields& fields);
    static std::span<const std::string_view> fieldNames();

    QString id;
    QString name;
    QString section;
    QString addedOn;
    QString type;  // "s": individual; anything else: group
    QString isCompleted = "0";
    QString resultDeclared = "0";   // "1": the result has been synced
    QString resultAnnounced = "0";  // "1": the result has been announced
    QString rules;
    QString topics;

    // A new map holding the ten program keys with this object's values, in field order. Writers
    // change one field of a copy and put toMap() back under id.
    boxstore::Value toMap() const;
};

// A student record of "studentsBox", keyed by its "id".
class StudentObj {
public:
    explicit StudentObj(const boxstore::Value& record);
    // The same record from its fields read in place (Box::forEachTextFields or readTextFields
    // with fieldNames()), without decoding the whole map.
    explicit StudentObj(const boxstore::TextFields& fields);
    static std::span<const std::string_view> fieldNames();

    QString id;
    QString name;
    QString team;  // the "campusId" of the student's team
    QString morvaneId;
    QString section;
};

// A team record of "campusBox", keyed by its "campusId".
class TeamObj {
public:
    explicit TeamObj(const boxstore::Value& record);
    // The same record from its fields read in place (Box::forEachTextFields or readTextFields
    // with fieldNames()), without decoding the whole map.
    explicit TeamObj(const boxstore::TextFields& fields);
    static std::span<const std::string_view> fieldNames();

    QString campusId;
    QString name;
};

// The kinds of record the downloads bring, for the checks below. Programs, students and teams
// read as ProgramObj, StudentObj and TeamObj convert them; a participation (which has no model
// class) reads when it is a map whose "programid", "studentid", "campusId", "rank" and "grade" are
// each missing, null or a text, as the computations read it.
enum class RecordKind { Program, Student, Team, Participation };

// Throws RecordError (saying which field breaks which rule) when `record` does not read as `kind`.
void checkRecord(RecordKind kind, const boxstore::Value& record);

// How many records of `box` read as `kind`, each read in place.
std::size_t countReadable(const boxstore::Box& box, RecordKind kind);

namespace detail {
// Every record of `box` for which `keep` (given the fields of Obj::fieldNames(), read in place)
// is true, converted as Obj; a record that does not convert is left out and noted once. `expected`
// is how many records the caller expects, reserved at once.
template <class Obj, class Keep>
std::vector<Obj> readRecordsIf(const boxstore::Box& box, std::size_t expected, Keep&& keep) {
    std::vector<Obj> out;
    out.reserve(expected);
    box.forEachTextFields(Obj::fieldNames(),
                          [&](const boxstore::Key& key, const boxstore::TextFields& fields) {
                              if (!keep(fields)) return;
                              try {
                                  out.emplace_back(fields);
                              } catch (const RecordError&) {
                                  noteSkippedRecord(box.name(), key);
                              }
                          });
    return out;
}
}  // namespace detail

// Every record of a box that converts to Obj, in key order, read in place: only the fields the
// kind reads are looked at. A record that does not convert is left out and noted once through
// noteSkippedRecord().
template <class Obj>
std::vector<Obj> readRecords(const boxstore::Box& box) {
    return detail::readRecordsIf<Obj>(box, box.count(),
                                      [](const boxstore::TextFields&) { return true; });
}

// The records of readRecords() whose field `field` (one of Obj::fieldNames()) is the text
// `value`; only those are converted, and only those that do not convert are noted.
template <class Obj>
std::vector<Obj> readRecordsWhere(const boxstore::Box& box, std::string_view field,
                                  std::string_view value) {
    const auto names = Obj::fieldNames();
    std::size_t at = 0;
    while (at < names.size() && names[at] != field) ++at;
    if (at == names.size()) return {};
    return detail::readRecordsIf<Obj>(
        box, 0, [&](const boxstore::TextFields& fields) { return fields[at].asText() == value; });
}

// The record under key as Obj, read in place; nothing when the key is absent or the record does
// not convert (the latter noted once through noteSkippedRecord()).
template <class Obj>
std::optional<Obj> readRecord(const boxstore::Box& box, const boxstore::Key& key) {
    std::optional<Obj> out;
    bool skipped = false;
    box.readTextFields(key, Obj::fieldNames(), [&](const boxstore::TextFields& fields) {
        try {
            out.emplace(fields);
        } catch (const RecordError&) {
            skipped = true;
        }
    });
    if (skipped) noteSkippedRecord(box.name(), key);
    return out;
}

// Replaces `record` with the one stored now under its id in `box` (a view that follows its record
// while it is open), when the box holds a readable record there; otherwise `record` stays as it
// is. An empty id, or one longer than a text key may be, names no record.
template <class Obj>
void refreshRecord(const boxstore::Box* box, Obj& record) {
    const std::string id = record.id.toStdString();
    if (!box || id.empty() || id.size() > 255) return;
    if (auto now = readRecord<Obj>(*box, boxstore::Key(id))) record = std::move(*now);
}

// Small conversions between the store's UTF-8 texts and Qt texts.
inline QString toQString(const std::string& utf8) { return QString::fromStdString(utf8); }
inline boxstore::Value toValue(const QString& text) { return boxstore::Value(text.toStdString()); }
