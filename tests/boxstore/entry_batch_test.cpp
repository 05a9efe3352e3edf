// Entry batches: a batch put must be indistinguishable from putAll of the same entries (file
// bytes, entries, dead frames, events), refuse unwritable keys when they are added, and undo
// itself like putAll when the file write fails.

#include "boxstore/entry_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "boxstore/box.h"
#include "boxstore/error.h"
#include "boxstore/store.h"
#include "test_support.h"

using boxstore::Box;
using boxstore::BoxError;
using boxstore::BoxEvent;
using boxstore::EntryBatch;
using boxstore::Key;
using boxstore::Store;
using boxstore::Value;
using boxtest::ByteVec;
using boxtest::TempDir;

namespace {

using Entries = std::vector<std::pair<Key, Value>>;
using Events = std::vector<std::pair<std::string, bool>>;

std::string shown(const Key& k) { return k.isInt() ? "#" + std::to_string(k.asInt()) : k.asText(); }

// An event as the tests compare it; the one event of a replace names the whole box.
std::pair<std::string, bool> shown(const BoxEvent& e) {
    if (e.wholeBox) return {"whole box", false};
    return {shown(e.key), e.deleted};
}

Value record(const std::string& id, const std::string& name) {
    return Value::map({{"id", id}, {"name", name}, {"rank", "0"}});
}

EntryBatch batchOf(const Entries& entries) {
    EntryBatch batch;
    batch.reserve(64);  // too little for most cases: the frames outgrow it
    for (const auto& [k, v] : entries) batch.add(k, v);
    return batch;
}

// What a box shows from outside after a write.
struct Observed {
    ByteVec file;
    Entries entries;
    std::size_t deleted = 0;
    Events events;
    bool operator==(const Observed&) const = default;
};

void PrintTo(const Observed& o, std::ostream* os) {
    *os << o.file.size() << " bytes, " << o.entries.size() << " entries, " << o.deleted << " dead, "
        << o.events.size() << " events";
}

// A box prepared by `before`, then written by `write`, observed.
Observed observe(const std::function<void(Box&)>& before, const std::function<void(Box&)>& write) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("programListBox");
    before(box);
    Observed o;
    box.listen([&](std::span<const BoxEvent> es) {
        for (const auto& e : es) o.events.push_back(shown(e));
    });
    write(box);
    o.file = boxtest::readFile(store.dataFilePath("programListBox"));
    box.forEach([&](const Key& k, const Value& v) { o.entries.emplace_back(k, v); });
    o.deleted = box.deletedCount();
    return o;
}

TEST(EntryBatch, PutsLikePutAllOfTheSameEntries) {
    const std::string longKey(200, 'L');  // compared through its frame in the index
    Entries mixed = {
        {"7", record("7", "Asha")},
        {Key(3u), Value::integer(42)},
        {longKey, Value::list({Value(), Value::real(1.5), Value::boolean(true)})},
        {"7", record("7", "Asha again")},  // named twice: the later value wins, one dead frame
        {"\xE0\xB4\xAE", Value::bigInt("18446744073709551615")},
        {"", Value("empty key")},
    };
    Entries hundred;
    for (int i = 0; i < 100; ++i) hundred.emplace_back(std::to_string(i), Value("v"));
    Entries replaceMany;  // 61 dead frames over 100 live entries: the write compacts the box
    for (int i = 0; i < 61; ++i) replaceMany.emplace_back(std::to_string(i), Value("new"));

    struct Case {
        const char* name;
        std::function<void(Box&)> before;
        Entries entries;
        std::size_t deadAfter;
    };
    const std::vector<Case> cases = {
        {"into an empty box", [](Box&) {}, mixed, 1},
        {"appended to a box with content",
         [&](Box& b) {
             b.putAll({{"7", Value("old")}, {"old", Value("o")}, {longKey, Value("old long")}});
         },
         mixed, 3},
        {"after a deferred clear",
         [&](Box& b) {
             b.putAll({{"7", Value("old")}, {"old", Value("o")}});
             b.clearDeferred();
         },
         mixed, 1},
        {"replacing enough to compact", [&](Box& b) { b.putAll(Entries(hundred)); }, replaceMany,
         0},
        {"empty, after a deferred clear",
         [](Box& b) {
             b.put("old", Value("o"));
             b.clearDeferred();
         },
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Observed viaPutAll =
            observe(c.before, [&](Box& box) { box.putAll(Entries(c.entries)); });
        const Observed viaBatch = observe(c.before, [&](Box& box) {
            EntryBatch batch = batchOf(c.entries);
            EXPECT_EQ(batch.size(), c.entries.size());
            box.putAll(std::move(batch));
            EXPECT_TRUE(batch.empty());  // NOLINT(bugprone-use-after-move): documented state
            EXPECT_EQ(batch.byteSize(), 0u);
        });
        EXPECT_EQ(viaBatch, viaPutAll);
        EXPECT_EQ(viaBatch.deleted, c.deadAfter);
    }

    // One event per entry, in the order added; the batch holds exactly the frames the file gets.
    const Observed fresh = observe([](Box&) {}, [&](Box& box) { box.putAll(batchOf(mixed)); });
    Events expected;
    for (const auto& [k, v] : mixed) expected.emplace_back(shown(k), false);
    EXPECT_EQ(fresh.events, expected);
    EXPECT_EQ(fresh.file.size(), batchOf(mixed).byteSize());
}

TEST(EntryBatch, RefusesUnwritableKeysWhenAdded) {
    EntryBatch batch;
    batch.add("a", Value("1"));
    const std::size_t bytes = batch.byteSize();
    for (const std::string& bad : {std::string(256, 'x'), std::string("\xC3\x28")}) {
        EXPECT_THROW(batch.add(bad, Value("2")), BoxError);
        EXPECT_EQ(batch.size(), 1u);
        EXPECT_EQ(batch.byteSize(), bytes);
    }
    batch.add(std::string(255, 'y'), Value("3"));
    EXPECT_EQ(batch.size(), 2u);
    batch.clear();
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(batch.byteSize(), 0u);

    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("b");
    box.close();
    EntryBatch late = batchOf({{"k", Value("v")}});
    EXPECT_THROW(box.putAll(std::move(late)), BoxError);
}

#ifndef _WIN32
// The file size limit that makes writes fail part-way exists on POSIX only.
TEST(EntryBatch, AFailedWriteIsUndoneLikePutAll) {
    TempDir dir;
    const int status = boxtest::exitStatusInChild([&](int& failures) {
        Store store(dir.path());
        Box& box = store.open("b");
        box.putAll({{"a", Value("small")}, {"z", Value("zed")}});
        const std::string path = store.dataFilePath("b");
        const ByteVec before = boxtest::readFile(path);
        Events events;
        box.listen([&](std::span<const BoxEvent> es) {
            for (const auto& e : es) events.push_back(shown(e));
        });
        const Value big(std::string(1000, 'x'));
        const auto refused = [&](Entries entries) {
            try {
                box.putAll(batchOf(entries));
            } catch (const BoxError&) {
                return true;
            }
            return false;
        };

        // Appending: the file may grow by 20 bytes only, so the frames reach it in part.
        CHILD_CHECK(boxtest::limitFileSize(before.size() + 20));
        CHILD_CHECK(refused({{"c", Value("fits")}, {"a", big}, {"c", Value("again")}}));
        CHILD_CHECK(!box.contains("c"));
        CHILD_CHECK(box.get("a") == Value("small"));
        CHILD_CHECK(box.count() == 2u);
        CHILD_CHECK(box.deletedCount() == 0u);
        CHILD_CHECK(boxtest::readFile(path) == before);
        // Put in order, then taken back in order: each key as it is now.
        CHILD_CHECK((
            events ==
            Events{
                {"c", false}, {"a", false}, {"c", false}, {"c", true}, {"a", false}, {"c", true}}));

        // After a deferred clear: the replacement file cannot be written; the old one stays,
        // and the box holds its entries again.
        box.clearDeferred();
        events.clear();
        CHILD_CHECK(boxtest::limitFileSize(10));
        CHILD_CHECK(refused({{"x", big}, {"a", Value("new")}}));
        CHILD_CHECK(box.get("a") == Value("small"));
        CHILD_CHECK(box.get("z") == Value("zed"));
        CHILD_CHECK(box.count() == 2u);
        CHILD_CHECK(boxtest::readFile(path) == before);
        CHILD_CHECK(!boxtest::exists(store.directory() + "/b.cellac"));
        CHILD_CHECK((
            events ==
            Events{
                {"x", false}, {"a", false}, {"x", true}, {"a", true}, {"a", false}, {"z", false}}));

        CHILD_CHECK(boxtest::limitFileSize(boxtest::kNoFileSizeLimit));
        box.clearDeferred();
        box.putAll(batchOf({{"n", Value("new")}}));  // the refill, at last
        CHILD_CHECK(boxtest::readFile(path) ==
                    boxtest::frame(boxtest::textKey("n"), boxtest::textValue("new")));
    });
    ASSERT_EQ(status, 0);
    Store store(dir.path());
    EXPECT_EQ(store.open("b").keys(), std::vector<Key>{"n"});
}

#endif

// A refill swaps the whole content in one step: readers see the old entries, then the new ones,
// never an empty box; listeners hear once; the file is replaced by rename; a write that fails
// leaves the old content in memory and on disk.
TEST(ReplaceAll, SwapsTheWholeContentInOneStep) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("b");
    box.putAll({{"1", Value("one")}, {"2", Value("two")}});
    const std::string path = store.dataFilePath("b");
    const ByteVec oldFile = boxtest::readFile(path);

    int calls = 0;
    std::vector<std::size_t> countsSeen;
    Events events;
    box.listen([&](std::span<const BoxEvent> es) {
        ++calls;
        countsSeen.push_back(box.count());
        for (const auto& e : es) events.push_back(shown(e));
    });

    // The write fails (a directory stands where the new file is made): old content, old file.
    std::filesystem::create_directory(dir.file("b.cellac"));
    EXPECT_THROW(box.replaceAll(batchOf({{"3", Value("three")}})), BoxError);
    EXPECT_EQ(box.keys(), (std::vector<Key>{"1", "2"}));
    EXPECT_EQ(box.get("2"), Value("two"));
    EXPECT_EQ(boxtest::readFile(path), oldFile);
    EXPECT_EQ(events, (Events{{"whole box", false}, {"whole box", false}})) << "there and back";
    std::filesystem::remove(dir.file("b.cellac"));

    calls = 0;
    countsSeen.clear();
    events.clear();
    box.replaceAll(batchOf({{"3", Value("three")}, {"2", Value("two again")}}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(countsSeen, std::vector<std::size_t>{2}) << "never empty, even for listeners";
    EXPECT_EQ(events, (Events{{"whole box", false}}));
    EXPECT_EQ(box.get("2"), Value("two again"));
    EXPECT_FALSE(box.contains("1"));
    EXPECT_EQ(
        boxtest::readFile(path),
        boxtest::concat({boxtest::frame(boxtest::textKey("3"), boxtest::textValue("three")),
                         boxtest::frame(boxtest::textKey("2"), boxtest::textValue("two again"))}));

    box.put("4", Value("four"));  // appended to the new file
    box.close();
    Store again(dir.path());
    EXPECT_EQ(again.open("b").keys(), (std::vector<Key>{"2", "3", "4"}));
}

// A batch whose keys were indexed ahead (by a download's worker, away from the event loop) replaces
// the content exactly as one indexed by the replace itself: same file, entries, dead frames and
// events, failed writes undone alike, and later writes and lookups of long, short, integer and
// repeated keys alike. Adding after indexing drops the index, and the result is still right.
TEST(ReplaceAll, AKeyIndexBuiltAheadGivesTheSameBox) {
    Entries entries;
    for (int i = 0; i < 700; ++i) {
        entries.emplace_back(Key(std::to_string(i * 7919 % 1000)), record(std::to_string(i), "n"));
        if (i % 50 == 0) entries.emplace_back(Key(std::uint32_t(i)), Value::integer(i));
    }
    entries.emplace_back(Key("a key well longer than eight bytes"), Value("long"));
    entries.emplace_back(Key("a key well longer than eight bytes, too"), Value("longer"));
    entries.emplace_back(Key("5"), Value("five again"));  // named twice: one dead frame
    const auto before = [](Box& box) {
        box.putAll({{"old", Value("gone")}, {"5", Value("five")}});
    };
    const auto replaceThenWrite = [](EntryBatch batch, bool ahead, bool addAfter) {
        return [batch = std::make_shared<EntryBatch>(std::move(batch)), ahead, addAfter](Box& box) {
            if (ahead) batch->indexKeys();
            if (addAfter) batch->add(Key("added"), Value("after the index"));
            box.replaceAll(std::move(*batch));
            box.put("a key well longer than eight bytes", Value("changed"));
            box.remove(Key(std::uint32_t(100)));
            EXPECT_EQ(box.get("5"), Value("five again"));
            EXPECT_FALSE(box.contains("old"));
        };
    };
    for (const bool addAfter : {false, true}) {
        SCOPED_TRACE(addAfter ? "added after indexing" : "indexed last");
        const Observed plain = observe(before, replaceThenWrite(batchOf(entries), false, addAfter));
        const Observed ahead = observe(before, replaceThenWrite(batchOf(entries), true, addAfter));
        EXPECT_EQ(ahead, plain);
        EXPECT_EQ(ahead.deleted, plain.deleted);
        EXPECT_GE(plain.deleted, 1u);
    }

    // A replace that fails brings the old content back with an index built ahead too.
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("b");
    box.putAll({{"1", Value("one")}});
    EntryBatch batch = batchOf(entries);
    batch.indexKeys();
    std::filesystem::create_directory(dir.file("b.cellac"));
    EXPECT_THROW(box.replaceAll(std::move(batch)), BoxError);
    EXPECT_EQ(box.keys(), (std::vector<Key>{"1"}));
    EXPECT_EQ(box.get("1"), Value("one"));
}

// A batch written ahead on another thread (a download's worker) is the new data file already:
// the replace renames it into place and gives the same box, file and events as a replace that
// writes the file itself. A put made while the file was being written is replaced with the rest
// of the old content; a put after the replace lands behind the batch in the new file.
TEST(ReplaceAll, ABatchWrittenAheadIsRenamedIntoPlace) {
    Entries entries;
    for (int i = 0; i < 500; ++i) entries.emplace_back(Key(std::to_string(i)), record("r", "n"));
    entries.emplace_back(Key("a key well longer than eight bytes"), Value("long"));
    const auto before = [](Box& box) {
        box.putAll({{"old", Value("gone")}, {"5", Value("five")}});
    };
    const auto refill = [&](bool ahead) {
        return [&, ahead](Box& box) {
            EntryBatch batch = batchOf(entries);
            batch.indexKeys();
            const std::string path = box.refillPath();
            std::thread worker([&] {
                if (ahead) batch.writeAhead(path);
            });
            box.put("5", Value("put meanwhile"));
            worker.join();
            EXPECT_EQ(boxtest::exists(path), ahead);
            if (ahead) {
                EXPECT_EQ(boxtest::fileSize(path), batch.byteSize());
            }
            box.replaceAll(std::move(batch));
            EXPECT_FALSE(boxtest::exists(path)) << "renamed into place";
            box.put("after", Value("behind the batch"));
        };
    };
    const Observed written = observe(before, refill(true));
    EXPECT_EQ(written, observe(before, refill(false)));
    const ByteVec later =
        boxtest::frame(boxtest::textKey("after"), boxtest::textValue("behind the batch"));
    ASSERT_EQ(written.file.size(), batchOf(entries).byteSize() + later.size());
    EXPECT_TRUE(std::equal(later.begin(), later.end(), written.file.end() - later.size()))
        << "the later put is behind the batch";

    // Opened again, the box holds the batch and the later put, and nothing of the old content.
    TempDir dir;
    {
        Store store(dir.path());
        Box& box = store.open("b");
        before(box);
        refill(true)(box);
    }
    Store store(dir.path());
    Box& box = store.open("b");
    EXPECT_EQ(box.count(), entries.size() + 1);
    EXPECT_EQ(box.get("5"), record("r", "n"));
    EXPECT_FALSE(box.contains("old"));
}

// A file written ahead never outlives its use: a change of the batch, a batch dropped unused, a
// replace that cannot take it (written for another box, or gone meanwhile) and the next open
// after a process ended before its replace all delete it; the replace then writes the file.
TEST(ReplaceAll, AFileWrittenAheadNeverOutlivesItsUse) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("b");
    Box& other = store.open("c");
    const std::string path = store.dataFilePath("b");
    const auto aheadFiles = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(boxtest::fsPath(dir.path()))) {
            const std::string name = boxtest::utf8(e.path().filename());
            if (name.ends_with(".cellan")) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto fileOf = [](const std::vector<std::pair<std::string, std::string>>& kv) {
        ByteVec out;
        for (const auto& [k, v] : kv) {
            const ByteVec f = boxtest::frame(boxtest::textKey(k), boxtest::textValue(v));
            out.insert(out.end(), f.begin(), f.end());
        }
        return out;
    };

    {
        SCOPED_TRACE("changed after it was written");
        EntryBatch batch = batchOf({{"1", Value("one")}});
        batch.writeAhead(box.refillPath());
        EXPECT_EQ(aheadFiles().size(), 1u);
        batch.add("2", Value("two"));
        EXPECT_TRUE(aheadFiles().empty());
        box.replaceAll(std::move(batch));
        EXPECT_EQ(boxtest::readFile(path), fileOf({{"1", "one"}, {"2", "two"}}));
    }
    {
        SCOPED_TRACE("dropped unused");
        EntryBatch batch = batchOf({{"1", Value("one")}});
        batch.writeAhead(box.refillPath());
        EXPECT_EQ(aheadFiles().size(), 1u);
    }
    EXPECT_TRUE(aheadFiles().empty());
    {
        SCOPED_TRACE("written for another box");
        EntryBatch batch = batchOf({{"x", Value("for b")}});
        batch.writeAhead(other.refillPath());
        box.replaceAll(std::move(batch));
        EXPECT_EQ(box.keys(), std::vector<Key>{"x"});
        EXPECT_EQ(boxtest::readFile(path), fileOf({{"x", "for b"}}));
        EXPECT_EQ(other.count(), 0u);
        EXPECT_EQ(boxtest::fileSize(store.dataFilePath("c")), 0u);
        EXPECT_TRUE(aheadFiles().empty());
    }
    {
        SCOPED_TRACE("gone meanwhile: the box was closed and opened again");
        EntryBatch batch = batchOf({{"y", Value("why")}});
        const std::string ahead = box.refillPath();
        batch.writeAhead(ahead);
        box.close();
        store.open("b");
        EXPECT_FALSE(boxtest::exists(ahead));
        box.replaceAll(std::move(batch));
        EXPECT_EQ(boxtest::readFile(path), fileOf({{"y", "why"}}));
        box.put("z", Value("zed"));
        EXPECT_EQ(boxtest::readFile(path), fileOf({{"y", "why"}, {"z", "zed"}}));
    }
    {
        SCOPED_TRACE("left over by a process that ended before its replace");
        box.close();
        other.close();
        for (const char* name : {"b.3.cellan", "b.x.cellan", "b.7.cellan.cella", "c.4.cellan",
                                 "b.3.4.cellan", "bb.5.cellan"}) {
            boxtest::writeFile(dir.file(name), {1, 2, 3});
        }
        store.open("b");
        EXPECT_EQ(aheadFiles(), (std::vector<std::string>{"b.3.4.cellan", "b.x.cellan",
                                                          "bb.5.cellan", "c.4.cellan"}))
            << "only names of b's own files written ahead are taken";
        EXPECT_TRUE(boxtest::exists(dir.file("b.7.cellan.cella")));
        EXPECT_EQ(box.keys(), (std::vector<Key>{"y", "z"}));
        store.open("c");
        EXPECT_EQ(aheadFiles(),
                  (std::vector<std::string>{"b.3.4.cellan", "b.x.cellan", "bb.5.cellan"}));
    }
}

}  // namespace
