// The point table file: export, the files refused on import with the reason, the changed values
// and their storage, and a round trip between two point tables.

#include "functions/scoring/point_file.h"

#include <boxstore/error.h>
#include <boxstore/store.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// Gives a missing key the text "<absent>", so that an expectation can tell it from a key stored
// with an empty text, which comes back as "".
QString text(const boxstore::Box& box, const char* key) {
    const auto v = box.get(key);
    return v ? QString::fromStdString(v->asText()) : QStringLiteral("<absent>");
}

// A valid file with every key "0" but the given ones.
Json fileWith(std::initializer_list<std::pair<const char*, Json>> values) {
    // The defaults go in first and the given pairs after them: a known key has its "0" replaced in
    // place, an unknown one is added as an extra member. Values are Json, not text, so a case can
    // also put a bare number such as 5 into the file.
    Json j = Json::object();
    for (const QString& key : pointKeysInGridOrder()) j[key.toStdString()] = "0";
    for (const auto& [key, value] : values) j[key] = value;
    return j;
}

QByteArray bytesOf(const Json& j) { return QByteArray::fromStdString(j.dump()); }

// Each grade takes eight names: places 1, 2, 3 and 0, each as ind and then grp. Index 7 is thus
// the last name of aplus and index 8 the first of a; seven grades make 56 names, with
// 0-nograde-grp at index 55. "007" and "" must come out as stored, not turned into numbers or into
// "0".
TEST(PointFile, ExportNamesEveryKeyInGridOrderWithStoredTextsAndZeroForUnset) {
    PointTable table;
    table.set("1-aplus-ind", "15");
    table.set("0-nograde-grp", "007");
    table.set("2-b-grp", "");
    const Json j = Json::parse(pointTableJson(table).toStdString());
    std::vector<std::string> names;
    for (const auto& [name, value] : j.items()) names.push_back(name);
    ASSERT_EQ(names.size(), 56u);
    EXPECT_EQ(names[0], "1-aplus-ind");
    EXPECT_EQ(names[1], "1-aplus-grp");
    EXPECT_EQ(names[2], "2-aplus-ind");
    EXPECT_EQ(names[7], "0-aplus-grp");
    EXPECT_EQ(names[8], "1-a-ind");
    EXPECT_EQ(names[55], "0-nograde-grp");
    EXPECT_EQ(j["1-aplus-ind"], "15");
    EXPECT_EQ(j["0-nograde-grp"], "007");
    EXPECT_EQ(j["2-b-grp"], "");
    EXPECT_EQ(j["3-c-ind"], "0");
    // Looks at the raw bytes, because the parse above accepts any layout: the last value's closing
    // quote, the brace on its own line and one final newline.
    EXPECT_TRUE(pointTableJson(table).endsWith("\"\n}\n"));
}

TEST(PointFile, RefusesFilesThatAreNoPointTableAndSaysWhy) {
    Json missing = fileWith({});
    missing.erase("3-cplus-grp");
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* named;  // a part of the reason
    };
    // Each case has one fault in an otherwise valid file, or is no table at all. Cutting four
    // bytes from the compact dump takes away the last "0" with its quotes and the closing brace,
    // so the text ends after a colon and cannot be parsed.
    const Case cases[] = {
        {"not JSON", "1-aplus-ind: 5", "not JSON"},
        {"cut short", bytesOf(fileWith({})).chopped(4), "not JSON"},
        {"a list", "[\"5\"]", "not an object"},
        {"unknown key", bytesOf(fileWith({{"1-aplus-indx", "5"}})), "\"1-aplus-indx\""},
        {"letters", bytesOf(fileWith({{"2-a-grp", "5a"}})), "2-a-grp"},
        {"negative", bytesOf(fileWith({{"2-a-grp", "-5"}})), "2-a-grp"},
        {"a number, not a text", bytesOf(fileWith({{"1-b-ind", 5}})), "1-b-ind"},
        {"a key missing", bytesOf(missing), "3-cplus-grp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PointFileRead read = readPointTableFile(c.bytes);
        // A refusal is all or nothing: one bad key leaves no values, even where the other keys are
        // valid.
        EXPECT_TRUE(read.values.empty());
        EXPECT_TRUE(read.error.contains(QLatin1String(c.named))) << read.error.toStdString();
    }
}

TEST(PointFile, ChangesListOldAndNewInGridOrderAndStoreInOneWrite) {
    QTemporaryDir dir;
    boxstore::Store store(dir.path().toStdString());
    boxstore::Box& box = store.open("rankPointBox");
    box.put("1-aplus-ind", boxstore::Value("10"));
    box.put("3-a-grp", boxstore::Value("4"));
    box.put("0-c-ind", boxstore::Value(""));

    const PointFileRead read = readPointTableFile(bytesOf(fileWith({{"3-a-grp", "4"},
                                                                    {"1-aplus-ind", "12"},
                                                                    {"0-c-ind", ""},
                                                                    {"2-b-grp", "7"},
                                                                    {"0-nograde-ind", "0"}})));
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    const auto changes = pointTableChanges(PointTable::read(box), read);
    ASSERT_EQ(changes.size(), 2u);  // 3-a-grp, 0-c-ind and every "0" over an unset key are equal
    EXPECT_EQ(changes[0].key, "1-aplus-ind");
    EXPECT_EQ(changes[0].oldText, "10");
    EXPECT_EQ(changes[0].newText, "12");
    EXPECT_EQ(changes[1].key, "2-b-grp");
    EXPECT_EQ(changes[1].oldText, "0");
    EXPECT_EQ(changes[1].newText, "7");

    // Only the two differences are written. The box held three keys, 1-aplus-ind is overwritten
    // and 2-b-grp is new, which makes four; the unset keys that the file gives as "0" stay unset.
    storePointChanges(box, changes);
    EXPECT_EQ(text(box, "1-aplus-ind"), "12");
    EXPECT_EQ(text(box, "2-b-grp"), "7");
    EXPECT_EQ(box.count(), 4u);

    // A second desk that imports this desk's export ends with the same table, byte for byte.
    boxstore::Box& other = store.open("otherPointBox");
    // The second box starts with a different value, so the import has to replace as well as add.
    // Its 0-c-ind is unset and reads as "0", so the exported "" counts as a change and must be
    // stored for the two exports to match.
    other.put("1-aplus-ind", boxstore::Value("99"));
    const QByteArray exported = pointTableJson(PointTable::read(box));
    const PointFileRead again = readPointTableFile(exported);
    ASSERT_TRUE(again.error.isEmpty()) << again.error.toStdString();
    storePointChanges(other, pointTableChanges(PointTable::read(other), again));
    EXPECT_EQ(pointTableJson(PointTable::read(other)), exported);
    // Importing the same file again finds nothing to change.
    EXPECT_TRUE(pointTableChanges(PointTable::read(other), again).empty());

    // The list of changes is not empty, so a write is really tried on the closed box, and its
    // failure must reach the caller as an exception.
    box.close();
    EXPECT_THROW(storePointChanges(box, changes), boxstore::BoxError);
}

}  // namespace
