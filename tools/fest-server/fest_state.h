#pragma once
// The fest held by the stand-in server: programs, students, teams and participations, with the
// results and program flags the application uploads. Kept in one JSON file that is rewritten
// safely (temporary file beside it, flushed, renamed over it) after every change, so uploads
// survive a restart. Replies are serialised once and cached until their records change, so even
// the large sample's 100,000 participations go out without re-serialising.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "sample_fest.h"

namespace fest {

// Outcome of an upload: empty error means the change was made (and saved).
struct ChangeResult {
    std::string error;
    bool ok() const { return error.empty(); }
};

class FestState {
public:
    // A new fest from a sample; not yet saved.
    static FestState fromSample(SampleKind kind, std::uint64_t seed);
    // Reads a state file written by save(); nullopt and `error` set when it cannot be used.
    static std::optional<FestState> load(const QString& path, std::string& error);
    // Writes the whole state to `path` atomically; false and `error` set on failure.
    bool save(const QString& path, std::string& error) const;

    std::size_t programCount() const { return records_.programs.size(); }
    std::size_t participationCount() const { return records_.participations.size(); }

    // Reply bodies, UTF-8 JSON: {"statusMsg":"AVAILABLE","data":[...]} for the three reference
    // downloads, {"status":"available","data":[...]} for participations.
    const QByteArray& programsReply();
    const QByteArray& studentsReply();
    const QByteArray& teamsReply();
    const QByteArray& participationsReply();

    // Uploads. Values are checked here: grade one of the stored grade values, rank "0".."3",
    // flag "0" or "1", ids that exist. On success the record is changed in memory only; the caller
    // saves.
    ChangeResult setResult(const std::string& participationId, const std::string& grade,
                           const std::string& rank);
    // `flag` is "resultDeclared" or "resultAnnounced".
    ChangeResult setProgramFlag(const std::string& programId, const std::string& flag,
                                const std::string& value);

private:
    FestState() = default;
    void buildIndexes();

    struct CachedReply {
        QByteArray bytes;
        bool valid = false;
    };
    static const QByteArray& cached(CachedReply& cache, const char* statusMember,
                                    const char* statusValue, const Json& data);

    std::string sample_;
    std::uint64_t seed_ = 0;
    FestRecords records_;
    std::unordered_map<std::string, std::size_t> programIndex_;
    std::unordered_map<std::string, std::size_t> participationIndex_;
    CachedReply programsReply_, studentsReply_, teamsReply_, participationsReply_;
};

}  // namespace fest
