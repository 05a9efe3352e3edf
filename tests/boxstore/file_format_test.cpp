// What reaches the disk: the example frames byte for byte, and files built by hand read back.

#include <gtest/gtest.h>

#include "boxstore/box.h"
#include "boxstore/store.h"
#include "test_support.h"

using boxstore::Box;
using boxstore::Key;
using boxstore::Store;
using boxstore::Value;
using boxtest::ByteVec;
using boxtest::TempDir;

namespace {

TEST(FileFormat, ExampleFramesAreWrittenByteForByte) {
    TempDir dir;
    Store store(dir.path());
    Box& box = store.open("b");
    box.put("a", Value("0"));
    const ByteVec put = boxtest::hex("11 00 00 00 01 01 61 04 01 00 00 00 30 5B 31 DD 10");
    EXPECT_EQ(boxtest::readFile(store.dataFilePath("b")), put);
    box.remove("a");
    const ByteVec del = boxtest::hex("0B 00 00 00 01 01 61 3C 81 07 BD");
    EXPECT_EQ(boxtest::readFile(store.dataFilePath("b")), boxtest::concat({put, del}));
}

TEST(FileFormat, ExampleFramesReadBack) {
    TempDir dir;
    const ByteVec put = boxtest::hex("11 00 00 00 01 01 61 04 01 00 00 00 30 5B 31 DD 10");
    boxtest::writeFile(dir.file("b.cella"), put);
    {
        Store store(dir.path());
        EXPECT_EQ(*store.open("b").get("a"), Value("0"));
    }
    boxtest::writeFile(dir.file("b.cella"),
                       boxtest::concat({put, boxtest::hex("0B 00 00 00 01 01 61 3C 81 07 BD")}));
    Store store(dir.path());
    Box& box = store.open("b");
    EXPECT_EQ(box.count(), 0u);
    EXPECT_EQ(box.deletedCount(), 1u);
}

}  // namespace
