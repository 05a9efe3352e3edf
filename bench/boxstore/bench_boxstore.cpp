// Box store benchmarks with SQLite as the peer in the same run.
//
// Data: 100,000 participation-like records, maps of ten text fields of about 250 bytes, keyed by
// their "id". SQLite holds the same records as JSON text in a WITHOUT ROWID table
// (key TEXT PRIMARY KEY, value TEXT), journal in WAL mode; neither side calls fsync
// (synchronous=OFF for SQLite; the box store's appends never do; compaction does, by design).
// Files live in a temporary directory and stay in the page cache between iterations.
//
//   floor          read the box file into a fresh buffer and compute its CRC-32 (zlib; and
//                  again with the store's own CRC-32 routine)
//   open           open a box of 100,000 records (read, check, index)     vs SQLite load
//   single puts    100,000 puts, one call each                            vs autocommit inserts
//   put of 20,000  one putAll of 20,000 records                           vs one transaction
//   compaction     a box of 200,000 frames, half of them dead
//   memory         heap in use by an open box, against its file size

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "boxstore/box.h"
#include "boxstore/store.h"
#include "crc32.h"         // the store's own checksum routine, for the second floor
#include "file_io.h"       // what the store maps, for the memory figure
#include "large_memory.h"  // what the store holds outside malloc, for the memory figure

namespace {

using boxstore::Box;
using boxstore::Key;
using boxstore::Store;
using boxstore::Value;
namespace fs = std::filesystem;

constexpr int kRecords = 100'000;
constexpr int kBatch = 20'000;

struct Record {
    std::string id;
    Value value;
    std::string json;
};

std::string pick(std::mt19937& rng, const std::vector<std::string>& options) {
    return options[rng() % options.size()];
}

// A participation as the server sends it, padded with the text fields a real record carries.
std::vector<Record> makeRecords(int n, unsigned seed) {
    std::mt19937 rng(seed);
    const std::vector<std::string> grades{"aplus", "a", "bplus", "b", "cplus", "c", "nograde"};
    const std::vector<std::string> sections{"minor", "premier", "subjunior", "junior", "senior"};
    const std::vector<std::string> names{"Aisha Rahman",   "Muhammed Sinan K", "Fathima Nourin",
                                         "Abdul Basith P", "Hiba Sherin",      "Muhammed Rizwan T"};
    std::vector<Record> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string id = std::to_string(i + 1);
        std::vector<std::pair<std::string, std::string>> fields = {
            {"id", id},
            {"programid", std::to_string(1 + rng() % 400)},
            {"studentid", std::to_string(10000 + rng() % 5000)},
            {"campusId", "CMP" + std::to_string(100 + rng() % 60)},
            {"rank", std::to_string(rng() % 4)},
            {"grade", pick(rng, grades)},
            {"name", pick(rng, names)},
            {"section", pick(rng, sections)},
            {"addedOn", "2024-02-" + std::to_string(10 + rng() % 18) +
                            " 10:" + std::to_string(10 + rng() % 50) + ":00"},
            {"remarks", std::string(40 + rng() % 30, 'r')},
        };
        Value::Map map;
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        for (const auto& [k, v] : fields) {
            map.emplace_back(Value(k), Value(v));
            json[k] = v;
        }
        out.push_back(Record{id, Value::map(std::move(map)), json.dump()});
    }
    return out;
}

struct Fixture {
    fs::path root;
    std::vector<Record> records;
    std::vector<Record> replacements;
    fs::path openDir;       // a box of kRecords records
    fs::path halfDeadFile;  // every record written twice
    fs::path sqliteFile;    // the same records in SQLite

    Fixture() {
        char tmpl[] = "/tmp/zelvari-bench-XXXXXX";
        if (!::mkdtemp(tmpl)) std::abort();
        root = tmpl;
        records = makeRecords(kRecords, 1);
        replacements = makeRecords(kRecords, 2);

        openDir = root / "open";
        {
            Store store(openDir.string());
            Box& box = store.open("bench");
            std::vector<std::pair<Key, Value>> all;
            for (const auto& r : records) all.emplace_back(r.id, r.value);
            box.putAll(std::move(all));
            box.close();
        }
        // Two separately written files, one after the other: the second replaces every entry.
        // (Written apart so that no automatic compaction runs in between.)
        const fs::path second = root / "second";
        {
            Store store(second.string());
            Box& box = store.open("bench");
            std::vector<std::pair<Key, Value>> all;
            for (const auto& r : replacements) all.emplace_back(r.id, r.value);
            box.putAll(std::move(all));
            box.close();
        }
        halfDeadFile = root / "halfdead.cella";
        {
            std::ofstream out(halfDeadFile, std::ios::binary);
            for (const fs::path& p : {openDir / "bench.cella", second / "bench.cella"}) {
                std::ifstream in(p, std::ios::binary);
                out << in.rdbuf();
            }
        }

        sqliteFile = root / "sqlite.db";
        sqlite3* db = openSqlite(sqliteFile);
        exec(db, "BEGIN");
        insertAll(db, records, 0, kRecords);
        exec(db, "COMMIT");
        sqlite3_close(db);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    static void exec(sqlite3* db, const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s: %s\n", sql, err ? err : "?");
            std::abort();
        }
    }
    static sqlite3* openSqlite(const fs::path& path) {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "PRAGMA synchronous=OFF");
        exec(db,
             "CREATE TABLE IF NOT EXISTS records (key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID");
        return db;
    }
    static void insertAll(sqlite3* db, const std::vector<Record>& rs, int from, int to) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO records (key, value) VALUES (?, ?)", -1, &st,
                           nullptr);
        for (int i = from; i < to; ++i) {
            const Record& r = rs[static_cast<std::size_t>(i)];
            sqlite3_bind_text(st, 1, r.id.data(), static_cast<int>(r.id.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, r.json.data(), static_cast<int>(r.json.size()), SQLITE_STATIC);
            if (sqlite3_step(st) != SQLITE_DONE) std::abort();
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void resetDir(const fs::path& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
}

// ---- open -----------------------------------------------------------------------------------

void BM_Floor_ReadAndCrc(benchmark::State& state) {
    const std::string path = (fixture().openDir / "bench.cella").string();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct stat st;
        ::fstat(fd, &st);
        const auto size = static_cast<std::size_t>(st.st_size);
        std::unique_ptr<unsigned char[]> buf(new unsigned char[size]);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd, buf.get() + got, size - got);
            if (n <= 0) std::abort();
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(crc32(0, buf.get(), static_cast<uInt>(size)));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}

// The same floor with the checksum routine the store itself uses (carry-less multiplication
// where the processor has it), for comparison: zlib's is the plain floor above.
void BM_Floor_ReadAndStoreCrc(benchmark::State& state) {
    const std::string path = (fixture().openDir / "bench.cella").string();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct stat st;
        ::fstat(fd, &st);
        const auto size = static_cast<std::size_t>(st.st_size);
        std::unique_ptr<unsigned char[]> buf(new unsigned char[size]);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd, buf.get() + got, size - got);
            if (n <= 0) std::abort();
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(boxstore::detail::crc32(buf.get(), size));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}

void BM_Box_Open(benchmark::State& state) {
    const std::string dir = fixture().openDir.string();
    for (auto _ : state) {
        auto store = std::make_unique<Store>(dir);
        Box& box = store->open("bench");
        benchmark::DoNotOptimize(box.count());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

void BM_Sqlite_OpenAndLoad(benchmark::State& state) {
    const std::string path = fixture().sqliteFile.string();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, value FROM records ORDER BY key", -1, &st, nullptr);
        std::vector<std::pair<std::string, std::string>> rows;
        rows.reserve(kRecords);
        while (sqlite3_step(st) == SQLITE_ROW) {
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                              reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(rows.data());
        state.PauseTiming();
        sqlite3_close(db);
        rows = {};
        state.ResumeTiming();
    }
}

// ---- single puts ----------------------------------------------------------------------------

void BM_Box_SinglePuts(benchmark::State& state) {
    const auto& records = fixture().records;
    const fs::path dir = fixture().root / "puts";
    for (auto _ : state) {
        state.PauseTiming();
        resetDir(dir);
        auto store = std::make_unique<Store>(dir.string());
        Box& box = store->open("bench");
        state.ResumeTiming();
        for (const auto& r : records) box.put(r.id, r.value);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_Sqlite_SinglePuts(benchmark::State& state) {
    const auto& records = fixture().records;
    const fs::path dir = fixture().root / "sqlite-puts";
    for (auto _ : state) {
        state.PauseTiming();
        resetDir(dir);
        sqlite3* db = Fixture::openSqlite(dir / "db");
        state.ResumeTiming();
        Fixture::insertAll(db, records, 0, kRecords);  // autocommit: one transaction each
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// ---- one put of 20,000 ----------------------------------------------------------------------

void BM_Box_PutAll20k(benchmark::State& state) {
    const auto& records = fixture().records;
    const fs::path dir = fixture().root / "batch";
    for (auto _ : state) {
        state.PauseTiming();
        resetDir(dir);
        auto store = std::make_unique<Store>(dir.string());
        Box& box = store->open("bench");
        std::vector<std::pair<Key, Value>> batch;
        batch.reserve(kBatch);
        for (int i = 0; i < kBatch; ++i) batch.emplace_back(records[i].id, records[i].value);
        state.ResumeTiming();
        box.putAll(std::move(batch));
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Sqlite_Transaction20k(benchmark::State& state) {
    const auto& records = fixture().records;
    const fs::path dir = fixture().root / "sqlite-batch";
    for (auto _ : state) {
        state.PauseTiming();
        resetDir(dir);
        sqlite3* db = Fixture::openSqlite(dir / "db");
        state.ResumeTiming();
        Fixture::exec(db, "BEGIN");
        Fixture::insertAll(db, records, 0, kBatch);
        Fixture::exec(db, "COMMIT");
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// ---- compaction -----------------------------------------------------------------------------

void BM_Box_CompactHalfDead(benchmark::State& state) {
    const fs::path dir = fixture().root / "compact";
    for (auto _ : state) {
        state.PauseTiming();
        resetDir(dir);
        fs::copy_file(fixture().halfDeadFile, dir / "bench.cella");
        auto store = std::make_unique<Store>(dir.string());
        Box& box = store->open("bench");
        if (box.deletedCount() != static_cast<std::size_t>(kRecords)) std::abort();
        state.ResumeTiming();
        box.compact();
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

// ---- memory ---------------------------------------------------------------------------------

std::size_t heapInUse() {
#ifdef __GLIBC__
    const struct mallinfo2 m = mallinfo2();
    // small chunks, chunks served by mmap, and the store's own large blocks
    return m.uordblks + m.hblkhd + boxstore::detail::largeBlockBytesInUse();
#else
    return 0;
#endif
}

void BM_Box_Memory(benchmark::State& state) {
    const std::string dir = fixture().openDir.string();
    const double fileSize = static_cast<double>(fs::file_size(fixture().openDir / "bench.cella"));
    double afterOpen = 0, afterPut = 0, mapped = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        auto store = std::make_unique<Store>(dir);
        Box& box = store->open("bench");
        afterOpen = static_cast<double>(heapInUse() - before);
        // The file is mapped, not copied: the page cache holds its bytes, which a process's
        // resident memory counts once they are read. An append goes to memory beside it.
        mapped = static_cast<double>(boxstore::detail::mappedViewBytesInUse());
        box.put("extra", Value("x"));
        afterPut = static_cast<double>(heapInUse() - before);
        box.remove("extra");
    }
    state.counters["file_MB"] = fileSize / 1e6;
    state.counters["mapped_MB_open"] = mapped / 1e6;
    state.counters["heap_MB_open"] = afterOpen / 1e6;
    state.counters["heap_MB_after_put"] = afterPut / 1e6;
    state.counters["ratio_open"] = afterOpen / fileSize;
    state.counters["ratio_after_put"] = afterPut / fileSize;
}

BENCHMARK(BM_Floor_ReadAndCrc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_ReadAndStoreCrc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Box_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_OpenAndLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Box_SinglePuts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sqlite_SinglePuts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Box_PutAll20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_Transaction20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Box_CompactHalfDead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Box_Memory)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
