#pragma once
// Deterministic sample fests for the local stand-in server: the same kind and seed always give the
// same records, byte for byte, on every machine and compiler (no std distributions, which differ
// between standard libraries).

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace fest {

using Json = nlohmann::ordered_json;

enum class SampleKind { Small, Large };

struct SampleSize {
    int teams;
    int students;
    int programs;
    int zzPrograms;  // of `programs`, how many belong to the pseudo section "zz"
    int participations;
};

SampleSize sampleSize(SampleKind kind);
std::string sampleName(SampleKind kind);  // "small" or "large"

// The four record arrays of a generated fest, every value a text, members in the server's order.
struct FestRecords {
    Json programs = Json::array();
    Json students = Json::array();
    Json teams = Json::array();
    Json participations = Json::array();
};

FestRecords generateSample(SampleKind kind, std::uint64_t seed);

}  // namespace fest
