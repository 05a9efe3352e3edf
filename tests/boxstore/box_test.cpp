// The box store through its API: reads, writes, key order, listeners, clearing and reopening.

#include "boxstore/box.h"

#include <gtest/gtest.h>

#include "boxstore/error.h"
#include "boxstore/store.h"
#include "test_support.h"

using boxstore::Box;
using boxstore::BoxError;
using boxstore::BoxEvent;
using boxstore::Key;
using boxstore::Store;
using boxstore::Value;
using boxtest::TempDir;

namespace {

Value record(const std::string& id, const std::string& name) {
    return Value::map({{"id", id}, {"name", name}, {"rank", "0"}});
}

std::vector<std::string> textKeys(const Box& box) {
    std::vector<std::string> out;
    for (const Key& k : box.keys())
        out.push_back(k.isInt() ? "#" + std::to_string(k.asInt()) : k.asText());
    return out;
}

TEST(BoxBasics, OpenCreatesEmptyDataAndLockFiles) {
    TempDir dir;
    Store store(dir.path() + "/nested/store/");
    Box& box = store.open("programBox");
    EXPECT_EQ(box.name(), "programbox");
    EXPECT_EQ(box.count(), 0u);
    EXPECT_EQ(boxtest::fileSize(dir.path() + "/nested/store/programbox.cella"), 0u);
    EXPECT_EQ(boxtest::fileSize(dir.path() + "/nested/store/programbox.lock"), 0u);
    EXPECT_EQ(store.dataFilePath("programBox"), dir.path() + "/nested/store/programbox.cella");
    EXPECT_EQ(&store.open("PROGRAMBOX"), &box);
}

TEST(BoxBasics, PutGetReplaceRemoveAndReopen) {
    TempDir dir;
    {
        Store store(dir.path());
        Box& box = store.open("studentsBox");
        box.put("7", record("7", "Asha"));
        box.put("3", record("3", "Bilal"));
        box.put("7", record("7", "Asha K"));  // replaces the whole record
        box.put(Key(5u), Value::integer(42));
        box.remove("3");
        box.remove("missing");  // nothing to delete
        EXPECT_EQ(box.count(), 2u);
        EXPECT_EQ(box.get("7")->find("name")->asText(), "Asha K");
        EXPECT_FALSE(box.get("3").has_value());
        EXPECT_EQ(box.get("3", Value("fallback")).asText(), "fallback");
        EXPECT_EQ(box.get(Key(5u))->asInt(), 42);
        EXPECT_FALSE(box.contains("5")) << "text \"5\" and integer 5 are different keys";
        EXPECT_EQ(box.deletedCount(), 2u);
    }
    Store store(dir.path());
    Box& box = store.open("studentsBox");
    EXPECT_EQ(textKeys(box), (std::vector<std::string>{"#5", "7"}));
    EXPECT_EQ(*box.get("7"), record("7", "Asha K"));
    EXPECT_EQ(box.deletedCount(), 2u);
}

TEST(BoxBasics, ListsInKeyOrder) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("programBox");
    for (const char* k : {"9", "2", "10", "b", "B", "ab", "a"}) box.put(k, Value(k));
    box.put(Key(300u), Value("int"));
    box.put(Key(4u), Value("int"));
    const std::vector<std::string> want{"#4", "#300", "10", "2", "9", "B", "a", "ab", "b"};
    EXPECT_EQ(textKeys(box), want);
    std::vector<std::string> values;
    for (const Value& v : box.values()) values.push_back(v.asText());
    EXPECT_EQ(values,
              (std::vector<std::string>{"int", "int", "10", "2", "9", "B", "a", "ab", "b"}));
}

TEST(BoxBasics, ListenersGetOneEventPerChangedKey) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("programListBox");
    std::vector<std::vector<std::pair<std::string, bool>>> calls;
    auto id = box.listen([&](std::span<const BoxEvent> events) {
        // The change is visible in memory when listeners run.
        std::vector<std::pair<std::string, bool>> call;
        for (const auto& e : events) {
            EXPECT_EQ(box.contains(e.key), !e.deleted);
            call.emplace_back(e.key.asText(), e.deleted);
        }
        calls.push_back(call);
    });
    box.putAll({{"a", Value("1")}, {"b", Value("2")}});
    box.remove("a");
    box.clear();
    box.unlisten(id);
    box.put("c", Value("3"));
    using Call = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(calls,
              (std::vector<Call>{{{"a", false}, {"b", false}}, {{"a", true}}, {{"b", true}}}));
    EXPECT_EQ(boxtest::fileSize(store.dataFilePath("programListBox")),
              boxtest::frame(boxtest::textKey("c"), boxtest::textValue("3")).size());
}

TEST(BoxBasics, ClearTruncatesTheDataFile) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("campusBox");
    box.putAll({{"x", Value("1")}, {"y", Value("2")}});
    box.clear();
    EXPECT_EQ(box.count(), 0u);
    EXPECT_TRUE(box.values().empty());
    EXPECT_EQ(boxtest::fileSize(store.dataFilePath("campusBox")), 0u);
}

TEST(BoxBasics, UnwritableKeysAreRefusedBeforeAnythingChanges) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("programBox");
    box.put("kept", Value("1"));
    const auto before = boxtest::readFile(store.dataFilePath("programBox"));
    int notified = 0;
    box.listen([&](std::span<const BoxEvent>) { ++notified; });
    EXPECT_THROW(box.put(std::string(256, 'k'), Value("v")), BoxError);
    EXPECT_THROW(box.putAll({{"fine", Value("1")}, {std::string("\xC3\x28"), Value("2")}}),
                 BoxError);
    EXPECT_THROW(Key::fromInt(-1), BoxError);
    EXPECT_THROW(Key::fromInt(4294967296LL), BoxError);
    EXPECT_EQ(Key::fromInt(4294967295LL).asInt(), 4294967295u);
    box.put(std::string(255, 'k'), Value("longest"));  // 255 bytes still fit
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(box.contains("fine"));
    EXPECT_EQ(box.count(), 2u);
    EXPECT_GT(boxtest::fileSize(store.dataFilePath("programBox")), before.size());
}

}  // namespace
