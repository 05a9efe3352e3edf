/*
 * Converts stored record maps into program, student and team objects and checks records without
 * keeping them. Two small adapters, one over a decoded map and one over fields read in place, give
 * FieldReader the same view, so both constructors of a class share one read function and one set
 * of rules. Fields are addressed by position in the kind's name list, which ties each list to the
 * read function that uses it. A broken rule leaves as a RecordError, which countReadable() turns
 * into a record not counted.
 */
#include "models/records.h"

#include <string>
#include <type_traits>

namespace {

using boxstore::TextField;
using boxstore::Value;

// The fields each record kind reads, in the order the conversion rules take them.
constexpr std::string_view kProgramFields[] = {
    "id",          "name",           "section",         "addedOn", "type",
    "isCompleted", "resultDeclared", "resultAnnounced", "rules",   "topics"};
// The order is part of the contract: readStudent() asks for positions 0 to 7, and the in-place
// fields arrive in this order too. Moving a name here without changing the read function would put
// one field's text into another member.
constexpr std::string_view kStudentFields[] = {"id",    "name",      "campus",  "team",
                                               "chest", "morvaneId", "section", "point"};
constexpr std::string_view kTeamFields[] = {"id",    "campusId", "name",
                                            "email", "status",   "campusCode"};
constexpr std::string_view kParticipationFields[] = {"programid", "studentid", "campusId", "rank",
                                                     "grade"};

[[noreturn]] void fail(const char* kind, std::string_view key, const char* rule) {
    throw RecordError(std::string(kind) + " record: \"" + std::string(key) + "\" " + rule);
}

// Reads fields of one record, applying the conversion rules of records.h. A field is named by its
// position in the kind's list above; `Source` says what the record holds there: Missing, Null,
// Text or Other, as boxstore::TextField does.
template <class Source>
class FieldReader {
public:
    FieldReader(const Source& source, std::span<const std::string_view> names, const char* kind)
        : source_(source), names_(names), kind_(kind) {
        // Rejected before any field is asked for, so a value that is not a map cannot pass as a
        // map with every key missing.
        if (!source.isMap())
            throw RecordError(std::string(kind) + " record: the record is not a map");
    }

    QString required(std::size_t i) const {
        const TextField f = source_.field(i);
        // Null fails here as well as a missing key, but an empty text passes.
        if (f.state != TextField::State::Text) fail(kind_, names_[i], "must be a text");
        return text(f);
    }

    QString optional(std::size_t i, const char* fallback = "") const {
        const TextField f = source_.field(i);
        // The fallback stands in only for a missing or null key. A stored empty text is kept:
        // "isCompleted" holding "" stays "" and does not become "0".
        if (f.state == TextField::State::Missing || f.state == TextField::State::Null)
            return QString::fromLatin1(fallback);
        if (f.state != TextField::State::Text)
            fail(kind_, names_[i], "must be a text when present");
        return text(f);
    }

    // A key that is checked but whose value is not kept: the same rule as optional(), without
    // making a text of the value.
    void check(std::size_t i) const {
        // Missing, Null and Text are all acceptable, which leaves Other as the one state to
        // refuse.
        if (source_.field(i).state == TextField::State::Other)
            fail(kind_, names_[i], "must be a text when present");
    }

private:
    static QString text(const TextField& f) {
        // The length is passed explicitly, so a NUL inside the text does not cut it short. The
        // result is a copy that no longer depends on the record.
        return QString::fromUtf8(f.text.data(), static_cast<qsizetype>(f.text.size()));
    }

    // Held by reference: the adapters are temporaries made in the constructors' calls, and they
    // live until the read function returns, which is as long as the reader is used.
    const Source& source_;
    std::span<const std::string_view> names_;
    const char* kind_;
};

// A decoded record map as a source: each field looked up with Value::find.
class ValueSource {
public:
    ValueSource(const Value& record, std::span<const std::string_view> names)
        : record_(record), names_(names) {}
    bool isMap() const { return record_.isMap(); }
    TextField field(std::size_t i) const {
        // The lookup tells an absent key from one holding null, because required() and optional()
        // treat both alike but a number or list differently.
        const Value* v = record_.find(names_[i]);
        if (!v) return {};
        if (v->isNull()) return {TextField::State::Null, {}};
        if (v->kind() == boxstore::Kind::Text) return {TextField::State::Text, v->asText()};
        return {TextField::State::Other, {}};
    }

private:
    const Value& record_;
    std::span<const std::string_view> names_;
};

// Fields read in place from a box (Box::forEachTextFields with the kind's names).
class InPlaceSource {
public:
    explicit InPlaceSource(const boxstore::TextFields& fields) : fields_(fields) {}
    bool isMap() const { return fields_.isMap; }
    TextField field(std::size_t i) const { return fields_[i]; }

private:
    const boxstore::TextFields& fields_;
};

// Fields are read in list order, so a record with several bad fields reports the first. A throw
// here leaves the constructor, and no half-filled object remains.
template <class Source>
void readProgram(ProgramObj& p, const Source& source) {
    FieldReader r(source, kProgramFields, "program");
    p.id = r.required(0);
    p.name = r.optional(1);
    p.section = r.optional(2);
    p.addedOn = r.optional(3);
    p.type = r.optional(4);
    p.isCompleted = r.optional(5, "0");
    p.resultDeclared = r.optional(6, "0");
    p.resultAnnounced = r.optional(7, "0");
    p.rules = r.optional(8);
    p.topics = r.optional(9);
}

template <class Source>
void readStudent(StudentObj& s, const Source& source) {
    FieldReader r(source, kStudentFields, "student");
    s.id = r.required(0);
    s.name = r.optional(1);
    r.check(2);
    s.team = r.optional(3);
    r.check(4);
    s.morvaneId = r.optional(5);
    s.section = r.optional(6);
    // The value is dropped, yet it can still refuse the record: a student whose "point" is the
    // number 5 instead of the text "5" throws.
    r.check(7);
}

template <class Source>
void readTeam(TeamObj& t, const Source& source) {
    FieldReader r(source, kTeamFields, "team");
    // Called only for its check. A team without a text "id" is refused, while one without
    // "campusId" converts with an empty campusId.
    r.required(0);
    t.campusId = r.optional(1);
    t.name = r.optional(2);
    r.check(3);
    r.check(4);
    r.check(5);
}

}  // namespace

ProgramObj::ProgramObj(const Value& record) {
    readProgram(*this, ValueSource(record, kProgramFields));
}
ProgramObj::ProgramObj(const boxstore::TextFields& fields) {
    readProgram(*this, InPlaceSource(fields));
}
std::span<const std::string_view> ProgramObj::fieldNames() { return kProgramFields; }

// Built from the members alone, so keys outside these ten do not survive a write-back, and a field
// that was missing or null comes out as its default text.
Value ProgramObj::toMap() const {
    return Value::map({
        {Value("id"), toValue(id)},
        {Value("name"), toValue(name)},
        {Value("section"), toValue(section)},
        {Value("addedOn"), toValue(addedOn)},
        {Value("type"), toValue(type)},
        {Value("isCompleted"), toValue(isCompleted)},
        {Value("resultDeclared"), toValue(resultDeclared)},
        {Value("resultAnnounced"), toValue(resultAnnounced)},
        {Value("rules"), toValue(rules)},
        {Value("topics"), toValue(topics)},
    });
}

StudentObj::StudentObj(const Value& record) {
    readStudent(*this, ValueSource(record, kStudentFields));
}
StudentObj::StudentObj(const boxstore::TextFields& fields) {
    readStudent(*this, InPlaceSource(fields));
}
std::span<const std::string_view> StudentObj::fieldNames() { return kStudentFields; }

TeamObj::TeamObj(const Value& record) { readTeam(*this, ValueSource(record, kTeamFields)); }
TeamObj::TeamObj(const boxstore::TextFields& fields) { readTeam(*this, InPlaceSource(fields)); }
std::span<const std::string_view> TeamObj::fieldNames() { return kTeamFields; }

namespace {

template <class Source>
void checkParticipation(const Source& source) {
    FieldReader r(source, kParticipationFields, "participation");
    // No field is required here, so an empty map passes; a "rank" holding a number does not.
    for (std::size_t i = 0; i < std::size(kParticipationFields); ++i) r.check(i);
}

std::span<const std::string_view> fieldsOf(RecordKind kind) {
    switch (kind) {
        case RecordKind::Program:
            return kProgramFields;
        case RecordKind::Student:
            return kStudentFields;
        case RecordKind::Team:
            return kTeamFields;
        // Leaves the switch for the return below it, which also gives the function a result on
        // every path.
        case RecordKind::Participation:
            break;
    }
    return kParticipationFields;
}

// Converts the record as `kind` from `source` (a Value or the fields read in place), for the
// conversion's exception only.
template <class Source>
void checkAs(RecordKind kind, const Source& source) {
    switch (kind) {
        case RecordKind::Program:
            (void)ProgramObj(source);
            return;
        case RecordKind::Student:
            (void)StudentObj(source);
            return;
        case RecordKind::Team:
            (void)TeamObj(source);
            return;
        case RecordKind::Participation:
            break;
    }
    // Has to be decided at compile time: each adapter accepts just one of the two source types, so
    // with a plain if the branch not taken would fail to compile.
    if constexpr (std::is_same_v<Source, Value>)
        checkParticipation(ValueSource(source, kParticipationFields));
    else
        checkParticipation(InPlaceSource(source));
}

}  // namespace

void checkRecord(RecordKind kind, const Value& record) { checkAs(kind, record); }

std::size_t countReadable(const boxstore::Box& box, RecordKind kind) {
    std::size_t n = 0;
    // The names must be those of the same kind, since checkAs() reads the fields by position.
    box.forEachTextFields(fieldsOf(kind),
                          [&](const boxstore::Key&, const boxstore::TextFields& fields) {
                              // Caught inside the callback so that one bad record does not end the
                              // walk: three records with one unreadable give 2. The count goes up
                              // only after the check has passed.
                              try {
                                  checkAs(kind, fields);
                                  ++n;
                              } catch (const RecordError&) {
                              }
                          });
    return n;
}
