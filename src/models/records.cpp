#include "models/records.h"

#include <string>

namespace {

using boxstore::Value;

// Reads fields of one record map in order, applying the conversion rules of records.h.
class FieldReader {
public:
    FieldReader(const Value& record, const char* kind) : record_(record), kind_(kind) {
        if (!record.isMap()) fail("the record is not a map");
    }

    QString required(const char* key) const {
        const Value* v = record_.find(key);
        if (!v || v->kind() != boxstore::Kind::Text)
            fail(std::string("\"") + key + "\" must be a text");
        return toQString(v->asText());
    }

    QString optional(const char* key, const char* fallback = "") const {
        const Value* v = record_.find(key);
        if (!v || v->isNull()) return QString::fromLatin1(fallback);
        if (v->kind() != boxstore::Kind::Text)
            fail(std::string("\"") + key + "\" must be a text when present");
        return toQString(v->asText());
    }

    // A key that is checked but whose value is not kept: the same rule as optional(), without
    // making a text of the value.
    void check(const char* key) const {
        const Value* v = record_.find(key);
        if (v && !v->isNull() && v->kind() != boxstore::Kind::Text)
            fail(std::string("\"") + key + "\" must be a text when present");
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw RecordError(std::string(kind_) + " record: " + what);
    }

    const Value& record_;
    const char* kind_;
};

}  // namespace

ProgramObj::ProgramObj(const Value& record) {
    FieldReader r(record, "program");
    id = r.required("id");
    name = r.optional("name");
    section = r.optional("section");
    addedOn = r.optional("addedOn");
    type = r.optional("type");
    isCompleted = r.optional("isCompleted", "0");
    resultDeclared = r.optional("resultDeclared", "0");
    resultAnnounced = r.optional("resultAnnounced", "0");
    rules = r.optional("rules");
    topics = r.optional("topics");
}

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
    FieldReader r(record, "student");
    id = r.required("id");
    name = r.optional("name");
    r.check("campus");
    team = r.optional("team");
    r.check("chest");
    morvaneId = r.optional("morvaneId");
    section = r.optional("section");
    r.check("point");
}

TeamObj::TeamObj(const Value& record) {
    FieldReader r(record, "team");
    r.required("id");
    campusId = r.optional("campusId");
    name = r.optional("name");
    r.check("email");
    r.check("status");
    r.check("campusCode");
}
