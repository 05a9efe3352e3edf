// The zelvari-box tool against data files built byte by byte in the test.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "boxstore/store.h"
#include "test_support.h"

using boxtest::ByteVec;
using boxtest::RunResult;
using boxtest::TempDir;

namespace {

using boxtest::quoteArg;

// Answers the tool's exit status and its separate stdout and stderr texts. `args` is spliced into
// the command line as it is, so a caller must pass a path or a JSON text through quoteArg first.
// besideTests resolves a relative tool path against the test executable's folder, so the tests do
// not depend on the current directory.
RunResult tool(const std::string& args) {
    return boxtest::run(quoteArg(boxtest::besideTests(ZELVARI_BOX_TOOL)) + " " + args);
}

// The eight value bytes alone, without a tag: callers put {2} or {16} in front, or a list header
// when several numbers follow one another.
ByteVec f64(double d) {
    ByteVec b;
    boxtest::putF64(b, d);
    return b;
}

// The value must start with its tag. A null value is therefore the single byte {0}; an empty
// vector would make a deletion frame instead.
ByteVec textFrame(const std::string& key, const ByteVec& value) {
    return boxtest::frame(boxtest::textKey(key), value);
}

// A box file holding one entry of each kind the dump must show, with a replaced and a deleted
// entry among them.
ByteVec sampleFile() {
    using boxtest::concat;
    using boxtest::hex;
    // 17 frames leave 14 live entries: the second "text" replaces the first, and "gone" loses both
    // its value frame and its deletion frame. The frames are deliberately not in key order, so a
    // dump that merely followed the file would not match kSampleDump.
    return concat({
        textFrame("text", boxtest::textValue("old")),
        textFrame("text", boxtest::textValue("Kathak \xE2\x80\x94 solo")),
        textFrame("gone", boxtest::textValue("x")),
        boxtest::frame(boxtest::textKey("gone"), {}),
        boxtest::frame(boxtest::intKey(42), boxtest::intValue(3)),
        textFrame("int", boxtest::intValue(-7.9)),
        textFrame("real", concat({{2}, f64(2.5)})),
        textFrame("nan", concat({{2}, f64(std::nan(""))})),
        textFrame("bool", {3, 1}),
        textFrame("null", {0}),
        // map {"z": "1", "a": [1.0 as integer, null]} in this order
        textFrame("map", concat({hex("0B 02 00 00 00"),
                                 boxtest::textValue("z"),
                                 boxtest::textValue("1"),
                                 boxtest::textValue("a"),
                                 hex("0A 02 00 00 00"),
                                 boxtest::intValue(1),
                                 {0}})),
        textFrame("intmap", concat({hex("0B 01 00 00 00"), boxtest::intValue(5),
                                    boxtest::textValue("five")})),
        textFrame("ints", concat({hex("06 02 00 00 00"), f64(1), f64(-2)})),
        textFrame("bytes", hex("05 02 00 00 00 00 FF")),
        textFrame("date", concat({{16}, f64(1700000000000.0)})),
        textFrame("big", hex("11 02 2D 39")),
        textFrame("refs", hex("0C 01 00 00 00 62 02 00 00 00 00 05 00 00 00 01 01 78")),
    });
}

// Integer keys come before text keys, and text keys are sorted. Values that plain JSON cannot
// express are wrapped in an object with a "$" name: NaN, a big integer, a date, references, and a
// map whose keys are not texts, which becomes a list of pairs. An integer stored as -7.9 is cut
// toward zero and prints as -7, while the date keeps its ".0" because it is a double.
const char* const kSampleDump =
    "{\"key\":42,\"value\":3}\n"
    "{\"key\":\"big\",\"value\":{\"$bigint\":\"-9\"}}\n"
    "{\"key\":\"bool\",\"value\":true}\n"
    "{\"key\":\"bytes\",\"value\":[0,255]}\n"
    "{\"key\":\"date\",\"value\":{\"$date\":1700000000000.0}}\n"
    "{\"key\":\"int\",\"value\":-7}\n"
    "{\"key\":\"intmap\",\"value\":{\"$map\":[[5,\"five\"]]}}\n"
    "{\"key\":\"ints\",\"value\":[1,-2]}\n"
    "{\"key\":\"map\",\"value\":{\"z\":\"1\",\"a\":[1,null]}}\n"
    "{\"key\":\"nan\",\"value\":{\"$double\":\"NaN\"}}\n"
    "{\"key\":\"null\",\"value\":null}\n"
    "{\"key\":\"real\",\"value\":2.5}\n"
    "{\"key\":\"refs\",\"value\":{\"$refs\":{\"box\":\"b\",\"keys\":[5,\"x\"]}}}\n"
    "{\"key\":\"text\",\"value\":\"Kathak \xE2\x80\x94 solo\"}\n";

TEST(Tool, DumpPrintsLiveEntriesInKeyOrderWithoutTouchingFiles) {
    TempDir dir;
    const ByteVec file = sampleFile();
    boxtest::writeFile(dir.file("programbox.cella"), file);
    // The box is asked for as "programBox" but its file is "programbox.cella", so the tool has to
    // lower the case of the name to find it.
    const RunResult r = tool("dump " + quoteArg(dir.path()) + " programBox");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kSampleDump);
    EXPECT_EQ(boxtest::readFile(dir.file("programbox.cella")), file);
    // A dump takes no lock, so no lock file may be left beside the box.
    EXPECT_FALSE(boxtest::exists(dir.file("programbox.lock")));
}

TEST(Tool, DumpOfADamagedFileShowsWhatAnOpenKeeps) {
    TempDir dir;
    const ByteVec first = textFrame("a", boxtest::textValue("1"));
    ByteVec file = boxtest::concat({first, textFrame("b", boxtest::textValue("2"))});
    // Takes the last checksum byte away: frame "b" still announces 17 bytes but only 16 are there.
    // Frame "a" before it stays whole and must still be printed.
    file.pop_back();
    boxtest::writeFile(dir.file("b.cella"), file);
    const RunResult r = tool("dump " + quoteArg(dir.path()) + " b");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "{\"key\":\"a\",\"value\":\"1\"}\n");
    // The damage is reported where the broken frame starts, not where the file ends: frame "a" is
    // 17 bytes long (4 length, 3 key, 6 value, 4 checksum), so the message names offset 17.
    EXPECT_NE(r.err.find("offset " + std::to_string(first.size())), std::string::npos) << r.err;
    // Byte for byte the damaged file again: unlike the commands that write, dump must not cut the
    // tail.
    EXPECT_EQ(boxtest::readFile(dir.file("b.cella")), file) << "dump never repairs";
}

TEST(Tool, CheckReportsIntactDamagedAndUnreadableFiles) {
    const ByteVec a = textFrame("a", boxtest::textValue("1"));
    const ByteVec a2 = textFrame("a", boxtest::textValue("2"));
    const ByteVec b = textFrame("b", boxtest::textValue("3"));
    ByteVec flipped = boxtest::concat({a, a2, b});
    // Byte 7 of a frame with a one-letter key is the value's tag, after 4 length bytes and 3 key
    // bytes. The length stays right, so the next frame can be found, but the checksum no longer
    // fits and exactly the 17 bytes of `a2` are lost. "a" then falls back to its older value,
    // which keeps two entries live.
    flipped[a.size() + 7] ^= 0x40;
    struct Case {
        const char* name;
        ByteVec file;
        int status;
        std::vector<std::string> lines;
    };
    // The exit status ranks the result: 0 for intact, 1 for damaged ranges, 2 for a frame that is
    // whole but holds a value of an unknown type. With 17-byte frames, "damaged twice" has its
    // ranges at offsets 17 and 54 (17 + 3 + 17 + 17), so reading must pick up again at `b` after
    // the three stray bytes. The unreadable frame is 12 bytes long and is not counted among the
    // frames.
    const std::vector<Case> cases = {
        {"intact",
         boxtest::concat({a, a2, b}),
         0,
         {"frames: 3", "live entries: 2", "dead frames: 1",
          "bytes: " + std::to_string(a.size() + a2.size() + b.size()), "intact"}},
        {"empty", {}, 0, {"frames: 0", "live entries: 0", "bytes: 0", "intact"}},
        {"damaged",
         flipped,
         1,
         {"frames: 2", "live entries: 2",
          "damaged at offset " + std::to_string(a.size()) + ", " + std::to_string(a2.size()) +
              " bytes",
          "damaged: 1 range"}},
        {"damaged twice",
         boxtest::concat({a, {0xEE, 0xEE, 0xEE}, b, a2, {0xEE}}),
         1,
         {"frames: 3", "live entries: 2",
          "damaged at offset " + std::to_string(a.size()) + ", 3 bytes",
          "damaged at offset " + std::to_string(a.size() + 3 + b.size() + a2.size()) + ", 1 bytes",
          "damaged: 2 ranges"}},
        {"unreadable",
         boxtest::concat({a, textFrame("c", {13}), b}),
         2,
         {"frames: 2", "live entries: 2",
          "unreadable frame at offset " + std::to_string(a.size()) + ", " +
              std::to_string(textFrame("c", {13}).size()) + " bytes",
          "unreadable: Cannot read, unknown typeId: 13. Did you forget to register an adapter?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        boxtest::writeFile(dir.file("b.cella"), c.file);
        const RunResult r = tool("check " + quoteArg(dir.path()) + " b");
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        // Each expected line is looked for on its own, so order and further lines do not matter.
        // The added line end keeps "frames: 3" from matching "frames: 30".
        for (const auto& line : c.lines) {
            EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << " in\n" << r.out;
        }
        EXPECT_EQ(boxtest::readFile(dir.file("b.cella")), c.file);
    }
    TempDir empty;
    // Status 2 also stands for a box that cannot be read at all, whether its file or the whole
    // directory is absent.
    EXPECT_EQ(tool("check " + quoteArg(empty.path()) + " missing").status, 2);
    EXPECT_EQ(tool("check " + quoteArg(empty.file("nowhere")) + " b").status, 2);
}

TEST(Tool, PutDeleteAndCompactWriteFramesThroughANormalOpen) {
    TempDir tmp;
    // A store directory whose name is not ASCII ("Zelvari fest" and a Malayalam word): the tool
    // takes it from its command line unchanged.
    const std::string storeDir = tmp.file("Zelvari fest \xE0\xB4\xAB\xE0\xB4\xB2\xE0\xB4\x82");
    // The tool does not create a store directory itself; put answers "no such directory" for one
    // that is absent. fsPath is needed because the name is UTF-8 and the platform's own encoding
    // may differ.
    std::filesystem::create_directory(boxtest::fsPath(storeDir));
    const std::string d = quoteArg(storeDir);
    const std::string path = storeDir + boxtest::kSep + "b.cella";
    // The inner quotes belong to the JSON text and must reach the tool: with them the value is the
    // text "0", without them it would be a number.
    ASSERT_EQ(tool("put " + d + " b a " + quoteArg("\"0\"")).status, 0);
    // Spelled out with its checksum, so that neither the library nor the frame helpers decide what
    // is right. The length 0x11 is 17 and counts the whole frame, itself and the checksum
    // included: 4 + 3 + 6 + 4.
    const ByteVec put = boxtest::hex("11 00 00 00 01 01 61 04 01 00 00 00 30 5B 31 DD 10");
    EXPECT_EQ(boxtest::readFile(path), put);
    EXPECT_FALSE(boxtest::exists(storeDir + boxtest::kSep + "b.lock")) << "the tool closes the box";

    ASSERT_EQ(tool("delete " + d + " b a").status, 0);
    // Deleting appends and leaves the old frame where it was. The deletion frame has no value
    // bytes, hence its length 0x0B: 4 + 3 + 0 + 4 = 11.
    EXPECT_EQ(boxtest::readFile(path),
              boxtest::concat({put, boxtest::hex("0B 00 00 00 01 01 61 3C 81 07 BD")}));

    // Whole numbers become integers (tag 1), others doubles (tag 2); objects keep member order.
    ASSERT_EQ(
        tool("put " + d + " b 5 " +
             quoteArg("{\"n\": 2, \"x\": 2.0, \"e\": 1e2, \"l\": [true, null]}") + " --int-key")
            .status,
        0);
    // The spelling of a number decides its tag, not its size: 2 is stored as an integer, but 2.0
    // and 1e2 as doubles. Both kinds carry eight bytes of double after the tag.
    const ByteVec want = boxtest::frame(boxtest::intKey(5),
                                        boxtest::concat({boxtest::hex("0B 04 00 00 00"),
                                                         boxtest::textValue("n"),
                                                         boxtest::intValue(2),
                                                         boxtest::textValue("x"),
                                                         {2},
                                                         f64(2.0),
                                                         boxtest::textValue("e"),
                                                         {2},
                                                         f64(100.0),
                                                         boxtest::textValue("l"),
                                                         boxtest::hex("0A 02 00 00 00 03 01 00")}));
    const ByteVec afterPut = boxtest::readFile(path);
    // Only the tail is compared, since put appends behind the frames already in the file. The
    // compaction below then has to leave this frame alone, dropping the deletion frame of "a" as
    // well.
    EXPECT_EQ(ByteVec(afterPut.end() - static_cast<long>(want.size()), afterPut.end()), want);

    const RunResult compacted = tool("compact " + d + " b");
    EXPECT_EQ(compacted.status, 0) << compacted.err;
    EXPECT_EQ(boxtest::readFile(path), want) << "only the live frame is left";
    EXPECT_EQ(tool("dump " + d + " b").out,
              "{\"key\":5,\"value\":{\"n\":2,\"x\":2.0,\"e\":100.0,\"l\":[true,null]}}\n");

    // A damaged tail is cut by the tool's open, as the application would, and kept beside.
    ByteVec damaged = boxtest::readFile(path);
    // One stray byte is too short even for a length field. It sits at offset 77, right behind the
    // only frame, which is the offset the recovery message must name.
    damaged.push_back(0x42);
    boxtest::writeFile(path, damaged);
    const RunResult repaired = tool("put " + d + " b z 1");
    EXPECT_EQ(repaired.status, 0);
    // rfind with position 0 can match only at the very start, so this checks that the output
    // begins with the message.
    EXPECT_EQ(repaired.out.rfind("Recovering corrupted box b: skipped 1 bytes at offset " +
                                     std::to_string(damaged.size() - 1),
                                 0),
              0u)
        << repaired.out;
    EXPECT_EQ(tool("check " + d + " b").status, 0);
    // The end of the kept file's name is not fixed, so it is found by its prefix. It holds only
    // the bytes that were cut, here the single 0x42, not a copy of the whole box.
    const auto kept = boxtest::filesStartingWith(storeDir, "b.cella.damaged-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(boxtest::readFile(kept[0]), ByteVec{0x42});
}

// A box with a frame no reader understands: delete, compact and salvage each work on it, keep
// every readable entry and keep the file as it was beside the box.
TEST(Tool, WritingCommandsAndSalvageWorkOnAnUnreadableBox) {
    // The checksum of frame "k" is right; only its value tag 13 is unknown. It lies between two
    // readable entries, so a command that stopped there would lose "b".
    const ByteVec file =
        boxtest::concat({textFrame("a", boxtest::textValue("1")), textFrame("k", {13}),
                         textFrame("b", boxtest::textValue("2"))});
    struct Case {
        const char* command;
        const char* dump;
    };
    for (const Case& c : {Case{"delete DIR b a", "{\"key\":\"b\",\"value\":\"2\"}\n"},
                          Case{"compact DIR b",
                               "{\"key\":\"a\",\"value\":\"1\"}\n"
                               "{\"key\":\"b\",\"value\":\"2\"}\n"},
                          Case{"salvage DIR b",
                               "{\"key\":\"a\",\"value\":\"1\"}\n"
                               "{\"key\":\"b\",\"value\":\"2\"}\n"}}) {
        SCOPED_TRACE(c.command);
        TempDir dir;
        boxtest::writeFile(dir.file("b.cella"), file);
        std::string args = c.command;
        // DIR is a placeholder, because the directory exists only once the loop body runs and its
        // path needs quoting.
        args.replace(args.find("DIR"), 3, quoteArg(dir.path()));
        const RunResult r = tool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Recovering corrupted box b: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("unknown typeId: 13"), std::string::npos) << r.out;
        EXPECT_EQ(tool("dump " + quoteArg(dir.path()) + " b").out, c.dump);
        // check would answer 2 if the frame were still in the box, so this shows that it has been
        // taken out.
        EXPECT_EQ(tool("check " + quoteArg(dir.path()) + " b").status, 0);
        const auto kept = boxtest::filesStartingWith(dir.path(), "b.cella.salvaged-");
        ASSERT_EQ(kept.size(), 1u);
        // Here the whole file is kept, unlike the cut tail in the test above, so the unreadable
        // value is not lost with the rewrite.
        EXPECT_EQ(boxtest::readFile(kept[0]), file);
    }
}

#ifndef _WIN32
TEST(Tool, EveryCommandRefusesALinkWhereTheBoxFileShouldBe) {
    TempDir dir;
    const ByteVec precious = {'k', 'e', 'e', 'p'};
    boxtest::writeFile(dir.file("precious"), precious);
    std::filesystem::create_symlink(boxtest::fsPath(dir.file("precious")),
                                    boxtest::fsPath(dir.file("b.cella")));
    const std::string d = quoteArg(dir.path());
    // Reading and writing commands alike must refuse. The link leads to a file that is no box, so
    // following it would show up as another message or, for a writing command, as changed content.
    for (const std::string& args : {"dump " + d + " b", "check " + d + " b", "put " + d + " b a 1",
                                    "compact " + d + " b", "salvage " + d + " b"}) {
        SCOPED_TRACE(args);
        const RunResult r = tool(args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("b.cella"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
    }
    EXPECT_EQ(boxtest::readFile(dir.file("precious")), precious);
}
#endif

TEST(Tool, RefusesBadInputAndLockedBoxes) {
    TempDir dir;
    const std::string d = quoteArg(dir.path());
    ASSERT_EQ(tool("put " + d + " b a 1").status, 0);
    // The reference for everything below: neither the refused commands nor the locked put may
    // change a byte of it.
    const ByteVec before = boxtest::readFile(dir.file("b.cella"));
    struct Case {
        const char* name;
        std::string args;
        int status;
        const char* message;
    };
    // Status 1 is for arguments that are understood but refused, 64 for a command line that is
    // itself wrong. The limits are tested just past their edge: 4294967296 is one more than four
    // key bytes can hold, and 256 one more than the key's length byte can.
    const std::vector<Case> cases = {
        {"malformed JSON", "put " + d + " b a " + quoteArg("{\"x\":"), 1, "malformed JSON"},
        {"missing directory", "put " + quoteArg(dir.file("none")) + " b a 1", 1,
         "no such directory"},
        {"negative int key", "delete " + d + " b -1 --int-key", 1, "0 to 4294967295"},
        {"int key too large", "put " + d + " b 4294967296 1 --int-key", 1, "0 to 4294967295"},
        {"key too long", "put " + d + " b " + std::string(256, 'k') + " 1", 1, "too long"},
        {"missing argument", "put " + d + " b a", 64, "usage"},
        {"unknown command", "repair " + d + " b", 64, "unknown command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = tool(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(boxtest::readFile(dir.file("b.cella")), before);
    // The refused put must not have created the directory on its way.
    EXPECT_FALSE(boxtest::exists(dir.file("none")));

    {
        // A box held open by a running application: this test process.
        boxstore::Store store(dir.path());
        // The store keeps the box open, and so locked, until the end of this block; the tool runs
        // as a process of its own and meets that lock.
        store.open("b");
        const RunResult locked = tool("put " + d + " b a 2");
        EXPECT_EQ(locked.status, 1);
        EXPECT_NE(locked.err.find("another process"), std::string::npos) << locked.err;
        EXPECT_EQ(tool("dump " + d + " b").out, "{\"key\":\"a\",\"value\":1}\n")
            << "reading needs no lock";
    }
    // Compared again after the store has closed, so that opening and closing the box is covered
    // along with the refused put.
    EXPECT_EQ(boxtest::readFile(dir.file("b.cella")), before);

    // Help that was asked for goes to stdout with status 0, whereas the usage text after a wrong
    // command line goes to stderr with 64.
    const RunResult help = tool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("$bigint"), std::string::npos);
}

}  // namespace
