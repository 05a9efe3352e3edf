// Compaction: the rule that starts it, the bytes it leaves, interrupted compactions, and the
// deferred clear that replaces the whole file at the next write.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "boxstore/box.h"
#include "boxstore/error.h"
#include "boxstore/store.h"
#include "test_support.h"

using boxstore::Box;
using boxstore::BoxError;
using boxstore::BoxEvent;
using boxstore::Key;
using boxstore::Store;
using boxstore::Value;
using boxtest::ByteVec;
using boxtest::TempDir;

namespace {

std::string keyName(int i) { return "k" + std::to_string(i); }

ByteVec textFrame(const std::string& key, const std::string& value) {
    return boxtest::frame(boxtest::textKey(key), boxtest::textValue(value));
}

std::map<std::string, std::string> contents(const Box& box) {
    std::map<std::string, std::string> out;
    box.forEach([&](const Key& k, const Value& v) { out[k.asText()] = v.asText(); });
    return out;
}

// Fills a box with `live` entries, then replaces entry k0 `replacements` times.
struct RuleCase {
    int live;
    int replacements;
    bool compacts;
};

TEST(Compaction, RuleNeedsMoreThan60DeadFramesAndMoreThan15Percent) {
    const std::vector<RuleCase> cases = {
        {100, 60, false}, {100, 61, true}, {406, 61, true}, {407, 61, false}, {407, 62, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.live) + " live, " + std::to_string(c.replacements) +
                     " replaced");
        TempDir dir;
        Store store(dir.path());
        Box& box = store.open("rule");
        std::vector<std::pair<Key, Value>> fill;
        for (int i = 0; i < c.live; ++i)
            fill.emplace_back(keyName(i), Value("v" + std::to_string(i)));
        box.putAll(fill);
        for (int r = 1; r <= c.replacements; ++r) box.put("k0", Value("r" + std::to_string(r)));

        std::uint64_t liveBytes = 0;
        for (int i = 1; i < c.live; ++i)
            liveBytes += textFrame(keyName(i), "v" + std::to_string(i)).size();
        const ByteVec last = textFrame("k0", "r" + std::to_string(c.replacements));
        liveBytes += last.size();
        const auto size = boxtest::fileSize(store.dataFilePath("rule"));
        if (c.compacts) {
            EXPECT_EQ(box.deletedCount(), 0u);
            EXPECT_EQ(size, liveBytes);
            // Frames copied unchanged in file order: k1.. first, then the replaced k0.
            const ByteVec file = boxtest::readFile(store.dataFilePath("rule"));
            EXPECT_EQ(ByteVec(file.end() - static_cast<long>(last.size()), file.end()), last);
            const ByteVec first = textFrame("k1", "v1");
            EXPECT_EQ(ByteVec(file.begin(), file.begin() + static_cast<long>(first.size())), first);
        } else {
            EXPECT_EQ(box.deletedCount(), static_cast<std::size_t>(c.replacements));
            EXPECT_GT(size, liveBytes);
        }
        EXPECT_FALSE(boxtest::exists(dir.file("rule.cellac")));
    }
}

TEST(Compaction, CompactedFileReplaysToTheSameIndex) {
    TempDir dir;
    std::map<std::string, std::string> before;
    {
        Store store(dir.path());
        Box& box = store.open("replay");
        for (int i = 0; i < 150; ++i) box.put(keyName(i % 50), Value("v" + std::to_string(i)));
        for (int i = 0; i < 10; ++i) box.remove(keyName(i * 3));
        box.compact();
        EXPECT_EQ(box.deletedCount(), 0u);
        before = contents(box);
        box.put("after", Value("compaction"));  // appends to the new file at the right offset
        before["after"] = "compaction";
        EXPECT_EQ(contents(box), before);
    }
    Store store(dir.path());
    Box& box = store.open("replay");
    EXPECT_EQ(contents(box), before);
    EXPECT_EQ(box.deletedCount(), 0u);
}

TEST(Compaction, EmptiedBoxCompactsAfter61DeadFrames) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("empty");
    for (int i = 0; i < 60; ++i) {
        box.put("x", Value("1"));
        box.remove("x");
    }
    // Each removal leaves one dead frame; a put of an absent key leaves none.
    EXPECT_EQ(box.deletedCount(), 60u);
    box.put("x", Value("1"));
    box.remove("x");
    EXPECT_EQ(box.deletedCount(), 0u);
    EXPECT_EQ(boxtest::fileSize(store.dataFilePath("empty")), 0u);
}

TEST(Compaction, ShortenedDataFileFailsWithUnexpectedEof) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("eof");
    box.putAll({{"a", Value("1")}, {"b", Value("2")}});
    const auto path = store.dataFilePath("eof");
    boxtest::truncateFile(path, textFrame("a", "1").size() + 3);
    const ByteVec shortened = boxtest::readFile(path);
    try {
        box.compact();
        ADD_FAILURE() << "compaction succeeded";
    } catch (const BoxError& e) {
        EXPECT_STREQ(e.what(), "Could not compact box: Unexpected EOF.");
    }
    EXPECT_EQ(boxtest::readFile(path), shortened) << "the data file is unchanged";
    EXPECT_FALSE(boxtest::exists(dir.file("eof.cellac")));
}

// A compaction that runs by itself after a put and fails leaves the put done and says why on one
// line; it is not tried again before another 61 frames have died.
TEST(Compaction, AFailedAutomaticCompactionLeavesThePutAndPrintsOneLine) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("auto");
    box.put("a", Value("0"));
    std::filesystem::create_directory(dir.file("auto.cellac"));  // no compaction file can be made
    for (int i = 1; i < 61; ++i) box.put("a", Value(std::to_string(i)));
    testing::internal::CaptureStdout();
    box.put("a", Value("61"));
    box.put("a", Value("62"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(box.get("a")->asText(), "62");
    EXPECT_EQ(box.deletedCount(), 62u);
    EXPECT_TRUE(out.starts_with("Could not compact box auto: Cannot ")) << out;
    EXPECT_EQ(out.find("compact", 11), std::string::npos) << "one line, one prefix: " << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

TEST(Compaction, InterruptedCompactionIsResolvedAtOpen) {
    const ByteVec oldFile = boxtest::concat({textFrame("a", "old"), textFrame("a", "older")});
    const ByteVec compacted = textFrame("a", "compacted");
    {
        // Only the compaction file: it becomes the data file.
        TempDir dir;
        boxtest::writeFile(dir.file("box.cellac"), compacted);
        testing::internal::CaptureStdout();
        Store store(dir.path());
        Box& box = store.open("box");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring compacted file.\n");
        EXPECT_EQ(box.get("a")->asText(), "compacted");
        EXPECT_FALSE(boxtest::exists(dir.file("box.cellac")));
        EXPECT_EQ(boxtest::readFile(dir.file("box.cella")), compacted);
    }
    {
        // Both files: the data file wins, the compaction file is removed.
        TempDir dir;
        boxtest::writeFile(dir.file("box.cella"), oldFile);
        boxtest::writeFile(dir.file("box.cellac"), compacted);
        testing::internal::CaptureStdout();
        Store store(dir.path());
        Box& box = store.open("box");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(box.get("a")->asText(), "older");
        EXPECT_FALSE(boxtest::exists(dir.file("box.cellac")));
        EXPECT_EQ(boxtest::readFile(dir.file("box.cella")), oldFile);
    }
}

// Runs `body` in a child process that ends without closing anything, as a crash would.
void inCrashingChild(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            body();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
}

TEST(DeferredClear, CrashBeforeTheRefillKeepsTheOldContent) {
    TempDir dir;
    {
        Store store(dir.path());
        store.open("programBox").putAll({{"1", Value("one")}, {"2", Value("two")}});
    }
    const ByteVec oldFile = boxtest::readFile(dir.file("programbox.cella"));
    inCrashingChild([&] {
        Store store(dir.path());
        Box& box = store.open("programBox");
        box.clearDeferred();
        if (box.count() != 0 || box.get("1")) ::_exit(4);
    });
    EXPECT_EQ(boxtest::readFile(dir.file("programbox.cella")), oldFile);
    Store store(dir.path());
    EXPECT_EQ(contents(store.open("programBox")),
              (std::map<std::string, std::string>{{"1", "one"}, {"2", "two"}}));
}

TEST(DeferredClear, RefillReplacesTheWholeFileInOneStep) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("programBox");
    box.putAll({{"1", Value("one")}, {"2", Value("two")}});
    const std::string path = store.dataFilePath("programBox");
    const ByteVec oldFile = boxtest::readFile(path);
    // A second name for the old file: a replacement by rename leaves it untouched, a rewrite in
    // place would change it.
    std::filesystem::create_hard_link(path, dir.file("old-name"));

    std::vector<std::pair<std::string, bool>> events;
    box.listen([&](std::span<const BoxEvent> es) {
        for (const auto& e : es) events.emplace_back(e.key.asText(), e.deleted);
    });
    box.clearDeferred();
    EXPECT_EQ(box.count(), 0u);
    EXPECT_EQ(boxtest::readFile(path), oldFile) << "nothing written yet";
    box.putAll({{"3", Value("three")}, {"2", Value("two again")}});

    EXPECT_EQ(boxtest::readFile(dir.file("old-name")), oldFile);
    EXPECT_EQ(boxtest::readFile(path),
              boxtest::concat({textFrame("3", "three"), textFrame("2", "two again")}));
    EXPECT_EQ(events, (std::vector<std::pair<std::string, bool>>{
                          {"1", true}, {"2", true}, {"3", false}, {"2", false}}));
    EXPECT_FALSE(boxtest::exists(dir.file("programbox.cellac")));

    box.put("4", Value("four"));  // back to appending
    EXPECT_EQ(boxtest::readFile(path),
              boxtest::concat(
                  {textFrame("3", "three"), textFrame("2", "two again"), textFrame("4", "four")}));
    box.close();
    Store again(dir.path());
    EXPECT_EQ(
        contents(again.open("programBox")),
        (std::map<std::string, std::string>{{"2", "two again"}, {"3", "three"}, {"4", "four"}}));
}

TEST(DeferredClear, OtherWritesCommitTheClearToo) {
    struct Case {
        const char* name;
        std::function<void(Box&)> write;
    };
    const std::vector<Case> cases = {
        {"close", [](Box& b) { b.close(); }},
        {"remove", [](Box& b) { b.remove("absent"); }},
        {"compact", [](Box& b) { b.compact(); }},
        {"empty putAll", [](Box& b) { b.putAll({}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Store store(dir.path());
        Box& box = store.open("b");
        box.put("old", Value("x"));
        box.clearDeferred();
        c.write(box);
        EXPECT_EQ(boxtest::fileSize(dir.file("b.cella")), 0u);
    }
}

// The write that is to replace the file after a deferred clear cannot create the new file (a
// directory stands in its way, as a file another program holds would on Windows): the write
// fails, the data file keeps the old content, and the box takes the clear back, so that memory
// and file agree again and later writes append to the old content.
TEST(DeferredClear, AFailedReplacementTakesTheClearBack) {
    using Events = std::vector<std::pair<std::string, bool>>;
    struct Case {
        const char* name;
        std::function<void(Box&)> write;
        Events ownEvents;  // the failed write's own put and undo
    };
    const std::vector<Case> cases = {
        {"put", [](Box& b) { b.put("new", Value("n")); }, {{"new", false}, {"new", true}}},
        {"putAll of an old key",
         [](Box& b) {
             b.putAll({{"2", Value("z")}});
         },
         {{"2", false}, {"2", true}}},
        {"remove", [](Box& b) { b.remove("absent"); }, {}},
        {"compact", [](Box& b) { b.compact(); }, {}},
        {"empty putAll", [](Box& b) { b.putAll({}); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Store store(dir.path());
        Box& box = store.open("b");
        box.putAll({{"1", Value("one")}, {"2", Value("two")}});
        const ByteVec oldFile = boxtest::readFile(dir.file("b.cella"));
        Events events;
        box.listen([&](std::span<const BoxEvent> es) {
            for (const auto& e : es) events.emplace_back(e.key.asText(), e.deleted);
        });
        box.clearDeferred();
        std::filesystem::create_directory(dir.file("b.cellac"));

        EXPECT_THROW(c.write(box), BoxError);
        EXPECT_EQ(contents(box), (std::map<std::string, std::string>{{"1", "one"}, {"2", "two"}}));
        EXPECT_EQ(boxtest::readFile(dir.file("b.cella")), oldFile);
        Events expected{{"1", true}, {"2", true}};
        expected.insert(expected.end(), c.ownEvents.begin(), c.ownEvents.end());
        expected.insert(expected.end(), {{"1", false}, {"2", false}});
        EXPECT_EQ(events, expected);

        std::filesystem::remove(dir.file("b.cellac"));
        box.put("3", Value("three"));  // appended behind the old content: no clear is pending
        EXPECT_EQ(boxtest::readFile(dir.file("b.cella")),
                  boxtest::concat({oldFile, textFrame("3", "three")}));
    }
}

}  // namespace
