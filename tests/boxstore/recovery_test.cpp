// Damaged and unreadable data files through the real store: what each way of opening keeps,
// what it sets aside beside the box, what it tells its reporter, and salvage; and links where box
// files should be, which are never followed.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "boxstore/box.h"
#include "boxstore/error.h"
#include "boxstore/store.h"
#include "test_support.h"

using boxstore::Box;
using boxstore::DamagedRange;
using boxstore::Key;
using boxstore::OnDamage;
using boxstore::OnUnreadable;
using boxstore::RecoveryNote;
using boxstore::Store;
using boxstore::Value;
using boxtest::ByteVec;
using boxtest::TempDir;

namespace {

using Contents = std::map<std::string, std::string>;
using Action = RecoveryNote::Action;

// Builds the frame the store should hold for one text entry. Sizes follow from the parts: put("a",
// "1") is 4 length bytes, 3 key bytes, 6 value bytes and 4 checksum bytes, 17 in all, and offsets
// in the tests below are counted from such sums.
ByteVec put(const std::string& key, const std::string& value) {
    return boxtest::frame(boxtest::textKey(key), boxtest::textValue(value));
}
// A frame with a key and no value bytes stands for a deletion, so del("change3") is 4 + 9 + 0 + 4
// = 17 bytes.
ByteVec del(const std::string& key) { return boxtest::frame(boxtest::textKey(key), {}); }

// Copies the box into a sorted map, so comparisons do not depend on the order in which forEach
// visits the entries. Keys and values are read as text, which is why the tests store only text.
Contents contents(const Box& box) {
    Contents out;
    box.forEach([&](const Key& k, const Value& v) { out[k.asText()] = v.asText(); });
    return out;
}

// A store whose reporter keeps the notes it is told.
struct Recorded {
    // Declared before the store on purpose: members are built in order and destroyed in reverse,
    // so the list exists for as long as the store may report to it.
    std::vector<RecoveryNote> notes;
    Store store;
    // The reporter captures this, so a Recorded must stay where it was built; a copy's or moved
    // object's store would still write to the first one's notes.
    explicit Recorded(const std::string& dir)
        : store(dir, [this](const RecoveryNote& n) { notes.push_back(n); }) {}
};

// Ten unsent changes, as the outbox holds them: frames of about 40 bytes each.
std::vector<ByteVec> tenChanges() {
    // Each frame is 33 bytes: 4 for the length, 9 for a key such as "change0", 16 for a value such
    // as "program 0 1" and 4 for the checksum. Frame i therefore starts at 33 * i, and all ten
    // make 330 bytes.
    std::vector<ByteVec> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back(put("change" + std::to_string(i), "program " + std::to_string(i) + " 1"));
    return frames;
}

ByteVec joined(const std::vector<ByteVec>& frames) {
    ByteVec out;
    for (const ByteVec& f : frames) out.insert(out.end(), f.begin(), f.end());
    return out;
}

// Adds up the sizes of the frames before the given one, so index 4 gives 4 * 33 = 132. An index
// equal to the number of frames gives the total length; a larger one would read past the vector.
std::size_t offsetOf(const std::vector<ByteVec>& frames, std::size_t index) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < index; ++i) at += frames[i].size();
    return at;
}

// The contents expected after tenChanges() is read with one entry gone, or with none gone for
// nullopt. Keys and values must stay spelled as in tenChanges().
Contents changesExcept(std::optional<int> missing) {
    Contents out;
    for (int i = 0; i < 10; ++i)
        if (!missing || *missing != i)
            out["change" + std::to_string(i)] = "program " + std::to_string(i) + " 1";
    return out;
}

// Runs a table of damaged files through the same steps: write the file, open it, compare the
// contents and the single note, compare the set-aside bytes with those taken from the damaged
// ranges, write one entry, and open again to see that the repaired file reads without a note.
TEST(Damage, EachWayOfOpeningKeepsWhatItShouldAndSetsTheRestAside) {
    const auto frames = tenChanges();
    const ByteVec whole = joined(frames);
    const std::size_t second = offsetOf(frames, 1);
    const std::size_t fifth = offsetOf(frames, 4);

    ByteVec bitInFirst = whole;
    bitInFirst[30] ^= 0x04;  // a bit 30 bytes in: the first frame's value
    ByteVec lengthOfFifth = whole;
    // The length field itself, one short: the key still tells which entry is lost, but the
    // byte left over could have been anything.
    lengthOfFifth[fifth] ^= 0x01;
    // Flipping the lowest bit lowers the length only when it is odd, here from 33 to 32. Were the
    // texts changed so that the frame had an even size, the flip would make it one longer and the
    // case would test something else.
    ASSERT_EQ(frames[4].size() % 2, 1u);
    // The five extra bytes sit at 132, between the fourth and fifth frames. Every real frame stays
    // whole, so all ten entries are expected and only these bytes are removed.
    ByteVec injected = boxtest::concat({ByteVec(whole.begin(), whole.begin() + fifth),
                                        {0xDE, 0xAD, 0xBE, 0xEF, 0x00},
                                        ByteVec(whole.begin() + fifth, whole.end())});
    ByteVec torn = whole;
    // Leaves 30 of the last frame's 33 bytes, so the damaged range runs from 297 to the end of the
    // file at 327.
    torn.resize(whole.size() - 3);
    // The damaged frame changed a key that a later frame changes again: nothing is lost.
    ByteVec superseded = boxtest::concat({whole, put("change0", "program 0 1")});
    superseded[30] ^= 0x04;
    // A damaged deletion: the entry it removed comes back, with its earlier value.
    ByteVec deletion = boxtest::concat({whole, del("change3"), put("z", "after")});
    deletion[whole.size() + del("change3").size() - 1] ^= 0x20;  // its checksum

    struct Case {
        const char* name;
        ByteVec file;
        OnDamage mode;
        Contents want;
        Action action;
        // Offsets and lengths count from the start of the file as written, before the store
        // removes anything. The loop below also uses them to work out which bytes must have been
        // set aside.
        std::vector<DamagedRange> ranges;
        // Lost entries are missing from the box altogether; stale ones are present with a value
        // that a damaged later frame should have replaced or removed. For the damaged deletion
        // that gives 0 lost and 1 stale.
        std::size_t lost, stale;
        // False where the damaged bytes cannot tell for sure what they held: a changed length
        // field, injected bytes or a torn tail. The counts may then fall short, as with the torn
        // tail, where change9 is gone but lost is 0.
        bool complete;
    };
    // Starts from all ten entries, since change3 comes back as "program 3 1" once its deletion
    // cannot be read.
    Contents deletionWant = changesExcept(std::nullopt);
    deletionWant["z"] = "after";
    const std::size_t tornAt = offsetOf(frames, 9);
    const std::vector<Case> cases = {
        {"bit in the first frame, skipped past",
         bitInFirst,
         OnDamage::SkipPast,
         changesExcept(0),
         Action::SkippedDamage,
         {{0, second}},
         1,
         0,
         true},
        {"bit in the first frame, cut",
         bitInFirst,
         OnDamage::Cut,
         {},
         Action::CutTail,
         {{0, whole.size()}},
         10,
         0,
         true},
        {"length field of the fifth, skipped past",
         lengthOfFifth,
         OnDamage::SkipPast,
         changesExcept(4),
         Action::SkippedDamage,
         {{fifth, frames[4].size()}},
         1,
         0,
         false},
        {"bytes injected between frames",
         injected,
         OnDamage::SkipPast,
         changesExcept(std::nullopt),
         Action::SkippedDamage,
         {{fifth, 5}},
         0,
         0,
         false},
        {"torn tail, skipped past",
         torn,
         OnDamage::SkipPast,
         changesExcept(9),
         Action::SkippedDamage,
         {{tornAt, frames[9].size() - 3}},
         0,
         0,
         false},
        {"torn tail, cut",
         torn,
         OnDamage::Cut,
         changesExcept(9),
         Action::CutTail,
         {{tornAt, frames[9].size() - 3}},
         0,
         0,
         false},
        {"damaged frame changed again later",
         superseded,
         OnDamage::SkipPast,
         changesExcept(std::nullopt),
         Action::SkippedDamage,
         {{0, second}},
         0,
         0,
         true},
        {"damaged deletion",
         deletion,
         OnDamage::SkipPast,
         deletionWant,
         Action::SkippedDamage,
         {{whole.size(), del("change3").size()}},
         0,
         1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        boxtest::writeFile(dir.file("outboxbox.cella"), c.file);
        {
            // The inner block ends the first store's life before the second one opens the same
            // directory, so the second open reads what is on disk.
            Recorded r(dir.path());
            Box& box = r.store.open("outboxBox", {c.mode, OnUnreadable::Fail});
            EXPECT_EQ(contents(box), c.want);
            // ASSERT and not EXPECT, since notes[0] is read next. A failure here leaves the whole
            // test, so the remaining cases do not run.
            ASSERT_EQ(r.notes.size(), 1u);
            const RecoveryNote& n = r.notes[0];
            EXPECT_EQ(n.action, c.action);
            EXPECT_EQ(n.box, "outboxbox");
            ASSERT_EQ(n.damaged.size(), c.ranges.size());
            // Collects the expected set-aside bytes from the original file, range after range. For
            // the cut in the first frame that is the whole 330 bytes.
            ByteVec removed;
            for (std::size_t i = 0; i < c.ranges.size(); ++i) {
                EXPECT_EQ(n.damaged[i].offset, c.ranges[i].offset);
                EXPECT_EQ(n.damaged[i].length, c.ranges[i].length);
                const auto from = c.file.begin() + static_cast<long>(c.ranges[i].offset);
                removed.insert(removed.end(), from, from + static_cast<long>(c.ranges[i].length));
            }
            EXPECT_EQ(n.removedBytes, removed.size());
            EXPECT_EQ(n.entriesKept, c.want.size());
            EXPECT_EQ(n.entriesLost, c.lost);
            EXPECT_EQ(n.entriesStale, c.stale);
            EXPECT_EQ(n.complete(), c.complete);
            // Kept beside the box before anything was cut, under the name the note gives.
            const auto kept = boxtest::filesStartingWith(dir.path(), "outboxbox.cella.damaged-");
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(n.keptAt, kept[0]);
            EXPECT_EQ(boxtest::readFile(kept[0]), removed);
            EXPECT_NE(n.line().find("outboxbox"), std::string::npos) << n.line();
            EXPECT_NE(n.line().find(kept[0]), std::string::npos) << n.line();
            // The box goes on: a write lands where the next open finds it.
            box.put("new", Value("1"));
        }
        Recorded again(dir.path());
        // Whatever the first open kept, plus the new entry, must be there again; nothing that was
        // removed may come back.
        Contents after = c.want;
        after["new"] = "1";
        EXPECT_EQ(contents(again.store.open("outboxBox", {c.mode, OnUnreadable::Fail})), after);
        EXPECT_TRUE(again.notes.empty()) << "the data file holds only valid frames now";
    }
}

TEST(Damage, EveryRecoveryKeepsItsOwnFileAndAFileThatCannotBeKeptStopsTheOpen) {
    TempDir dir;
    const ByteVec good = put("a", "1");
    for (int round = 0; round < 2; ++round) {
        // Two stray bytes are too few even for a length field. Writing the file anew in each round
        // gives the second open its own damage to set aside.
        boxtest::writeFile(dir.file("b.cella"), boxtest::concat({good, {0x42, 0x42}}));
        Recorded r(dir.path());
        r.store.open("b");
    }
    const auto kept = boxtest::filesStartingWith(dir.path(), "b.cella.damaged-");
    ASSERT_EQ(kept.size(), 2u) << "a second recovery in the same second gets a name of its own";
    for (const auto& path : kept) EXPECT_EQ(boxtest::readFile(path), (ByteVec{0x42, 0x42}));

#ifndef _WIN32
    // No room for the damaged bytes (the file size limit stops their write): nothing is cut.
    TempDir full;
    // The damaged part is 200 bytes and the limit set below is 100, so the copy beside the box
    // cannot be completed.
    const ByteVec file = boxtest::concat({good, ByteVec(200, 0x42)});
    boxtest::writeFile(full.file("b.cella"), file);
    // The limit holds for a whole process, so it is set in a child and the other tests keep
    // writing freely. Failures there are counted and come back through the exit status, since the
    // parent does not see what gtest records in a child.
    const int status = boxtest::exitStatusInChild([&](int& failures) {
        CHILD_CHECK(boxtest::limitFileSize(100));
        bool threw = false;
        try {
            Store store(full.path());
            // Even with the two modes that keep the most, an open must throw when the damaged
            // bytes cannot be stored first.
            store.open("b", {OnDamage::SkipPast, OnUnreadable::Salvage});
        } catch (const boxstore::BoxError& e) {
            threw = std::string(e.what()).find("cannot be kept") != std::string::npos;
        }
        CHILD_CHECK(threw);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(boxtest::readFile(full.file("b.cella")), file);
    EXPECT_TRUE(boxtest::filesStartingWith(full.path(), "b.cella.damaged-").empty());
#endif
}

// Takes three frames that the store cannot interpret through each OnUnreadable mode.
// boxtest::frame() gives them correct lengths and checksums, so they count as unreadable and not
// as damaged. Each lies between two good frames, which shows what a mode keeps on either side.
TEST(Unreadable, FailSetAsideOrSalvage) {
    const ByteVec a = put("a", "1");
    const ByteVec b = put("b", "2");
    struct Frame {
        const char* name;
        ByteVec frame;
    };
    const std::vector<Frame> frames = {
        {"unknown tag", boxtest::frame(boxtest::textKey("k"), {13})},
        {"count past the frame's end",
         boxtest::frame(boxtest::textKey("k"), boxtest::hex("0A 02 00 00 00 00"))},
        {"unknown key type", boxtest::frame({2, 1, 'k'}, boxtest::textValue("v"))},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        const ByteVec file = boxtest::concat({a, f.frame, b});
        {
            TempDir dir;
            boxtest::writeFile(dir.file("b.cella"), file);
            Recorded r(dir.path());
            try {
                r.store.open("b");
                ADD_FAILURE() << "open succeeded";
            } catch (const boxstore::BoxUnreadable& e) {
                // The good frame for "a" takes 17 bytes, so the frame that cannot be read starts
                // at 17.
                EXPECT_EQ(e.offset(), a.size());
            }
            // A refused open must leave the file byte for byte as it was and report nothing.
            EXPECT_EQ(boxtest::readFile(dir.file("b.cella")), file);
            EXPECT_TRUE(r.notes.empty());
        }
        for (const OnUnreadable mode : {OnUnreadable::SetAside, OnUnreadable::Salvage}) {
            const bool salvage = mode == OnUnreadable::Salvage;
            SCOPED_TRACE(salvage ? "salvage" : "set aside");
            TempDir dir;
            boxtest::writeFile(dir.file("b.cella"), file);
            {
                Recorded r(dir.path());
                Box& box = r.store.open("b", {OnDamage::Cut, mode});
                // Setting aside starts again with an empty box, while salvage keeps the good
                // frames on both sides of the unreadable one.
                EXPECT_EQ(contents(box), salvage ? (Contents{{"a", "1"}, {"b", "2"}}) : Contents{});
                ASSERT_EQ(r.notes.size(), 1u);
                const RecoveryNote& n = r.notes[0];
                EXPECT_EQ(n.action, salvage ? Action::Salvaged : Action::SetAside);
                EXPECT_FALSE(n.reason.empty());
                ASSERT_EQ(n.damaged.size(), 1u);
                EXPECT_TRUE(n.damaged[0].unreadable);
                EXPECT_EQ(n.damaged[0].offset, a.size());
                // The whole file as it was, under a name that tells what happened to it.
                const auto kept = boxtest::filesStartingWith(
                    dir.path(), salvage ? "b.cella.salvaged-" : "b.cella.damaged-");
                ASSERT_EQ(kept.size(), 1u);
                EXPECT_EQ(n.keptAt, kept[0]);
                EXPECT_EQ(boxtest::readFile(kept[0]), file);
                box.put("c", Value("3"));
            }
            Recorded again(dir.path());
            EXPECT_EQ(contents(again.store.open("b")).count("c"), 1u);
            // The new data file must open under the default options, which would throw if the
            // unreadable frame were still in it.
            EXPECT_TRUE(again.notes.empty());
        }
    }
}

// Follows one box through a cut, a salvage, a later change and a second salvage, then salvages a
// file that was never opened. The steps depend on each other: each one works on the files left by
// the one before.
TEST(Salvage, BringsBackWhatACutSetAsideOnceAndWorksOnUnreadableFiles) {
    TempDir dir;
    const ByteVec a = put("a", "1");
    const ByteVec b = put("b", "2");
    const ByteVec a2 = put("a", "3");
    ByteVec file = boxtest::concat({a, b, a2, put("c", "4")});
    // Nine bytes into the frame for "b" lies in the value's own length count, after 4 length
    // bytes, 3 key bytes and the value's tag. The frame's length field stays intact.
    file[a.size() + 9] ^= 0x10;  // damages "b"; "a" = "3" and "c" follow it
    boxtest::writeFile(dir.file("p.cella"), file);
    {
        Recorded r(dir.path());
        EXPECT_EQ(contents(r.store.open("p")), (Contents{{"a", "1"}}));  // cut at "b"
    }
    Recorded r(dir.path());
    const RecoveryNote n = r.store.salvage("p");
    EXPECT_EQ(n.action, Action::Salvaged);
    // The entries are "a" and "c"; the first "a" is overwritten by the later frame for the same
    // key, so three good frames give two entries.
    EXPECT_EQ(n.entriesKept, 2u);
    ASSERT_EQ(n.damaged.size(), 1u);
    // The cut left 17 bytes in the data file, and the set-aside file begins with the damaged "b",
    // so counted through both files the damage is again at 17.
    EXPECT_EQ(n.damaged[0].offset, a.size()) << "offsets run on through the set-aside file";
    EXPECT_EQ(r.notes.size(), 1u);
    EXPECT_TRUE(boxtest::filesStartingWith(dir.path(), "p.cella.damaged-").empty());
    // The set-aside file, renamed, and the data file as it was before the salvage.
    EXPECT_EQ(boxtest::filesStartingWith(dir.path(), "p.cella.salvaged-").size(), 2u);
    // Salvage must not leave its lock file behind, or the open that follows could find the box in
    // use.
    EXPECT_FALSE(boxtest::exists(dir.file("p.lock")));
    {
        Box& box = r.store.open("p");
        EXPECT_EQ(contents(box), (Contents{{"a", "3"}, {"c", "4"}}));
        // Changes a key that the set-aside frames also hold, so that laying them over the box a
        // second time would show as "a" = "3".
        box.put("a", Value("5"));
        EXPECT_THROW(r.store.salvage("p"), boxstore::BoxError) << "the box is open";
        box.close();
    }
    r.store.salvage("p");
    EXPECT_EQ(contents(r.store.open("p")), (Contents{{"a", "5"}, {"c", "4"}}))
        << "a second salvage does not lay the set-aside frames over later changes";

    // A file that an open refuses as unreadable.
    TempDir other;
    const ByteVec unreadable = boxtest::concat({a, boxtest::frame(boxtest::textKey("k"), {13}), b});
    boxtest::writeFile(other.file("q.cella"), unreadable);
    Recorded s(other.path());
    EXPECT_EQ(s.store.salvage("q").entriesKept, 2u);
    EXPECT_EQ(contents(s.store.open("q")), (Contents{{"a", "1"}, {"b", "2"}}));
}

// Links where the box's files should be: the open fails naming the file, and neither the link's
// target nor anything else is changed. On Windows (symbolic links are reparse points there) where
// this process may make links.
TEST(Links, AreNeverFollowed) {
    {
        TempDir probe;
        std::error_code ec;
        // The error_code form reports a refusal instead of throwing, so a system without links
        // skips the test and does not fail it.
        std::filesystem::create_symlink(boxtest::fsPath(probe.file("t")),
                                        boxtest::fsPath(probe.file("l")), ec);
        if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    }
    struct Case {
        const char* name;
        const char* link;
        // Says whether a real data file stands beside the link, whose bytes must then be unchanged
        // after the refused open.
        bool withDataFile;
    };
    const std::vector<Case> cases = {
        {"data file", "campusbox.cella", false},
        {"lock file", "campusbox.lock", true},
        {"compaction file alone", "campusbox.cellac", false},
        {"data file that leads nowhere", "campusbox.cella", false},
    };
    const ByteVec target = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};
    const ByteVec box = put("a", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string targetPath = dir.file("precious.txt");
        // The case's name decides whether the target exists, so renaming the last case would
        // change what it tests.
        if (std::string(c.name).find("nowhere") == std::string::npos)
            boxtest::writeFile(targetPath, target);
        if (c.withDataFile) boxtest::writeFile(dir.file("campusbox.cella"), box);
        std::filesystem::create_symlink(boxtest::fsPath(targetPath),
                                        boxtest::fsPath(dir.file(c.link)));
        Store store(dir.path());
        try {
            store.open("campusBox");
            ADD_FAILURE() << "open succeeded";
        } catch (const boxstore::BoxError& e) {
            // The message must name the cause and the file. The file name is in lower case
            // although the box is opened as "campusBox".
            EXPECT_NE(std::string(e.what()).find("symbolic link"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("campusbox."), std::string::npos) << e.what();
        }
        if (boxtest::exists(targetPath)) {
            EXPECT_EQ(boxtest::readFile(targetPath), target);
        } else {
            EXPECT_FALSE(std::filesystem::exists(boxtest::fsPath(targetPath)))
                << "nothing created through the link";
        }
        if (c.withDataFile) {
            EXPECT_EQ(boxtest::readFile(dir.file("campusbox.cella")), box);
        }
        // is_symlink looks at the link itself and does not follow it, so it also holds for the
        // link that leads nowhere.
        EXPECT_TRUE(std::filesystem::is_symlink(boxtest::fsPath(dir.file(c.link))))
            << "the link is left where it was";
    }

    // A compaction file that is a link beside a real data file is removed, not followed.
    TempDir dir;
    boxtest::writeFile(dir.file("precious.txt"), target);
    boxtest::writeFile(dir.file("b.cella"), box);
    std::filesystem::create_symlink(boxtest::fsPath(dir.file("precious.txt")),
                                    boxtest::fsPath(dir.file("b.cellac")));
    Store store(dir.path());
    Box& b = store.open("b");
    b.compact();
    EXPECT_EQ(boxtest::readFile(dir.file("precious.txt")), target);
    // The box has one live entry, so its compacted file is expected to hold the same single frame.
    EXPECT_EQ(boxtest::readFile(dir.file("b.cella")), box);
}

}  // namespace
