// The box store against other processes and the operating system: the lock, a write the file
// system refuses, and processes killed in the middle of their writes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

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

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (fds[0] >= 0) ::close(fds[0]);
        fds[0] = -1;
    }
    void closeWrite() {
        if (fds[1] >= 0) ::close(fds[1]);
        fds[1] = -1;
    }
    void signal() {
        const char c = 1;
        if (::write(fds[1], &c, 1) != 1) ::_exit(9);
    }
    bool wait() {
        char c;
        return ::read(fds[0], &c, 1) == 1;
    }
};

int waitExit(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Lock, ABoxOpenInAnotherProcessCannotBeOpened) {
    TempDir dir;
    Pipe ready, release;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ready.closeRead();
        release.closeWrite();
        Store store(dir.path());
        store.open("programBox").put("held", Value("1"));
        ready.signal();
        release.wait();  // until the parent closes its end
        ::_exit(0);
    }
    ready.closeWrite();
    release.closeRead();
    ASSERT_TRUE(ready.wait());
    {
        Store store(dir.path());
        try {
            store.open("programBox");
            ADD_FAILURE() << "opened a box that another process holds";
        } catch (const BoxError& e) {
            EXPECT_NE(std::string(e.what()).find("another process"), std::string::npos) << e.what();
        }
        EXPECT_NO_THROW(store.open("studentsBox")) << "other boxes are not affected";
    }
    release.closeWrite();
    ASSERT_EQ(waitExit(pid), 0);

    Store store(dir.path());
    Box& box = store.open("programBox");
    EXPECT_EQ(box.get("held")->asText(), "1");
    box.close();
    EXPECT_FALSE(boxtest::exists(dir.file("programbox.lock"))) << "close deletes the lock file";
    EXPECT_TRUE(boxtest::exists(dir.file("programbox.cella")));
}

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

TEST(Crash, KilledWriterLeavesAPrefixOfItsWrites) {
    TempDir dir;
    std::mt19937 rng(20240611);
    std::map<std::string, std::int64_t> state;  // after `done` operations
    std::int64_t done = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Pipe ready;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ready.closeRead();
            try {
                Store store(dir.path());
                Box& box = store.open("crash");
                ready.signal();
                for (std::int64_t i = done;; ++i) applyOp(box, i);
            } catch (...) {
                ::_exit(3);
            }
        }
        ready.closeWrite();
        ASSERT_TRUE(ready.wait()) << "the writer could not open the box";
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 15000));
        ::kill(pid, SIGKILL);
        ASSERT_EQ(waitExit(pid), 128 + SIGKILL) << "the writer stopped by itself";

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

}  // namespace
