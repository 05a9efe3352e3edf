// Values in and out of a box file: every type tag, the tags the writer chooses, and the key order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "boxstore/box.h"
#include "boxstore/error.h"
#include "boxstore/store.h"
#include "test_support.h"

using boxstore::Box;
using boxstore::BoxError;
using boxstore::Key;
using boxstore::Kind;
using boxstore::Store;
using boxstore::Value;
using boxtest::ByteVec;
using boxtest::TempDir;

namespace {

// The name is also the key the value is stored under, so each row needs its own. Two rows with one
// name would share a key, and the first row would be compared with the second row's value on
// reading back.
struct RoundTrip {
    const char* name;
    Value value;
    std::uint8_t tag;  // the tag byte the writer must choose
};

// The nan and double list rows come back equal only if Value's comparison treats two NaNs as the
// same; a plain double comparison would fail there. The two list rows show that a list built with
// Value::list gets tag 10 even when its elements are all integers, while intList gets tag 6.
std::vector<RoundTrip> roundTrips() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    return {
        {"null", Value(), 0},
        {"integer", Value::integer(-123456789), 1},
        {"integer 2^53", Value::integer(9007199254740992LL), 1},
        {"double", Value::real(-2.5e-300), 2},
        {"nan", Value::real(nan), 2},
        {"infinity", Value::real(-inf), 2},
        {"true", Value::boolean(true), 3},
        {"false", Value::boolean(false), 3},
        {"text", Value("Sneha \xE2\x80\x94 \xF0\x9F\x8E\xAD"), 4},
        {"empty text", Value(""), 4},
        {"bytes", Value::bytes({0, 255, 7}), 5},
        {"int list", Value::intList({-1, 0, 1LL << 40}), 6},
        {"double list", Value::doubleList({0.5, nan, -0.0}), 7},
        {"bool list", Value::boolList({true, false, true}), 8},
        {"text list", Value::textList({"a", "", "ß"}), 9},
        {"list", Value::list({Value::integer(1), Value(), Value("x"), Value::list({})}), 10},
        {"list of ints", Value::list({Value::integer(1), Value::integer(2)}), 10},
        {"map",
         Value::map(
             {{"z", Value("1")}, {"a", Value()}, {"m", Value::map({{"n", Value::integer(2)}})}}),
         11},
        {"map with other keys",
         Value::map({{Value::integer(3), Value("three")}, {Value::boolean(true), Value()}}), 11},
        {"references", Value::refList("studentsBox", {Key(7u), Key("s-1")}), 12},
        {"date", Value::dateTime(1700000000123.0), 16},
        {"big integer", Value::bigInt("-123456789012345678901234567890"), 17},
        {"zoned date", Value::dateTimeZoned(-5.0, true), 18},
    };
}

TEST(Values, EveryKindRoundTripsThroughTheFileWithItsTag) {
    TempDir dir;
    const auto cases = roundTrips();
    {
        // The inner scope destroys this store before the second one opens the same directory, so
        // the values checked further down are read by a fresh store and not by the one that wrote
        // them.
        Store store(dir.path());
        Box& box = store.open("kinds");
        for (const auto& c : cases) {
            // The size before the put is the offset at which the new frame starts. If the file
            // holds n bytes, the frame for "null" begins at n and its tag lies at n + 6 + 4 = n +
            // 10.
            const auto before = boxtest::fileSize(store.dataFilePath("kinds"));
            box.put(c.name, c.value);
            const ByteVec file = boxtest::readFile(store.dataFilePath("kinds"));
            // Frame: length (4), key type (1), key length (1), key, then the value's tag.
            const std::size_t tagAt = before + 6 + std::string(c.name).size();
            // at() throws when the offset is past the end, so a frame that was not written yet
            // fails the test instead of reading stray memory.
            EXPECT_EQ(file.at(tagAt), c.tag) << c.name;
        }
    }
    Store store(dir.path());
    Box& box = store.open("kinds");
    for (const auto& c : cases) {
        auto got = box.get(c.name);
        ASSERT_TRUE(got.has_value()) << c.name;
        EXPECT_EQ(*got, c.value) << c.name;
        EXPECT_EQ(got->kind(), c.value.kind()) << c.name;
    }
    // Copied out of the temporary optional, so the value lives on while its entries are examined.
    const Value map = *box.get("map");
    ASSERT_EQ(map.asMap().size(), 3u);
    EXPECT_EQ(map.asMap()[0].first.asText(), "z") << "maps keep insertion order";
    EXPECT_EQ(map.asMap()[1].first.asText(), "a");
    // As doubles, -0.0 and 0.0 compare equal, so the sign has to be checked on its own.
    EXPECT_TRUE(std::signbit(box.get("double list")->asDoubleList()[2]));
    EXPECT_TRUE(box.get("zoned date")->isUtc());
    EXPECT_EQ(box.get("references")->refBox(), "studentsBox");
}

// Values written by hand from the byte layout, as another writer could have written them.
TEST(Values, HandWrittenPayloadsDecode) {
    struct Case {
        const char* name;
        ByteVec value;
        Value want;
    };
    // Builds the number part of a payload; the one-byte lists placed before it with cat are the
    // tags.
    auto f64 = [](double d) {
        ByteVec b;
        boxtest::putF64(b, d);
        return b;
    };
    auto cat = [](std::initializer_list<ByteVec> parts) { return boxtest::concat(parts); };
    // Integers travel as doubles, so the reader has to turn fractions into whole numbers: 3.99
    // becomes 3 and -3.99 becomes -3, towards zero and not down to -4. The literal
    // 9007199254740993.0 has no exact double and rounds to 9007199254740992, which is why that is
    // the value wanted.
    const std::vector<Case> cases = {
        {"integer truncates", cat({{1}, f64(3.99)}), Value::integer(3)},
        {"negative truncates", cat({{1}, f64(-3.99)}), Value::integer(-3)},
        {"beyond 2^53", cat({{1}, f64(9007199254740993.0)}), Value::integer(9007199254740992LL)},
        {"any non-zero is true", {3, 2}, Value::boolean(true)},
        {"bool list", boxtest::hex("08 03 00 00 00 01 00 05"),
         Value::boolList({true, false, true})},
        {"int list", cat({boxtest::hex("06 02 00 00 00"), f64(-1.5), f64(2)}),
         Value::intList({-1, 2})},
        {"text list", boxtest::hex("09 02 00 00 00 01 00 00 00 61 00 00 00 00"),
         Value::textList({"a", ""})},
        {"map", boxtest::hex("0B 01 00 00 00 04 01 00 00 00 6B 00"), Value::map({{"k", Value()}})},
        {"references", boxtest::hex("0C 01 00 00 00 62 02 00 00 00 00 05 00 00 00 01 01 78"),
         Value::refList("b", {Key(5u), Key("x")})},
        {"big integer", boxtest::hex("11 03 2D 34 32"), Value::bigInt("-42")},
        {"zoned date", cat({{18}, f64(1000), {0}}), Value::dateTimeZoned(1000, false)},
        {"date", cat({{16}, f64(-1)}), Value::dateTime(-1)},
        {"trailing bytes ignored", boxtest::hex("03 01 AA BB"), Value::boolean(true)},
    };
    TempDir dir;
    // The frames are joined into one file, each under its case name as key, so these names must
    // differ as well.
    ByteVec file;
    for (const auto& c : cases) {
        auto fr = boxtest::frame(boxtest::textKey(c.name), c.value);
        file.insert(file.end(), fr.begin(), fr.end());
    }
    // The file must be in place before the box is opened, and its name without the extension is
    // the box name used below.
    boxtest::writeFile(dir.file("hand.cella"), file);
    Store store(dir.path());
    Box& box = store.open("hand");
    for (const auto& c : cases) {
        auto got = box.get(c.name);
        ASSERT_TRUE(got.has_value()) << c.name;
        EXPECT_EQ(*got, c.want) << c.name;
    }
}

// Accessors do not convert: asking an integer for a double throws, just as asking a text for an
// integer does.
TEST(Values, AccessorsCheckTheKind) {
    const Value text("t");
    EXPECT_THROW(text.asInt(), BoxError);
    EXPECT_THROW(Value::integer(1).asDouble(), BoxError);
    EXPECT_THROW(text.asMap(), BoxError);
    // A big integer keeps the text it was given, so the plus sign survives.
    EXPECT_EQ(Value::bigInt("+12").asText(), "+12");
    EXPECT_THROW(Value::bigInt("12a"), BoxError);
    // These 256 characters are all digits, so the refusal comes from the length and not from the
    // content.
    EXPECT_THROW(Value::bigInt(std::string(256, '1')), BoxError);
    // The integer key 1 comes first on purpose: a lookup that took 1 and "1" for the same key
    // would return "one".
    const Value map = Value::map({{Value::integer(1), Value("one")}, {"1", Value("text one")}});
    ASSERT_NE(map.find("1"), nullptr);
    EXPECT_EQ(map.find("1")->asText(), "text one");
    EXPECT_EQ(map.find("2"), nullptr);
    // The kind takes part in equality, so equal numbers of different kinds differ.
    EXPECT_NE(Value::integer(1), Value::real(1.0));
    EXPECT_NE(Value("a"), Value::bigInt("1"));
}

TEST(KeyOrder, IntegersFirstThenTextsByUtf16CodeUnits) {
    // Sorted as the store must list them.
    const std::vector<Key> sorted = {
        Key(0u),
        Key(2u),
        Key(10u),
        Key(4294967295u),
        Key(""),
        Key("10"),
        Key("2"),
        Key("9"),
        Key("A"),
        Key("Z"),
        Key("a"),
        Key("ab"),
        Key("b"),
        Key("\xC3\xA9"),          // U+00E9
        Key("\xE4\xB8\x80"),      // U+4E00
        Key("\xF0\x9F\x98\x80"),  // U+1F600: a surrogate pair sorts below U+E000..U+FFFF
        Key("\xF0\x9F\x98\x80x"),
        Key("\xEE\x80\x80"),  // U+E000
        Key("\xEF\xBF\xBD"),  // U+FFFD
    };
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Each pair is compared in both directions and each key with itself, 19 × 19 = 361
        // comparisons, so an order that is right only between neighbours or only one way round is
        // caught. Integers compare by value, 2 before 10, but texts by their units, "10" before
        // "2".
        for (std::size_t j = 0; j < sorted.size(); ++j) {
            EXPECT_EQ(sorted[i] <=> sorted[j], i <=> j) << i << " vs " << j;
        }
    }
    EXPECT_NE(Key(3u), Key("3"));

    std::vector<Key> shuffled = sorted;
    // The fixed seed gives the same insertion order on each run, so a failure can be repeated.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    TempDir dir;
    {
        Store store(dir.path());
        Box& box = store.open("order");
        for (const Key& k : shuffled) box.put(k, Value::integer(1));
        // The keys went in shuffled, so the box itself must have put them in order.
        EXPECT_EQ(box.keys(), sorted);
    }
    Store store(dir.path());
    EXPECT_EQ(store.open("order").keys(), sorted) << "the order after replaying the file";
}

}  // namespace
