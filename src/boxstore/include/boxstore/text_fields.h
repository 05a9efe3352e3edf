#pragma once
// Fields of a map value read in place from a box's bytes (Box::forEachTextFields).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace boxstore {

// What one map value holds under a field name, as Box::forEachTextFields reads it: the entry that
// Value::find gives for that name (the first entry whose key is a text equal to the name).
struct TextField {
    enum class State : std::uint8_t {
        Missing,  // no such entry, or the value is not a map
        Null,
        Text,
        Other,  // a value of any other kind
    };
    State state = State::Missing;
    std::string_view text;  // the text when the state is Text, empty otherwise

    // The text, or nothing when the field is missing, null or of another kind.
    std::optional<std::string_view> asText() const {
        if (state != State::Text) return std::nullopt;
        return text;
    }
};

// The chosen fields of one entry's value: one TextField per name asked for, in that order.
struct TextFields {
    bool isMap = false;  // false: the value is not a map, and every field is Missing
    std::span<const TextField> fields;

    const TextField& operator[](std::size_t i) const { return fields[i]; }
};

}  // namespace boxstore
