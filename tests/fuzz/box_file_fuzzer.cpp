// Any bytes as a box's data file: opening the box must recover (cutting a damaged tail, or
// skipping past damage and salvaging unreadable frames, by the input's length) or fail with
// BoxError, never crash, hang or read outside the file; what it keeps must read back, and what
// it sets aside is cleared away for the next input.

#include <boxstore/error.h>
#include <boxstore/store.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path workDir() {
    static const std::filesystem::path dir = [] {
        const char* shm = "/dev/shm";
        std::filesystem::path base = std::filesystem::exists(shm)
                                         ? std::filesystem::path(shm)
                                         : std::filesystem::temp_directory_path();
        auto d = base / ("zelvari-box-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto dir = workDir();
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename() != "fuzzbox.cella") std::filesystem::remove(entry.path());
    }
    {
        std::ofstream out(dir / "fuzzbox.cella", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Recovery notes go to standard output; keep the fuzzer's output readable.
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    try {
        boxstore::Store store(dir.string());
        const boxstore::OpenOptions options =
            size % 2 ? boxstore::OpenOptions{boxstore::OnDamage::SkipPast,
                                             boxstore::OnUnreadable::Salvage}
                     : boxstore::OpenOptions{};
        boxstore::Box& box = store.open("fuzzBox", options);
        std::size_t seen = 0;
        box.forEach([&](const boxstore::Key&, const boxstore::Value&) { ++seen; });
        if (seen != box.count()) __builtin_trap();
        // A repaired box accepts a write and still reads back.
        box.put(boxstore::Key("k"), boxstore::Value("v"));
        if (!box.get(boxstore::Key("k"))) __builtin_trap();
        box.close();
    } catch (const boxstore::BoxError&) {
        // A clear error is an acceptable answer to unreadable bytes.
    }
    return 0;
}
