#pragma once
// Reading the text fields of raw record maps for the documents, which fail on a missing field
// where the model classes would take a default.

#include <boxstore/value.h>

#include <QString>
#include <optional>

namespace print {

// The text under `name` of a record map; nothing when the record is not a map, has no such key
// or holds something other than a text there.
inline std::optional<QString> textField(const boxstore::Value& record, const char* name) {
    if (!record.isMap()) return std::nullopt;
    const boxstore::Value* value = record.find(name);
    if (!value || !value->isText()) return std::nullopt;
    return QString::fromStdString(value->asText());
}

}  // namespace print
