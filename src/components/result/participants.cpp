/*
 * Joins participations with their students and teams into entries, and words those entries for
 * rows, lines and search. For a list, the program's keys are found first, then each record is
 * decoded whole and passed to entryOf, which looks up the student, then the team, and writes the
 * name into a copy of the record. Single entries take the same path through participantEntry, so
 * both come out alike. One TeamNames serves a whole list and keeps what it has read. The text
 * functions at the end read no box.
 */
#include "components/result/participants.h"

#include <QStringList>

#include "data/tables.h"
#include "functions/scoring/ranked_index.h"
#include "functions/text.h"
#include "models/records.h"
#include "models/skipped_records.h"

namespace {

using boxstore::Kind;
using boxstore::Value;

const Value kNameKey("name");

// A missing field and one that is not a text both give the empty text; callers cannot tell them
// apart.
QString textOf(const Value& record, std::string_view field) {
    const Value* v = record.find(field);
    return v && v->isText() ? toQString(v->asText()) : QString();
}

// The label of `value` in `table`; empty for the table's value that records nothing.
template <std::size_t N>
QString labelIn(const std::array<TableEntry, N>& table, std::string_view none,
                const QString& value) {
    // This test comes before the table search, so the label the table may hold for the "nothing
    // recorded" value is not used. Lengths are passed along because a string_view need not end in
    // a null character.
    if (value.isEmpty() || value == QLatin1String(none.data(), qsizetype(none.size()))) return {};
    for (const TableEntry& e : table)
        if (value == QLatin1String(e.value.data(), qsizetype(e.value.size())))
            return QString::fromUtf8(e.label.data(), qsizetype(e.label.size()));
    return value;
}

struct StudentName {
    QString stored;  // goes into the entry's "name"
    // Stays true for a student whose name is the empty text, so entryOf has to test the name as
    // well before using it as the label.
    bool known = false;
    QString team;       // the student's "team", when a text
    QString morvaneId;  // the student's "morvaneId", when a text
};

StudentName studentName(const Value* studentId, const boxstore::Box& students) {
    if (!studentId || !studentId->isText()) return {QStringLiteral("Unknown"), false, {}, {}};
    const std::string& id = studentId->asText();
    // Ids that are empty or longer than 255 bytes are turned away before a Key is made of them.
    if (id.empty() || id.size() > 255) return {QStringLiteral("Unknown"), false, {}, {}};
    // Only the three fields a picker row shows are read, in place.
    static constexpr std::string_view kFields[] = {"name", "team", "morvaneId"};
    // Optional, to keep a name that is the empty text apart from one that is missing or not a
    // text; only the latter makes the student "Unknown".
    std::optional<QString> name;
    QString team, morvaneId;
    const auto text = [](const auto& field) {
        const auto t = field.asText();
        return t ? QString::fromUtf8(t->data(), static_cast<qsizetype>(t->size())) : QString();
    };
    // The callback makes QStrings from the fields, so nothing read in place is used after it
    // returns.
    const bool found =
        students.readTextFields(boxstore::Key(id), kFields, [&](const boxstore::TextFields& f) {
            if (f[0].asText()) name = text(f[0]);
            team = text(f[1]);
            morvaneId = text(f[2]);
        });
    if (!found) return {QStringLiteral("Unknown"), false, {}, {}};
    // Here the student's record exists but has no usable name, so it is noted as skipped, whereas
    // an id without a record is not noted. The team and Morvane ID are dropped too, even if they
    // were read.
    if (!name) {
        noteSkippedRecord(students.name(), boxstore::Key(id));
        return {QStringLiteral("Unknown"), false, {}, {}};
    }
    return {*name, true, team, morvaneId};
}

// Declared ahead because participantEntry, outside the unnamed namespace, calls it before its
// definition.
ParticipantEntry entryOf(const Value& participation, const boxstore::Box& students,
                         TeamNames& teams);

}  // namespace

ParticipantEntry participantEntry(const Value& participation, const boxstore::Box& students,
                                  const boxstore::Box* teams) {
    // This cache lives for one entry only; building a list through here would read the same team
    // again for each participant.
    TeamNames names(teams);
    return entryOf(participation, students, names);
}

namespace {

ParticipantEntry entryOf(const Value& participation, const boxstore::Box& students,
                         TeamNames& teams) {
    ParticipantEntry entry;
    const Value* id = participation.find("id");
    if (id && id->isText()) entry.id = toQString(id->asText());
    entry.grade = textOf(participation, "grade");
    entry.rank = textOf(participation, "rank");
    const Value* studentId = participation.find("studentid");
    const StudentName student = studentName(studentId, students);
    entry.name = student.stored;
    entry.team = student.team;
    entry.morvaneId = student.morvaneId;
    entry.teamName = teams.of(entry.team);
    // A known student named "" with studentid "s7" keeps "" as the name and gets the label
    // "Unknown (s7)"; without a text studentid the label is plain "Unknown".
    if (student.known && !entry.name.isEmpty()) {
        entry.label = entry.name;
    } else {
        const QString sid =
            studentId && studentId->isText() ? toQString(studentId->asText()) : QString();
        entry.label =
            sid.isEmpty() ? QStringLiteral("Unknown") : QStringLiteral("Unknown (%1)").arg(sid);
    }

    // The fields are copied, so the record passed in stays as it was. Replacing "name" where it
    // stands keeps the field order, which entryText follows.
    Value::Map fields = participation.asMap();
    bool placed = false;
    for (auto& [key, value] : fields) {
        if (key == kNameKey) {
            value = toValue(entry.name);
            placed = true;
        }
    }
    if (!placed) fields.emplace_back(kNameKey, toValue(entry.name));
    entry.record = Value::map(std::move(fields));
    return entry;
}

}  // namespace

std::vector<boxstore::Key> participationKeysOf(const QString& programId,
                                               const boxstore::Box& programList) {
    const std::string wanted = programId.toStdString();
    // The application holds the index over its participation box for its whole run, which
    // lists the program's keys without a pass over every participation.
    if (const auto index = RankedIndex::heldOver(programList))
        return index->participationsOfProgram(wanted);
    static constexpr std::string_view kFields[] = {"programid"};
    std::vector<boxstore::Key> keys;
    programList.forEachTextFields(kFields,
                                  [&](const boxstore::Key& key, const boxstore::TextFields& f) {
                                      if (!f.isMap) {
                                          noteSkippedRecord(programList.name(), key);
                                          return;
                                      }
                                      // A record whose "programid" is missing or not a text has no
                                      // value here and equals no program, not even an empty
                                      // programId.
                                      if (f[0].asText() == std::string_view(wanted))
                                          keys.push_back(key);
                                  });
    return keys;
}

std::vector<ParticipantEntry> participantEntries(const QString& programId,
                                                 const boxstore::Box& programList,
                                                 const boxstore::Box& students,
                                                 const boxstore::Box* teams) {
    // Only the program's participations are decoded whole (the entry keeps the record, and the
    // picker searches all of its fields).
    const std::vector<boxstore::Key> keys = participationKeysOf(programId, programList);
    std::vector<ParticipantEntry> out;
    out.reserve(keys.size());
    // Shared by all entries of this list, so participants of the same team cost one read of the
    // team box.
    TeamNames names(teams);
    for (const boxstore::Key& key : keys) {
        const auto record = programList.get(key);
        // A key without a record is passed over silently; a record without a text "id" is noted,
        // since the entry could not be named to the server.
        if (!record) continue;
        const Value* id = record->find("id");
        if (!id || !id->isText()) {
            noteSkippedRecord(programList.name(), key);
            continue;
        }
        out.push_back(entryOf(*record, students, names));
    }
    return out;
}

std::optional<ParticipantEntry> storedEntry(const QString& id, const boxstore::Box& programList,
                                            const boxstore::Box& students,
                                            const boxstore::Box* teams) {
    const std::string key = id.toStdString();
    // The length is tested after the conversion, so it counts UTF-8 bytes rather than characters.
    if (key.empty() || key.size() > 255) return std::nullopt;
    const auto record = programList.get(boxstore::Key(key));
    if (!record || !record->isMap()) return std::nullopt;
    // Unlike participantEntries this does not ask for a text "id"; without one the entry comes
    // back with an empty id.
    return participantEntry(*record, students, teams);
}

QString participantLine(const ParticipantEntry& entry) {
    return joinNameParts(
        {entry.label, entry.teamName, entry.morvaneId, resultText(entry.grade, entry.rank)});
}

// Answers are kept for the object's life, the capitals fallback included, so a later change in the
// team box shows only through a new TeamNames.
QString TeamNames::of(const QString& campusId) {
    if (campusId.isEmpty()) return {};
    auto known = names_.constFind(campusId);
    if (known != names_.cend()) return *known;
    QString name;
    if (teams_ && campusId.size() <= 255) {
        static constexpr std::string_view kName[] = {"name"};
        teams_->readTextFields(boxstore::Key(campusId.toStdString()), kName,
                               [&](const boxstore::TextFields& f) {
                                   if (const auto t = f[0].asText())
                                       name = QString::fromUtf8(t->data(), qsizetype(t->size()));
                               });
    }
    // No team box, no record, a name that is not a text and an empty name all end here: "east"
    // becomes "EAST".
    if (name.isEmpty()) name = campusId.toUpper();
    return *names_.insert(campusId, name);
}

QString gradeLabel(const QString& grade) { return labelIn(grades, "nograde", grade); }

QString rankLabel(const QString& rank) { return labelIn(ranks, "0", rank); }

// The two parts are worded apart: grade "aplus" with rank "0" gives "A+" and an empty label, hence
// "A+, no rank". Only when both labels are empty is the whole text empty.
QString resultText(const QString& grade, const QString& rank) {
    const QString g = gradeLabel(grade);
    const QString r = rankLabel(rank);
    if (g.isEmpty() && r.isEmpty()) return {};
    return (g.isEmpty() ? QStringLiteral("no grade") : g) + QStringLiteral(", ") +
           (r.isEmpty() ? QStringLiteral("no rank") : r);
}

// Calls itself for nested maps and lists, map keys included. Texts are neither quoted nor escaped,
// so the result is for searching and cannot be read back into a value.
QString valueText(const Value& value) {
    switch (value.kind()) {
        case Kind::Null:
            return QStringLiteral("null");
        case Kind::Text:
        // A BigInt is read as text, so its digits are not rounded by a number type.
        case Kind::BigInt:
            return toQString(value.asText());
        case Kind::Int:
            return QString::number(value.asInt());
        case Kind::Double:
        case Kind::DateTime:
        case Kind::DateTimeZoned:
            // QString::number keeps six significant digits by default: 1234567.0 is written
            // "1.23457e+06". Dates come out as such numbers too, not as calendar text.
            return QString::number(value.asDouble());
        case Kind::Bool:
            return value.asBool() ? QStringLiteral("true") : QStringLiteral("false");
        case Kind::Map: {
            QStringList pairs;
            for (const auto& [k, v] : value.asMap()) pairs << valueText(k) + ": " + valueText(v);
            return '{' + pairs.join(QStringLiteral(", ")) + '}';
        }
        case Kind::List: {
            QStringList items;
            for (const Value& v : value.asList()) items << valueText(v);
            return '[' + items.join(QStringLiteral(", ")) + ']';
        }
        case Kind::TextList: {
            QStringList items;
            for (const std::string& s : value.asTextList()) items << toQString(s);
            return '[' + items.join(QStringLiteral(", ")) + ']';
        }
        case Kind::IntList: {
            QStringList items;
            for (std::int64_t v : value.asIntList()) items << QString::number(v);
            return '[' + items.join(QStringLiteral(", ")) + ']';
        }
        case Kind::DoubleList: {
            QStringList items;
            for (double v : value.asDoubleList()) items << QString::number(v);
            return '[' + items.join(QStringLiteral(", ")) + ']';
        }
        case Kind::BoolList: {
            QStringList items;
            for (bool v : value.asBoolList())
                items << (v ? QStringLiteral("true") : QStringLiteral("false"));
            return '[' + items.join(QStringLiteral(", ")) + ']';
        }
        case Kind::Bytes:
        case Kind::RefList:
            // These kinds leave the switch for the placeholder below, so their content cannot be
            // found by a search.
            break;
    }
    return QStringLiteral("...");
}

// Field names are part of the text, so a search for "grade" matches each record that has such a
// field.
QString entryText(const Value& record) { return valueText(record); }
