// A box opened on a data file that holds frames reads that file where it lies, mapped, and keeps
// what it writes afterwards beside it: it must read, append, compact, refill, clear and fail
// exactly as a box holding a copy would, and let go of the mapping whenever the file is replaced
// or truncated (Windows refuses both while a view of the file is mapped, so under Wine these
// tests fail when a path forgets to).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "boxstore/box.h"
#include "boxstore/entry_batch.h"
#include "boxstore/error.h"
#include "boxstore/store.h"
#include "test_support.h"

using boxstore::Box;
using boxstore::BoxError;
using boxstore::EntryBatch;
using boxstore::Key;
using boxstore::Store;
using boxstore::Value;
using boxtest::TempDir;

namespace {

using Content = std::map<std::string, std::string>;

const std::string kLong = "a key well longer than eight bytes, read through its frame";

Value record(const std::string& name) { return Value::map({{"name", name}, {"rank", "0"}}); }

// What a box holds, as text keys and names.
Content contentOf(const Box& box) {
    Content out;
    box.forEach([&](const Key& k, const Value& v) { out[k.asText()] = v.find("name")->asText(); });
    return out;
}

// A data file of 300 records and a long key written by an earlier open, large enough (over
// 128 KB) that the next open maps it; some records replaced, so that the file holds dead frames.
Content writeEarlier(const std::string& dir) {
    Content c;
    Store store(dir);
    Box& box = store.open("b");
    std::vector<std::pair<Key, Value>> entries;
    const std::string pad(500, '.');
    for (int i = 0; i < 300; ++i) {
        const std::string k = std::to_string(i);
        entries.emplace_back(k, record("first " + k + pad));
        c[k] = "first " + k + pad;
    }
    entries.emplace_back(kLong, record("long"));
    c[kLong] = "long";
    box.putAll(std::move(entries));
    for (int i = 0; i < 20; ++i) {
        const std::string k = std::to_string(i * 7);
        box.put(k, record("again " + k));
        c[k] = "again " + k;
    }
    box.close();
    EXPECT_GT(boxtest::fileSize(store.dataFilePath("b")), 150'000u);
    return c;
}

void expectMapped(const std::string& path, bool mapped, const char* when) {
    if (const auto seen = boxtest::mappedByThisProcess(path)) {
        EXPECT_EQ(*seen, mapped) << when;
    }
}

TEST(MappedBox, ReadsAppendsAndReopensLikeACopy) {
    TempDir dir;
    Content expected = writeEarlier(dir.path());
    const std::string path = dir.file("b.cella");
    const auto before = boxtest::fileSize(path);
    {
        Store store(dir.path());
        Box& box = store.open("b");
        expectMapped(path, true, "after open");
        EXPECT_EQ(contentOf(box), expected);
        EXPECT_EQ(box.deletedCount(), 20u);
        EXPECT_EQ(box.get(kLong)->find("name")->asText(), "long");
        const std::string_view names[] = {"name"};
        std::size_t visited = 0;
        box.forEachTextFields(names, [&](const Key& k, const boxstore::TextFields& f) {
            EXPECT_EQ(std::string(f[0].text), expected[k.asText()]);
            ++visited;
        });
        EXPECT_EQ(visited, expected.size());

        // Appends land behind the mapped part; both parts read alike.
        box.put("new", record("new"));
        box.put("5", record("changed 5"));
        box.remove("6");
        box.put(kLong + " too", record("long too"));
        expected["new"] = "new";
        expected["5"] = "changed 5";
        expected.erase("6");
        expected[kLong + " too"] = "long too";
        EXPECT_EQ(contentOf(box), expected);
        EXPECT_GT(boxtest::fileSize(path), before);
        expectMapped(path, true, "after appends");
    }
    Store store(dir.path());
    EXPECT_EQ(contentOf(store.open("b")), expected);
}

// Every change that replaces or truncates the data file of a mapped box, and each one failing
// where it can be made to fail on every platform (a directory standing where the compaction file
// is made). After each: the content, the mapping let go of (or taken back after a failure),
// writes going on, and the same content after a reopen.
TEST(MappedBox, ReplacesAndTruncatesItsFileOnlyAfterLettingGoOfIt) {
    struct Case {
        const char* name;
        std::function<void(Box&, Content&)> change;
        bool fails;
    };
    const auto refillOf = [](Box& box, Content& c, bool ahead) {
        EntryBatch batch;
        c.clear();
        for (int i = 0; i < 50; ++i) {
            const std::string k = "r" + std::to_string(i);
            batch.add(k, record("refill " + k));
            c[k] = "refill " + k;
        }
        batch.indexKeys();
        if (ahead) batch.writeAhead(box.refillPath());
        box.replaceAll(std::move(batch));
    };
    const std::vector<Case> cases = {
        {"compacted", [](Box& box, Content&) { box.compact(); }, false},
        {"compacted by itself after the 61st replacement",
         [](Box& box, Content& c) {
             for (int i = 0; i < 41; ++i) {
                 box.put("7", record("seven " + std::to_string(i)));
                 c["7"] = "seven " + std::to_string(i);
             }
             EXPECT_EQ(box.deletedCount(), 0u);
         },
         false},
        {"refilled", [&](Box& box, Content& c) { refillOf(box, c, false); }, false},
        {"refilled from a file written ahead",
         [&](Box& box, Content& c) { refillOf(box, c, true); }, false},
        {"cleared",
         [](Box& box, Content& c) {
             box.clear();
             c.clear();
         },
         false},
        {"cleared, then refilled by the next write",
         [](Box& box, Content& c) {
             box.clearDeferred();
             box.put("only", record("only"));
             c = {{"only", "only"}};
         },
         false},
        {"compaction fails", [](Box& box, Content&) { box.compact(); }, true},
        {"refill fails", [&](Box& box, Content& c) { refillOf(box, c, false); }, true},
        {"refill whose file written ahead has gone: written by the replace",
         [&](Box& box, Content& c) {
             EntryBatch batch;
             batch.add("w", record("w"));
             const std::string ahead = box.refillPath();
             batch.writeAhead(ahead);
             std::filesystem::remove(boxtest::fsPath(ahead));  // its rename fails
             box.replaceAll(std::move(batch));
             c = {{"w", "w"}};
         },
         false},
    };
    for (const Case& c : cases) try {
            SCOPED_TRACE(c.name);
            TempDir dir;
            Content expected = writeEarlier(dir.path());
            const std::string path = dir.file("b.cella");
            {
                Store store(dir.path());
                Box& box = store.open("b");
                expectMapped(path, true, "after open");
                if (c.fails) {
                    std::filesystem::create_directory(boxtest::fsPath(dir.file("b.cellac")));
                    Content ignored = expected;
                    EXPECT_THROW(c.change(box, ignored), BoxError);
                    std::filesystem::remove(boxtest::fsPath(dir.file("b.cellac")));
                    expectMapped(path, true, "taken back after the failure");
                } else {
                    c.change(box, expected);
                    expectMapped(path, false, "after the change");
                }
                EXPECT_EQ(contentOf(box), expected);
                box.put("after", record("after"));
                expected["after"] = "after";
                EXPECT_EQ(contentOf(box), expected);
            }
            Store store(dir.path());
            EXPECT_EQ(contentOf(store.open("b")), expected);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
}

#ifndef _WIN32
// The file size limit that makes writes fail part-way exists on POSIX only.
TEST(MappedBox, AFailedAppendTakesItsFileBack) {
    TempDir dir;
    const Content earlier = writeEarlier(dir.path());
    const int status = boxtest::exitStatusInChild([&](int& failures) {
        Store store(dir.path());
        Box& box = store.open("b");
        const std::string path = store.dataFilePath("b");
        const auto before = boxtest::readFile(path);
        CHILD_CHECK(boxtest::limitFileSize(before.size() + 20));
        bool threw = false;
        try {
            box.putAll({{"x", record(std::string(500, 'x'))}, {kLong, record("not stored")}});
        } catch (const BoxError&) {
            threw = true;
        }
        CHILD_CHECK(threw);
        CHILD_CHECK(boxtest::readFile(path) == before);
        CHILD_CHECK(contentOf(box) == earlier);
        CHILD_CHECK(boxtest::mappedByThisProcess(path).value_or(true));
        CHILD_CHECK(boxtest::limitFileSize(boxtest::kNoFileSizeLimit));
        box.put("y", record("y"));
        Content expected = earlier;
        expected["y"] = "y";
        CHILD_CHECK(contentOf(box) == expected);
    });
    ASSERT_EQ(status, 0);
    Store store(dir.path());
    Content expected = earlier;
    expected["y"] = "y";
    EXPECT_EQ(contentOf(store.open("b")), expected);
}
#endif

}  // namespace
