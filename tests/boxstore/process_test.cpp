// The box store against other processes and the operating system: the lock, a write the file
// system refuses, and processes killed in the middle of their writes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "boxstore/box.h"
#include "boxstore/entry_batch.h"
#include "boxstore/error.h"
#include "boxstore/store.h"
#include "test_support.h"

using boxstore::Box;
using boxstore::BoxError;
using boxstore::BoxEvent;
using boxstore::BoxLockHeld;
using boxstore::EntryBatch;
using boxstore::Key;
using boxstore::Store;
using boxstore::Value;
using boxtest::ByteVec;
using boxtest::Helper;
using boxtest::TempDir;

namespace {

// Opens "programBox" in the directory args[0], writes to it, and keeps it until released; then
// ends without closing it, as the application does.
int holdBox(const std::vector<std::string>& args) {
    Store store(args.at(0));
    store.open("programBox").put("held", Value("1"));
    boxtest::helperReady();
    boxtest::helperAwaitRelease();
    std::_Exit(0);
}
const boxtest::HelperRegistration holdJob("hold-box", holdBox);

TEST(Lock, ABoxOpenInAnotherProcessCannotBeOpened) {
    TempDir dir;
    Helper holder("hold-box", {dir.path()});
    ASSERT_TRUE(holder.ready());
    {
        Store store(dir.path());
        try {
            store.open("programBox");
            ADD_FAILURE() << "opened a box that another process holds";
        } catch (const BoxLockHeld& e) {
            EXPECT_NE(std::string(e.what()).find("another process"), std::string::npos) << e.what();
        }
        EXPECT_NO_THROW(store.open("studentsBox")) << "other boxes are not affected";
    }
    holder.release();
    ASSERT_EQ(holder.wait(), 0);

    // The holder ended without closing: its lock file is left, and taken over.
    EXPECT_TRUE(boxtest::exists(dir.file("programbox.lock")));
    Store store(dir.path());
    Box& box = store.open("programBox");
    EXPECT_EQ(box.get("held")->asText(), "1");
    box.close();
    EXPECT_FALSE(boxtest::exists(dir.file("programbox.lock"))) << "close deletes the lock file";
    EXPECT_TRUE(boxtest::exists(dir.file("programbox.cella")));
}

#ifndef _WIN32
// The file size limit that makes writes fail part-way exists on POSIX only.
TEST(FailedWrite, LeavesFileAndMemoryAsTheyWere) {
    TempDir dir;
    const int status = boxtest::exitStatusInChild([&](int& failures) {
        Store store(dir.path());
        Box& box = store.open("b");
        box.put("a", Value("small"));
        const std::string path = store.dataFilePath("b");
        const ByteVec before = boxtest::readFile(path);
        std::vector<std::pair<std::string, bool>> events;
        box.listen([&](std::span<const BoxEvent> es) {
            for (const auto& e : es) events.emplace_back(e.key.asText(), e.deleted);
        });

        // The file may grow by 20 bytes only: the next frames are written in part, then
        // refused.
        CHILD_CHECK(boxtest::limitFileSize(before.size() + 20));
        const Value big(std::string(1000, 'x'));

        bool threw = false;
        try {
            box.put("b", big);
        } catch (const BoxError&) {
            threw = true;
        }
        CHILD_CHECK(threw);
        CHILD_CHECK(!box.contains("b"));
        CHILD_CHECK(
            (events == std::vector<std::pair<std::string, bool>>{{"b", false}, {"b", true}}));

        threw = false;
        try {
            box.putAll({{"c", Value("fits")}, {"a", big}});
        } catch (const BoxError&) {
            threw = true;
        }
        CHILD_CHECK(threw);
        CHILD_CHECK(!box.contains("c"));
        CHILD_CHECK(box.get("a") == Value("small"));
        CHILD_CHECK(box.count() == 1u);
        CHILD_CHECK(box.deletedCount() == 0u);
        CHILD_CHECK(boxtest::readFile(path) == before);

        CHILD_CHECK(boxtest::limitFileSize(boxtest::kNoFileSizeLimit));
        box.put("d", Value("after"));  // appends right behind the old end
        CHILD_CHECK(boxtest::fileSize(path) ==
                    before.size() +
                        boxtest::frame(boxtest::textKey("d"), boxtest::textValue("after")).size());

        // A refill after a deferred clear that cannot be written keeps the old file whole, and
        // the box takes the clear back: it holds what its file holds again.
        const ByteVec full = boxtest::readFile(path);
        box.clearDeferred();
        CHILD_CHECK(boxtest::limitFileSize(10));
        threw = false;
        try {
            box.putAll({{"x", big}});
        } catch (const BoxError&) {
            threw = true;
        }
        CHILD_CHECK(threw);
        CHILD_CHECK((box.keys() == std::vector<Key>{"a", "d"}));
        CHILD_CHECK(box.get("d") == Value("after"));
        CHILD_CHECK(boxtest::readFile(path) == full);
        CHILD_CHECK(!boxtest::exists(store.directory() + "/b.cellac"));
        CHILD_CHECK(boxtest::limitFileSize(boxtest::kNoFileSizeLimit));
        box.put("e", Value("next"));  // appended: no clear is pending any more
        CHILD_CHECK(boxtest::readFile(path) ==
                    boxtest::concat(
                        {full, boxtest::frame(boxtest::textKey("e"), boxtest::textValue("next"))}));
    });
    ASSERT_EQ(status, 0);
    Store store(dir.path());
    Box& box = store.open("b");
    EXPECT_EQ(box.keys(), (std::vector<Key>{"a", "d", "e"}));
    EXPECT_EQ(box.get("a")->asText(), "small");
}

#endif

// The writer's sequence of operations: puts over 97 keys, every fifth operation a removal.
// Values grow and shrink so that frames differ in size; replacements make it compact often.
void applyOp(Box& box, std::int64_t i) {
    if (i % 5 == 4) {
        box.remove("k" + std::to_string((i * 7) % 97));
    } else {
        box.put("k" + std::to_string(i % 97),
                Value::map({{"n", Value::integer(i)},
                            {"pad", Value(std::string(static_cast<std::size_t>(i % 40), 'p'))}}));
    }
}

void simulateOp(std::map<std::string, std::int64_t>& state, std::int64_t i) {
    if (i % 5 == 4) {
        state.erase("k" + std::to_string((i * 7) % 97));
    } else {
        state["k" + std::to_string(i % 97)] = i;
    }
}

// Opens "crash" in the directory args[0] and applies the writer's operations from number args[1]
// on until it is killed.
int writeUntilKilled(const std::vector<std::string>& args) {
    Store store(args.at(0));
    Box& box = store.open("crash");
    boxtest::helperReady();
    for (std::int64_t i = std::stoll(args.at(1));; ++i) applyOp(box, i);
}
const boxtest::HelperRegistration writeJob("write-until-killed", writeUntilKilled);

TEST(Crash, KilledWriterLeavesAPrefixOfItsWrites) {
    TempDir dir;
    std::mt19937 rng(20240611);
    std::map<std::string, std::int64_t> state;  // after `done` operations
    std::int64_t done = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Helper writer("write-until-killed", {dir.path(), std::to_string(done)});
        ASSERT_TRUE(writer.ready()) << "the writer could not open the box";
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 15000));
        writer.kill();
        ASSERT_EQ(writer.wait(), Helper::kKilled) << "the writer stopped by itself";

        std::map<std::string, std::int64_t> found;
        {
            Store store(dir.path());
            Box& box = store.open("crash");  // must succeed after every kill
            box.forEach(
                [&](const Key& k, const Value& v) { found[k.asText()] = v.find("n")->asInt(); });
        }
        // The box must equal the state after some number of operations not below the last one.
        bool matched = false;
        for (std::int64_t n = done; n < done + 5'000'000; ++n) {
            if (state == found) {
                matched = true;
                done = n;
                break;
            }
            simulateOp(state, n);
        }
        ASSERT_TRUE(matched) << "the box holds no prefix of the writes";
    }
    EXPECT_GT(done, 0);
    RecordProperty("operations", std::to_string(done));
}

// Opens "refill" in the directory args[0] and refills it until it is killed: each round writes a
// batch of 300 entries of one generation ahead on another thread, replaces the box with it, then
// puts one more entry of the same generation behind it.
int refillUntilKilled(const std::vector<std::string>& args) {
    Store store(args.at(0));
    Box& box = store.open("refill");
    boxtest::helperReady();
    for (std::int64_t generation = 1;; ++generation) {
        EntryBatch batch;
        for (int i = 0; i < 300; ++i) {
            batch.add(
                "k" + std::to_string(i),
                Value::map({{"g", Value::integer(generation)},
                            {"pad", Value(std::string(static_cast<std::size_t>(i % 50), 'p'))}}));
        }
        batch.indexKeys();
        std::thread worker([&batch, path = box.refillPath()] { batch.writeAhead(path); });
        worker.join();
        box.replaceAll(std::move(batch));
        box.put("later", Value::map({{"g", Value::integer(generation)}}));
    }
}
const boxtest::HelperRegistration refillJob("refill-until-killed", refillUntilKilled);

// Killed at any moment of a refill, the box opens with one whole generation: the old content or
// the new, never a mix; the entry put after a refill is of that refill's generation or absent;
// and no file written ahead is left once the box is open.
TEST(Crash, KilledRefillLeavesTheOldContentOrTheNew) {
    TempDir dir;
    std::mt19937 rng(20270101);
    std::int64_t last = 0;
    int leftOver = 0;
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Helper writer("refill-until-killed", {dir.path()});
        ASSERT_TRUE(writer.ready()) << "the writer could not open the box";
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 30000));
        writer.kill();
        ASSERT_EQ(writer.wait(), Helper::kKilled) << "the writer stopped by itself";
        const auto aheadFiles = [&] {
            int n = 0;
            for (const auto& e : std::filesystem::directory_iterator(boxtest::fsPath(dir.path())))
                n += e.path().extension() == ".cellan";
            return n;
        };
        leftOver += aheadFiles();

        Store store(dir.path());
        Box& box = store.open("refill");  // must succeed after every kill
        EXPECT_EQ(aheadFiles(), 0) << "a file written ahead outlived the process";
        std::map<std::int64_t, int> generations;
        std::optional<std::int64_t> later;
        box.forEach([&](const Key& k, const Value& v) {
            const std::int64_t g = v.find("g")->asInt();
            if (k.asText() == "later")
                later = g;
            else
                ++generations[g];
        });
        ASSERT_LE(generations.size(), 1u) << "entries of two refills";
        if (!generations.empty()) {
            EXPECT_EQ(generations.begin()->second, 300) << "a refill in part";
            last = generations.begin()->first;
        }
        if (later) {
            EXPECT_EQ(*later, last) << "the later put belongs to the refill before it";
        }
    }
    EXPECT_GT(last, 0) << "no refill was ever written";
    RecordProperty("files written ahead left by the killed writer", std::to_string(leftOver));
}

}  // namespace
