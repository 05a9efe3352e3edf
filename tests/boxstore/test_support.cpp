#include "test_support.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace boxtest {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("zelvari-box-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) {
            path_ = p.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ByteVec readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return ByteVec(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const ByteVec& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void truncateFile(const std::string& path, std::size_t size) {
    std::filesystem::resize_file(path, size);
}

void flipByte(const std::string& path, std::size_t offset) {
    ByteVec b = readFile(path);
    b.at(offset) ^= 0xFF;
    writeFile(path, b);
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

std::uint64_t fileSize(const std::string& path) { return std::filesystem::file_size(path); }

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

void putU32(ByteVec& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putF64(ByteVec& out, double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void fixChecksum(ByteVec& bytes, std::size_t offset) {
    std::uint32_t len = 0;
    for (int i = 3; i >= 0; --i) len = (len << 8) | bytes.at(offset + i);
    const std::uint32_t c = crc32(bytes.data() + offset, len - 4);
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + len - 4 + i) = static_cast<std::uint8_t>(c >> (8 * i));
}

ByteVec textKey(const std::string& k) {
    ByteVec out;
    out.push_back(1);
    out.push_back(static_cast<std::uint8_t>(k.size()));
    for (char c : k) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

ByteVec intKey(std::uint32_t k) {
    ByteVec out{0};
    putU32(out, k);
    return out;
}

ByteVec textValue(const std::string& s) {
    ByteVec out;
    out.push_back(4);
    putU32(out, static_cast<std::uint32_t>(s.size()));
    for (char c : s) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

ByteVec intValue(double d) {
    ByteVec out{1};
    putF64(out, d);
    return out;
}

ByteVec frame(const ByteVec& key, const ByteVec& value) {
    ByteVec out;
    putU32(out, static_cast<std::uint32_t>(4 + key.size() + value.size() + 4));
    out.insert(out.end(), key.begin(), key.end());
    out.insert(out.end(), value.begin(), value.end());
    putU32(out, crc32(out.data(), out.size()));
    return out;
}

ByteVec concat(std::initializer_list<ByteVec> parts) {
    ByteVec out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

ByteVec hex(const std::string& text) {
    ByteVec out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

RunResult run(const std::string& command) {
    TempDir tmp;
    const std::string outPath = tmp.file("out"), errPath = tmp.file("err");
    const std::string full = command + " >" + outPath + " 2>" + errPath + " </dev/null";
    const int raw = std::system(full.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    auto slurp = [](const std::string& p) {
        ByteVec b = readFile(p);
        return std::string(b.begin(), b.end());
    };
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    return r;
}

int exitStatusInChild(const std::function<void(int& failures)>& checks) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int failures = 0;
        try {
            checks(failures);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            ++failures;
        }
        ::_exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool limitFileSize(std::uint64_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    if (::getrlimit(RLIMIT_FSIZE, &lim) != 0) return false;
    lim.rlim_cur = bytes == kNoFileSizeLimit ? lim.rlim_max : static_cast<rlim_t>(bytes);
    return ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
}

}  // namespace boxtest
