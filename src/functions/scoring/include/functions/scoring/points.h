#pragma once
// The scoring vocabulary of the fest: grade labels, the point key, the point table and the points
// of one participation. No widgets and no box reads inside the rules: a consumer reads the point
// table once per drawing into a PointTable and hands it to the rules.
//
// Point values are texts of decimal digits as typed in the point configuration, possibly empty.
// As numbers: an empty text counts 0; a run of digits too long for a 64-bit signed integer counts
// as the largest one (INT64_MAX); sums of points saturate at that value instead of overflowing.
// A text holding anything but digits (only a hand-edited box holds one) counts 0.

#include <boxstore/box.h>
#include <boxstore/value.h>

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The label of a grade's stored value: "aplus" -> "A+", ... "nograde" -> "No Grade". Any other
// text, other letter cases and the empty text included, gives "No Grade".
QString getGrade(const QString& value);

// The point key: rank value, "-", grade value, "-", then "grp" for a group program or "ind".
// pointKey("1", "aplus", false) == "1-aplus-ind".
QString pointKey(const QString& rank, const QString& grade, bool group);

// A snapshot of the point table ("rankPointBox"), read once per drawing. Keys never written are
// absent and read as the text "0".
class PointTable {
public:
    PointTable() = default;
    // Reads every entry of the box in its text form: a text as stored, an integer (only a
    // hand-edited box holds one) in decimal; a value of any other kind is taken as its absence.
    static PointTable read(const boxstore::Box& rankPoint);
    // For benchmarks and tests: the table from key -> stored text.
    void set(const std::string& key, const std::string& text) { texts_[key] = text; }

    // The stored text under `key`, unchanged ("05" stays "05"); "0" when the key is absent.
    QString text(const QString& key) const;
    // Whether the table holds `key` (a text or a number) rather than reading "0" for its absence.
    bool has(const QString& key) const { return texts_.count(key.toStdString()) > 0; }
    // The stored text read as a number, by the rules at the top of this header.
    std::int64_t value(const std::string& key) const;
    // Whether any key counts more than 0: before a point table is imported every total is 0.
    bool anyPoints() const;

private:
    std::unordered_map<std::string, std::string> texts_;
};

// getPoint of the point table as the result document shows it: the stored text for the key of
// (rank, grade, group), "0" when absent.
QString getPoint(const PointTable& table, const QString& rank, const QString& grade, bool group);
// The same, reading the one key from the box (DB.rankPoint when `rankPoint` is null), with the
// text form of PointTable::read.
QString getPoint(const QString& rank, const QString& grade, bool group,
                 const boxstore::Box* rankPoint = nullptr);

// Whether the point box gives any key more than 0 points.
bool pointsConfigured(const boxstore::Box& rankPoint);
// What the standings, the champions and the scoreboard say in place of a list of zeros while no
// key counts any points.
QString noPointsMessage();

// A point text read as a number: "" -> 0, digits -> their value, too long -> INT64_MAX; any
// other text -> 0.
std::int64_t pointValue(std::string_view text);
// a + b for non-negative points, INT64_MAX when the sum would overflow.
std::int64_t addPoints(std::int64_t a, std::int64_t b);

// Who adds up points, each with its own choice of the kind of program (the group or the
// individual column of the point table).
enum class PointConsumer {
    Standings,  // team standings, team totals, a team's view: "ind" when type is "s", else "grp"
    Champions,  // only type "s" counts, always "ind"
    ResultDocument,  // "grp" when type is "g", else "ind"
};

// The column a consumer reads for a program of `type`: true for "grp", false for "ind";
// nothing when the consumer does not count such a program at all.
std::optional<bool> groupColumnFor(PointConsumer consumer, const QString& type);

// True when a participation's rank holds a result: every rank but the text "0" (a record without
// a "rank", or with null there, records none; a non-text one counts as ranked, as "Total
// Entered" reads it, and is refused where it is read).
bool isRanked(const boxstore::Value& participation);

// The points one participation earns for `consumer`, given its program's type: 0 for rank "0",
// 0 when the consumer does not count the type, otherwise the value under the point key of its
// "rank" and "grade" texts. A rank or grade that is not a text forms no key and scores 0.
std::int64_t participationPoints(const PointTable& table, PointConsumer consumer,
                                 const boxstore::Value& participation, const QString& programType);
// The same from a participation's "rank" and "grade" already read: each the text, or nothing when
// the field is missing, null or not a text.
std::int64_t participationPoints(const PointTable& table, PointConsumer consumer,
                                 std::optional<std::string_view> rank,
                                 std::optional<std::string_view> grade, const QString& programType);
