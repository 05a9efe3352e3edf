// What reaches the disk: the example frames byte for byte, and files built by hand read back.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "boxstore/box.h"
#include "boxstore/error.h"
#include "boxstore/store.h"
#include "test_support.h"

using boxstore::Box;
using boxstore::Key;
using boxstore::Store;
using boxstore::Value;
using boxtest::ByteVec;
using boxtest::TempDir;

namespace {

// The 17 bytes (0x11) break down as a 4-byte little-endian length that counts itself, the key
// (type 1, length 1, 61), the value (tag 04, 4-byte length 1, 30) and a 4-byte checksum. The
// deletion has no value part, so its length is 4 + 3 + 4 = 11 (0x0B).
TEST(FileFormat, ExampleFramesAreWrittenByteForByte) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("b");
    box.put("a", Value("0"));
    const ByteVec put = boxtest::hex("11 00 00 00 01 01 61 04 01 00 00 00 30 5B 31 DD 10");
    EXPECT_EQ(boxtest::readFile(store.dataFilePath("b")), put);
    box.remove("a");
    const ByteVec del = boxtest::hex("0B 00 00 00 01 01 61 3C 81 07 BD");
    // The removal is appended behind the put, which stays in the file. Both reads happen while the
    // box is open, so each write must have reached the file by the time its call returns.
    EXPECT_EQ(boxtest::readFile(store.dataFilePath("b")), boxtest::concat({put, del}));
}

// Frames of every length from 20 to about 320 bytes, both ways: the store writes exactly the
// frames built here with the test's own CRC-32, and accepts them back.
TEST(FileFormat, ChecksumsHoldForFramesOfEveryLength) {
    TempDir dir;
    ByteVec handBuilt;
    {
        // This scope ends the first store before a second one opens the same directory.
        Store store(dir.path());
        Box& box = store.open("crc");
        for (std::size_t len = 0; len < 300; ++len) {
            const std::string key = "k" + std::to_string(len);
            // The fill letter cycles with the length, so neighbouring frames differ in content as
            // well as size: 27 gives 27 % 26 = 1, a run of 'b'.
            const std::string text(len, static_cast<char>('a' + len % 26));
            box.put(key, Value(text));
            const ByteVec fr = boxtest::frame(boxtest::textKey(key), boxtest::textValue(text));
            handBuilt.insert(handBuilt.end(), fr.begin(), fr.end());
        }
        EXPECT_EQ(boxtest::readFile(store.dataFilePath("crc")), handBuilt);
    }
    boxtest::writeFile(dir.file("hand.cella"), handBuilt);
    // Capturing starts before the open because recovery reports on standard output while a box is
    // being opened.
    testing::internal::CaptureStdout();
    Store store(dir.path());
    EXPECT_EQ(store.open("hand").count(), 300u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no frame may look damaged";
}

TEST(FileFormat, ExampleFramesReadBack) {
    TempDir dir;
    const ByteVec put = boxtest::hex("11 00 00 00 01 01 61 04 01 00 00 00 30 5B 31 DD 10");
    boxtest::writeFile(dir.file("b.cella"), put);
    {
        // The store must be gone before the file underneath it is rewritten for the second half.
        Store store(dir.path());
        EXPECT_EQ(*store.open("b").get("a"), Value("0"));
    }
    boxtest::writeFile(dir.file("b.cella"),
                       boxtest::concat({put, boxtest::hex("0B 00 00 00 01 01 61 3C 81 07 BD")}));
    Store store(dir.path());
    Box& box = store.open("b");
    EXPECT_EQ(box.count(), 0u);
    // The deletion makes the earlier put of "a" a dead frame, and that one is counted.
    EXPECT_EQ(box.deletedCount(), 1u);
}

}  // namespace

namespace {

// A small file of several frames: puts, a replacement and deletions.
struct Op {
    // The encoded key for the hand-built frame; it must name the same key as apiKey, which is used
    // to work out the expected content.
    ByteVec key;
    Key apiKey;
    std::optional<std::string> value;  // none: deletion
};

// Order matters: replayed to the end, "a" is 3, integer key 7 is "seven", "b" is gone and "c" is
// 4. Each shorter prefix gives a different map or the same one minus its last step.
std::vector<Op> sampleOps() {
    return {
        {boxtest::textKey("a"), Key("a"), "1"},          {boxtest::textKey("b"), Key("b"), "2"},
        {boxtest::intKey(7), Key(7u), "seven"},          {boxtest::textKey("a"), Key("a"), "3"},
        {boxtest::textKey("b"), Key("b"), std::nullopt}, {boxtest::textKey("c"), Key("c"), "4"},
    };
}

// Integer keys get a "#" so that 7 and the text "7" stay apart in one map. Every value must be
// text, since asText is called on all of them.
std::map<std::string, std::string> contents(const Box& box) {
    std::map<std::string, std::string> out;
    box.forEach([&](const Key& k, const Value& v) {
        out[k.isInt() ? "#" + std::to_string(k.asInt()) : k.asText()] = v.asText();
    });
    return out;
}

// Must spell keys exactly as contents() does, because maps built with both are compared.
std::string name(const Key& k) { return k.isInt() ? "#" + std::to_string(k.asInt()) : k.asText(); }

TEST(Recovery, EveryTruncationOffsetKeepsTheCompleteFrames) {
    const auto ops = sampleOps();
    ByteVec file;
    std::vector<std::size_t> ends;  // end of each frame
    for (const auto& op : ops) {
        // A deletion is a frame whose value part is empty.
        auto fr = boxtest::frame(op.key, op.value ? boxtest::textValue(*op.value) : ByteVec{});
        file.insert(file.end(), fr.begin(), fr.end());
        ends.push_back(file.size());
    }
    // The bounds include both the empty file and the complete one, neither of which may trigger
    // recovery.
    for (std::size_t cut = 0; cut <= file.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        TempDir dir;
        boxtest::writeFile(dir.file("box.cella"), ByteVec(file.begin(), file.begin() + cut));
        std::map<std::string, std::string> want;
        std::size_t kept = 0;
        // The ends ascend, so the loop stops at the first incomplete frame. With the first two
        // frames ending at 17 and 34, a cut at 20 applies one operation and leaves kept at 17.
        for (std::size_t i = 0; i < ops.size() && ends[i] <= cut; ++i) {
            if (ops[i].value) {
                want[name(ops[i].apiKey)] = *ops[i].value;
            } else {
                want.erase(name(ops[i].apiKey));
            }
            kept = ends[i];
        }
        testing::internal::CaptureStdout();
        {
            Store store(dir.path());
            EXPECT_EQ(contents(store.open("box")), want);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(boxtest::fileSize(dir.file("box.cella")), kept);
        const auto setAside = boxtest::filesStartingWith(dir.path(), "box.cella.damaged-");
        // The cut fell exactly between frames, so nothing is torn and the open must stay silent.
        if (kept == cut) {
            EXPECT_EQ(out, "");
            EXPECT_TRUE(setAside.empty());
            continue;
        }
        // rfind with position 0 tests for a prefix, leaving the path after "kept in" unchecked.
        // For a cut at 20 the message starts with 3 bytes at offset 17.
        EXPECT_EQ(out.rfind("Recovering corrupted box box: cut " + std::to_string(cut - kept) +
                                " bytes at offset " + std::to_string(kept) + "; kept in ",
                            0),
                  0u)
            << out;
        // An assertion that stops the test, since the next line indexes the first element.
        ASSERT_EQ(setAside.size(), 1u);
        EXPECT_EQ(boxtest::readFile(setAside[0]), ByteVec(file.begin() + kept, file.begin() + cut))
            << "the torn tail is kept beside the box";
    }
}

TEST(Recovery, DamagedFramesCutTheFileThere) {
    const ByteVec f1 = boxtest::frame(boxtest::textKey("a"), boxtest::textValue("1"));
    const ByteVec f2 = boxtest::frame(boxtest::textKey("b"), boxtest::textValue("2"));
    const ByteVec f3 = boxtest::frame(boxtest::textKey("c"), boxtest::textValue("3"));
    ByteVec shortLength = boxtest::concat({f1, f2, f3});
    // Overwrites the low byte of the second frame's length, turning 17 into 7.
    shortLength[f1.size()] = 7;  // a length below 8 cannot be a frame
    ByteVec hugeLength = boxtest::concat({f1, f2, f3});
    // Sets the highest of the four length bytes, so 17 becomes 0x7F000011.
    hugeLength[f1.size() + 3] = 0x7F;  // runs past the end of the file
    ByteVec flipped = boxtest::concat({f1, f2, f3});
    // Byte 17 / 2 = 8 of the frame lies in the value's length, past the frame's own length. The
    // frame therefore still ends in the right place and only its checksum gives the damage away.
    flipped[f1.size() + f2.size() / 2] ^= 0x01;  // a flipped byte in the middle frame
    struct Case {
        const char* name;
        ByteVec bytes;
    };
    for (const Case& c : {Case{"short length", shortLength}, Case{"huge length", hugeLength},
                          Case{"flipped byte", flipped}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        boxtest::writeFile(dir.file("box.cella"), c.bytes);
        testing::internal::CaptureStdout();
        Store store(dir.path());
        Box& box = store.open("box");
        const std::string out = testing::internal::GetCapturedStdout();
        // Two 17-byte frames go, the damaged one and the intact one behind it: 34 bytes at offset
        // 17.
        EXPECT_EQ(
            out.rfind("Recovering corrupted box box: cut " + std::to_string(f2.size() + f3.size()) +
                          " bytes at offset " + std::to_string(f1.size()) + "; kept in ",
                      0),
            0u)
            << out;
        EXPECT_EQ(contents(box), (std::map<std::string, std::string>{{"a", "1"}}))
            << "the later valid frame is cut too";
        EXPECT_EQ(boxtest::readFile(dir.file("box.cella")), f1);
        const auto setAside = boxtest::filesStartingWith(dir.path(), "box.cella.damaged-");
        ASSERT_EQ(setAside.size(), 1u);
        EXPECT_EQ(boxtest::readFile(setAside[0]),
                  ByteVec(c.bytes.begin() + f1.size(), c.bytes.end()))
            << "the cut bytes are kept beside the box";
        box.put("d", Value("4"));  // appends right after the cut
        EXPECT_EQ(
            boxtest::fileSize(dir.file("box.cella")),
            f1.size() + boxtest::frame(boxtest::textKey("d"), boxtest::textValue("4")).size());
    }
}

// A matching checksum means the frame was not torn, so the open throws and leaves the file alone
// instead of cutting it.
TEST(Recovery, UnreadableFramesWithValidChecksumsFailTheOpen) {
    const ByteVec good = boxtest::frame(boxtest::textKey("a"), boxtest::textValue("1"));
    struct Case {
        const char* name;
        ByteVec frame;
        std::string error;
    };
    // Each frame is well formed outside and wrong inside. The text case, for instance, claims 9
    // bytes but carries one, and in the UTF-8 case C3 needs a continuation byte, which 28 is not.
    const std::vector<Case> cases = {
        {"key type 2", boxtest::frame({2, 1, 'k'}, boxtest::textValue("v")),
         "Unsupported key type. Frame might be corrupted."},
        {"unknown tag", boxtest::frame(boxtest::textKey("k"), {13}),
         "Cannot read, unknown typeId: 13. Did you forget to register an adapter?"},
        {"tag 15", boxtest::frame(boxtest::textKey("k"), {15, 0}),
         "Cannot read, unknown typeId: 15. Did you forget to register an adapter?"},
        {"text runs past the frame",
         boxtest::frame(boxtest::textKey("k"), boxtest::hex("04 09 00 00 00 61")),
         "Not enough bytes available."},
        {"nested value runs past",
         boxtest::frame(boxtest::textKey("k"), boxtest::hex("0A 02 00 00 00 00")),
         "Not enough bytes available."},
        {"map text runs past",
         boxtest::frame(boxtest::textKey("k"),
                        boxtest::hex("0B 01 00 00 00 04 01 00 00 00 61 04 05 00 00 00 62")),
         "Not enough bytes available."},
        {"key runs past", boxtest::frame({1, 9, 'k'}, {}), "Not enough bytes available."},
        {"malformed UTF-8 key", boxtest::frame({1, 2, 0xC3, 0x28}, boxtest::textValue("v")),
         "Malformed UTF-8 in text key. Frame might be corrupted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The good frame behind the bad one puts more bytes after it, so a length that overruns
        // must be caught at the frame's end, not at the end of the file.
        const ByteVec file = boxtest::concat({good, c.frame, good});
        boxtest::writeFile(dir.file("box.cella"), file);
        Store store(dir.path());
        try {
            store.open("box");
            ADD_FAILURE() << "open succeeded";
        } catch (const boxstore::BoxError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        EXPECT_EQ(boxtest::readFile(dir.file("box.cella")), file) << "no recovery for these";
        // The store is still alive here, so the lock must have been released by the failed open
        // itself and not by the store's destructor.
        EXPECT_FALSE(boxtest::exists(dir.file("box.lock"))) << "a failed open leaves no lock";
    }
}

TEST(Recovery, DeletionOfAnAbsentKeyIsHarmless) {
    TempDir dir;
    boxtest::writeFile(
        dir.file("box.cella"),
        boxtest::concat({boxtest::frame(boxtest::textKey("x"), {}),
                         boxtest::frame(boxtest::textKey("a"), boxtest::textValue("1"))}));
    Store store(dir.path());
    Box& box = store.open("box");
    EXPECT_EQ(contents(box), (std::map<std::string, std::string>{{"a", "1"}}));
    // No earlier put of "x" exists for the deletion to make dead, so nothing is counted, unlike a
    // deletion that follows its put.
    EXPECT_EQ(box.deletedCount(), 0u);
}

}  // namespace
