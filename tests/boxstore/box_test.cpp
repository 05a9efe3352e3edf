// The box store through its API: reads, writes, key order, listeners, clearing and reopening.

#include "boxstore/box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>

#include "boxstore/error.h"
#include "boxstore/store.h"
#include "test_support.h"

using boxstore::Box;
using boxstore::BoxError;
using boxstore::BoxEvent;
using boxstore::Key;
using boxstore::Store;
using boxstore::Value;
using boxtest::kSep;
using boxtest::TempDir;

namespace {

Value record(const std::string& id, const std::string& name) {
    // The rank is fixed, so two records compare equal exactly when id and name match; the reopen
    // test relies on this to compare a whole record.
    return Value::map({{"id", id}, {"name", name}, {"rank", "0"}});
}

// Integer keys get a "#" so that they stay apart from text keys with the same digits: Key(5u)
// gives "#5", the text key "5" gives "5".
std::vector<std::string> textKeys(const Box& box) {
    std::vector<std::string> out;
    for (const Key& k : box.keys())
        out.push_back(k.isInt() ? "#" + std::to_string(k.asInt()) : k.asText());
    return out;
}

TEST(BoxBasics, OpenCreatesEmptyDataAndLockFiles) {
    TempDir dir;
    // Neither directory exists yet, so opening must create both. The separator appended to the
    // store path below must not show up doubled in the path that dataFilePath returns.
    const std::string nested = dir.file("nested") + kSep + "store";
    Store store(nested + kSep);
    Box& box = store.open("programBox");
    EXPECT_EQ(box.name(), "programbox");
    EXPECT_EQ(box.count(), 0u);
    EXPECT_EQ(boxtest::fileSize(nested + kSep + "programbox.cella"), 0u);
    EXPECT_EQ(boxtest::fileSize(nested + kSep + "programbox.lock"), 0u);
    EXPECT_EQ(store.dataFilePath("programBox"), nested + kSep + "programbox.cella");
    // Names differing only in case mean one box, so the very same object must come back, not a
    // second one over the same file.
    EXPECT_EQ(&store.open("PROGRAMBOX"), &box);
}

// A store directory whose name is not ASCII ("Zelvari fest" and a Malayalam word, then "été"),
// created with its parent: every file operation of the store takes the name as it is, also where
// the platform's narrow file names could not hold it.
TEST(BoxBasics, StoreDirectoryWithANonAsciiName) {
    TempDir dir;
    const std::string name = "Zelvari fest \xE0\xB4\xAB\xE0\xB4\xB2\xE0\xB4\x82";
    const std::string storeDir = dir.file(name) + kSep + "\xC3\xA9t\xC3\xA9";
    const std::string lock = storeDir + kSep + "programbox.lock";
    {
        Store store(storeDir);
        Box& box = store.open("programBox");
        box.put("1", Value("one"));
        // Replacing the value leaves a dead frame, which gives the compaction something to drop:
        // only the "uno" frame may remain.
        box.put("1", Value("uno"));
        box.compact();  // a new file renamed over the old one
        EXPECT_EQ(boxtest::readFile(store.dataFilePath("programBox")),
                  boxtest::frame(boxtest::textKey("1"), boxtest::textValue("uno")));
        EXPECT_TRUE(boxtest::exists(lock));
        // Closed by hand while the store still lives, to show that close itself removes the lock
        // file.
        box.close();
        EXPECT_FALSE(boxtest::exists(lock));
    }
    std::vector<std::string> names;
    // Looks at the parent directory without going through the store: a name converted wrongly on
    // the way would appear here with other bytes, or as an additional entry.
    for (const auto& e : std::filesystem::directory_iterator(boxtest::fsPath(dir.path()))) {
        names.push_back(boxtest::utf8(e.path().filename()));
    }
    EXPECT_EQ(names, std::vector<std::string>{name});
    Store store(storeDir);
    EXPECT_EQ(store.open("programBox").get("1")->asText(), "uno");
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
        // One dead frame comes from replacing "7" and one from removing "3"; removing the missing
        // key adds none. The same 2 must come out after reopening, when the count can only be
        // derived from the file.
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
    // Integers come first and in numeric order, 4 before 300. Texts follow by character code, not
    // by numeric value or alphabet: "10" is before "2" because '1' < '2', and "B" is before "a".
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
            // Holds for both kinds of event: a put key is already present and a deleted one
            // already gone when the listener runs.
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
    // One inner list per write, not per key: putAll reports two events in one call, and clear
    // reports only "b" because "a" was removed before. The put of "c" is absent since the listener
    // was taken off first.
    EXPECT_EQ(calls,
              (std::vector<Call>{{{"a", false}, {"b", false}}, {{"a", true}}, {{"b", true}}}));
    // The clear emptied the file, so the single frame of "c" is all it holds; nothing of "a", "b"
    // or the removal is left.
    EXPECT_EQ(boxtest::fileSize(store.dataFilePath("programListBox")),
              boxtest::frame(boxtest::textKey("c"), boxtest::textValue("3")).size());
}

TEST(BoxBasics, ListenersMayReadButNotWriteAndTheirErrorsComeAfterTheWrite) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("b");
    std::string seen;
    bool refused = false;
    box.listen([&](std::span<const BoxEvent>) {
        // The fallback tells the order apart: a listener run before the change reached memory
        // would see "none".
        seen = box.get("k", Value("none")).asText();
        // The refusal is caught here so that the runtime_error below, and not the BoxError, is
        // what reaches the caller of the outer put.
        try {
            box.put("other", Value("x"));
        } catch (const BoxError&) {
            refused = true;
        }
        throw std::runtime_error("listener failed");
    });
    EXPECT_THROW(box.put("k", Value("v")), std::runtime_error);
    EXPECT_EQ(seen, "v");
    EXPECT_TRUE(refused);
    EXPECT_FALSE(box.contains("other"));
    // Closed before a second store opens the same box, so the value checked next is read from the
    // file and not from this box's memory.
    box.close();
    Store again(dir.path());
    EXPECT_EQ(again.open("b").get("k")->asText(), "v") << "the write happened all the same";
}

TEST(BoxBasics, ClosedBoxRefusesWritesAndOpensAgainUnderTheSameHandle) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("b");
    box.put("k", Value("v"));
    box.close();
    EXPECT_THROW(box.put("k", Value("w")), BoxError);
    EXPECT_EQ(box.count(), 0u);
    // The reference taken before the close stays usable: opening again fills the same object from
    // the file, as the next line shows through the old handle.
    EXPECT_EQ(&store.open("b"), &box);
    EXPECT_EQ(box.get("k")->asText(), "v");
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
    // 0xC3 announces a two-byte character, but 0x28 is no continuation byte, so the second key is
    // not valid UTF-8. The good entry stands first on purpose: a batch written entry by entry
    // would leave "fine" behind.
    EXPECT_THROW(box.putAll({{"fine", Value("1")}, {std::string("\xC3\x28"), Value("2")}}),
                 BoxError);
    EXPECT_THROW(box.remove(std::string(256, 'k')), BoxError);
    EXPECT_THROW(Key::fromInt(-1), BoxError);
    // 4294967296 is 2^32, one more than an unsigned 32-bit key can hold; the next line checks that
    // the largest one is accepted.
    EXPECT_THROW(Key::fromInt(4294967296LL), BoxError);
    EXPECT_EQ(Key::fromInt(4294967295LL).asInt(), 4294967295u);
    box.put(std::string(255, 'k'), Value("longest"));  // 255 bytes still fit
    // Only the 255-byte put may have notified; each refused call above would have raised the
    // number.
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(box.contains("fine"));
    EXPECT_EQ(box.count(), 2u);
    EXPECT_GT(boxtest::fileSize(store.dataFilePath("programBox")), before.size());
}

}  // namespace

namespace {

// Key order computed independently: UTF-8 decoded to UTF-16 code units, compared as such.
std::u16string utf16(const std::string& s) {
    // Expects valid UTF-8: the length is taken from the lead byte alone and continuation bytes are
    // not checked.
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int n;
        if (c < 0x80) {
            cp = c, n = 1;
        } else if (c < 0xE0) {
            cp = c & 0x1F, n = 2;
        } else if (c < 0xF0) {
            cp = c & 0x0F, n = 3;
        } else {
            cp = c & 0x07, n = 4;
        }
        // Each continuation byte adds six bits. For C3 A9 the lead byte leaves 0x03, and (0x03 <<
        // 6) | 0x29 gives U+00E9.
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += static_cast<std::size_t>(n);
        // Characters beyond U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving D83D DE00. It therefore sorts before U+E000, while its UTF-8 bytes (F0...) sort
        // after those of U+E000 (EE...). Comparing bytes would give another order.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Carries the box key together with the plain fields it was made from. Ordering uses only those
// fields, never Key's own comparison, so a mistake there cannot hide in the model as well.
struct ModelKey {
    bool isInt;
    std::uint32_t n;
    std::u16string text;
    Key key;
    bool operator<(const ModelKey& o) const {
        // For a mixed pair the integer is the smaller one, whatever the values are.
        if (isInt != o.isInt) return isInt;
        return isInt ? n < o.n : text < o.text;
    }
};

TEST(BoxModel, RandomWritesMatchAModelAcrossReopens) {
    // Keys of every shape: integers, short and long texts, characters on both sides of the
    // surrogate range.
    const std::vector<std::string> syllables = {"a",
                                                "b",
                                                "Z",
                                                "9",
                                                "\xC3\xA9",
                                                "\xE4\xB8\x80",
                                                "\xEE\x80\x80",
                                                "\xEF\xBF\xBD",
                                                "\xF0\x9F\x98\x80"};
    // A fixed seed makes each run produce the same keys and operations, so a failure can be
    // repeated.
    std::mt19937 rng(99);
    std::vector<ModelKey> keys;
    for (std::uint32_t i = 0; i < 200; ++i) keys.push_back({true, i * 7919u, {}, Key(i * 7919u)});
    for (int i = 0; i < 500; ++i) {
        std::string t;
        // At most 12 syllables of up to 4 bytes make 48 bytes, well within the 255-byte key limit.
        // Short texts can come up twice; both copies then name one entry in the model and in the
        // box.
        const int len = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < len; ++k) t += syllables[rng() % syllables.size()];
        keys.push_back({false, 0, utf16(t), Key(t)});
    }
    std::map<ModelKey, std::int64_t> model;
    // A failed ASSERT leaves only this lambda, not the test. The order matters: the values below
    // are matched by position, which means something only once count and keys agree.
    auto check = [&](const Box& box) {
        ASSERT_EQ(box.count(), model.size());
        std::vector<Key> want;
        for (const auto& [k, v] : model) want.push_back(k.key);
        ASSERT_EQ(box.keys(), want);
        std::size_t i = 0;
        box.forEach([&](const Key&, const Value& v) {
            EXPECT_EQ(v.asInt(), std::next(model.begin(), static_cast<long>(i))->second);
            ++i;
        });
    };

    TempDir dir;
    // The store ends with each round while the model and the generator carry on, so the check at
    // the start of the second and third rounds compares the model with what was read back from the
    // file.
    for (int round = 0; round < 3; ++round) {
        Store store(dir.path());
        Box& box = store.open("model");
        check(box);
        for (int op = 0; op < 1000; ++op) {
            const auto& k = keys[rng() % keys.size()];
            const int what = static_cast<int>(rng() % 10);
            // Of the ten outcomes, 0 to 4 put, 5 to 7 remove and 8 to 9 write a batch.
            if (what < 5) {
                box.put(k.key, Value::integer(op));
                model[k] = op;
            } else if (what < 8) {
                box.remove(k.key);
                model.erase(k);
            } else {
                std::vector<std::pair<Key, Value>> batch;
                for (int b = 0; b < 20; ++b) {
                    const auto& bk = keys[rng() % keys.size()];
                    // A key may be drawn twice within one batch. The later value must win, as it
                    // does in the model, and the values differ within the batch, so keeping the
                    // earlier one would be noticed.
                    batch.emplace_back(bk.key, Value::integer(op * 100 + b));
                    model[bk] = op * 100 + b;
                }
                box.putAll(std::move(batch));
            }
            ASSERT_EQ(box.contains(k.key), model.count(k) == 1);
        }
        check(box);
    }
}

TEST(BoxModel, ThousandsOfKeysInEveryOrderSurviveGrowingShrinkingAndReopening) {
    // Enough keys, in runs, that the index fills, splits, merges and reuses its blocks: each
    // stage is compared with a model, and again after the box is read back from its file.
    enum class Order { Ascending, Descending, Interleaved };
    for (const Order order : {Order::Ascending, Order::Descending, Order::Interleaved}) {
        SCOPED_TRACE(static_cast<int>(order));
        constexpr int kCount = 3000;
        std::vector<std::uint32_t> ids;
        for (int i = 0; i < kCount; ++i) {
            // Interleaved works inwards from both ends: 0, 2999, 1, 2998 and so on, up to 1499 and
            // 1500. Each order visits every number once.
            const int j = order == Order::Descending    ? kCount - 1 - i
                          : order == Order::Interleaved ? (i % 2 ? kCount - 1 - i / 2 : i / 2)
                                                        : i;
            // Multiples of 3 leave gaps, so the ids run from 0 to 8997.
            ids.push_back(static_cast<std::uint32_t>(j) * 3u);
        }
        std::map<std::uint32_t, std::int64_t> model;
        const auto check = [&](const Box& box) {
            ASSERT_EQ(box.count(), model.size());
            std::vector<Key> want;
            for (const auto& entry : model) want.push_back(Key(entry.first));
            ASSERT_EQ(box.keys(), want);
            // Probes both ends, the two neighbours in the middle where the interleaved order
            // finishes, and 9000, which is just past the last id and never present.
            for (const std::uint32_t id : {0u, 3u, 4497u, 4500u, 8997u, 9000u}) {
                const auto got = box.get(Key(id));
                ASSERT_EQ(got.has_value(), model.count(id) == 1) << id;
                if (got) {
                    // model[id] would insert a missing id, but the assertion above lets only ids
                    // that the model holds get this far.
                    EXPECT_EQ(got->asInt(), model[id]) << id;
                }
            }
        };
        TempDir dir;
        {
            Store store(dir.path());
            Box& box = store.open("grow");
            for (const std::uint32_t id : ids) {
                box.put(Key(id), Value::integer(id));
                model[id] = id;
            }
            check(box);
            // Most keys go: blocks empty out and merge.
            for (const std::uint32_t id : ids) {
                // The survivors are the multiples of 21, 429 of the 3000 keys.
                if (id % 7 == 0) continue;
                box.remove(Key(id));
                model.erase(id);
            }
            check(box);
            // Half come back, in between the survivors: freed blocks are taken again.
            for (const std::uint32_t id : ids) {
                if (id % 2 != 0) continue;
                // This writes 1500 even ids: 215 replace survivors and 1285 are new, making 1714
                // entries. The negated value shows whether a survivor was really replaced. Without
                // the cast, negating the unsigned id would wrap, 6 becoming 4294967290.
                box.put(Key(id), Value::integer(-static_cast<std::int64_t>(id)));
                model[id] = -static_cast<std::int64_t>(id);
            }
            check(box);
        }
        Store store(dir.path());
        Box& box = store.open("grow");
        check(box);
        for (const std::uint32_t id : ids) {  // and once more over the index read from the file
            // Some of these ids are already gone, such as 15, so removing absent keys from the
            // reloaded index is covered too.
            if (id % 5 != 0) continue;
            box.remove(Key(id));
            model.erase(id);
        }
        check(box);
    }
}

}  // namespace
