// Box::forEachTextFields against the values themselves: every field it reads in place must be what
// Value::find gives on the decoded value, for maps of every shape and for values that are no map.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boxstore/box.h"
#include "boxstore/store.h"
#include "test_support.h"

using boxstore::Box;
using boxstore::Key;
using boxstore::Store;
using boxstore::TextField;
using boxstore::TextFields;
using boxstore::Value;
using boxtest::TempDir;

namespace {

using State = TextField::State;

Value map(Value::Map entries) { return Value::map(std::move(entries)); }

// Records keyed so that the box order is the table order; every kind a value can take appears
// under "rank", beside maps that repeat, nest or hide their names.
std::vector<std::pair<std::string, Value>> records() {
    const std::vector<Value> kinds = {
        Value(),
        Value::integer(1),
        Value::real(1.5),
        Value::boolean(true),
        Value("1"),
        Value(""),
        Value::bytes({'1'}),
        Value::intList({1}),
        Value::doubleList({1.0}),
        Value::boolList({true}),
        Value::textList({"1"}),
        Value::list({Value("1")}),
        map({{"rank", "1"}}),
        Value::refList("other", {Key(1u), Key("rank")}),
        Value::dateTime(1.0),
        Value::bigInt("1"),
        Value::dateTimeZoned(1.0, true),
    };
    std::vector<std::pair<std::string, Value>> out;
    auto add = [&](Value v) {
        out.emplace_back("r" + std::string(out.size() < 10 ? "0" : "") + std::to_string(out.size()),
                         std::move(v));
    };
    for (const Value& kind : kinds) add(map({{"id", "x"}, {"rank", kind}, {"grade", "aplus"}}));
    // Repeated names: the first entry answers, whatever follows.
    add(map({{"rank", "1"}, {"rank", Value::integer(2)}, {"rank", "3"}}));
    add(map({{"rank", Value()}, {"rank", "2"}}));
    add(map({{"rank", Value::integer(7)}, {"rank", "2"}, {"grade", "a"}}));
    // Names inside nested values are not fields of the record.
    add(map({{"inner", map({{"rank", "9"}, {"grade", "b"}})},
             {"list", Value::list({map({{"rank", "8"}})})},
             {"grade", map({{"rank", "1"}})}}));
    // Keys that are not texts never match, even when they read like a name.
    add(map({{Value::integer(5), "five"},
             {Value::bigInt("12"), "big"},
             {Value::textList({"rank"}), "list key"},
             {Value(), "null key"},
             {map({{"rank", "k"}}), "map key"},
             {"12", "twelve"},
             {"rank", "ok"}}));
    // Empty maps, the empty name, names that share a start, and texts that are not ASCII.
    add(map({}));
    // "rink" and "rook" share the length and the first and last bytes of "rank".
    add(map({{"rook", "same shape"}, {"rink", "asked"}, {"rank", "1"}}));
    // Names longer than 16 bytes, and one that differs from such a name past its 16th byte.
    add(map({{"a-name-longer-than-siXteen", "near"}, {"a-name-longer-than-sixteen", "long"}}));
    add(map({{"", "empty name"},
             {"ran", "prefix"},
             {"rankx", "longer"},
             {"gr\xC3\xA4"
              "de",
              "\xC3\xA4"}}));
    add(map({{"grade", ""}, {"rank", Value()}}));
    // Values that are no map.
    add(Value("rank"));
    add(Value());
    add(Value::integer(3));
    add(Value::list({map({{"rank", "1"}})}));
    return out;
}

// Asked for twice, empty, non-ASCII, a prefix of another, sharing a shape with another, absent,
// long.
const std::string_view kUmlautName =
    "gr\xC3\xA4"
    "de";
const std::vector<std::string_view> kNames = {
    "rank",      "grade", "rank", "",       "12",
    kUmlautName, "ran",   "rink", "absent", "a-name-longer-than-sixteen"};

// The answer of the decoded value for one name.
TextField expected(const Value& value, std::string_view name) {
    if (!value.isMap()) return {};
    const Value* v = value.find(name);
    if (!v) return {};
    if (v->isNull()) return {State::Null, {}};
    if (v->isText()) return {State::Text, v->asText()};
    return {State::Other, {}};
}

// Reads the box with forEachTextFields and compares every entry with its decoded value.
void expectSameAsDecoding(const Box& box, std::span<const std::string_view> names) {
    std::vector<Key> visited;
    box.forEachTextFields(names, [&](const Key& key, const TextFields& got) {
        visited.push_back(key);
        const Value value = *box.get(key);
        SCOPED_TRACE(key.asText());
        EXPECT_EQ(got.isMap, value.isMap());
        ASSERT_EQ(got.fields.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(std::string(names[i]));
            const TextField want = expected(value, names[i]);
            EXPECT_EQ(got[i].state, want.state);
            EXPECT_EQ(got[i].text, want.text);
            EXPECT_EQ(got[i].asText().has_value(), want.state == State::Text);
        }
        // The read of this one key answers the same.
        bool read = false;
        EXPECT_TRUE(box.readTextFields(key, names, [&](const TextFields& one) {
            read = true;
            EXPECT_EQ(one.isMap, got.isMap);
            for (std::size_t i = 0; i < names.size(); ++i) {
                EXPECT_EQ(one[i].state, got[i].state);
                EXPECT_EQ(one[i].text, got[i].text);
            }
        }));
        EXPECT_TRUE(read);
    });
    EXPECT_EQ(visited, box.keys());
    EXPECT_FALSE(box.readTextFields(Key("not in the box"), names,
                                    [](const TextFields&) { ADD_FAILURE() << "visited"; }));
}

TEST(TextFields, AnswerAsValueFindOnTheDecodedValue) {
    TempDir dir;
    const auto table = records();
    {
        Store store(dir.path());
        Box& box = store.open("records");
        std::vector<std::pair<Key, Value>> entries;
        for (const auto& [k, v] : table) entries.emplace_back(Key(k), v);
        box.putAll(std::move(entries));
        expectSameAsDecoding(box, kNames);
        expectSameAsDecoding(box, {});
    }
    // Read back from the file, after a compaction has moved every frame.
    Store store(dir.path());
    Box& box = store.open("records");
    box.put(Key("r00"), table.back().second);
    box.compact();
    ASSERT_EQ(box.count(), table.size());
    expectSameAsDecoding(box, kNames);
}

TEST(TextFields, IntegerKeysAndAnEmptyBox) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("records");
    int visits = 0;
    box.forEachTextFields(kNames, [&](const Key&, const TextFields&) { ++visits; });
    EXPECT_EQ(visits, 0);

    box.put(Key(7u), map({{"rank", "2"}, {"grade", Value::integer(1)}}));
    box.put(Key("7"), map({{"rank", "3"}}));
    std::vector<std::string> seen;
    box.forEachTextFields(kNames, [&](const Key& key, const TextFields& f) {
        seen.push_back((key.isInt() ? "int " : "text ") + std::string(f[0].text) + " " +
                       std::to_string(static_cast<int>(f[1].state)));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"int 2 3", "text 3 0"}));
}

}  // namespace
