/*
 * Turns a rank, a grade and a column into points. PointTable::read copies the stored texts out of
 * the box, pointKey spells the key they are looked up by, and pointValue makes a number of the
 * text found. Which column counts depends on who asks, and groupColumnFor decides that for
 * participationPoints. Missing or unreadable values end as "0" or 0 rather than as an error, and
 * sums stop at the 64-bit maximum instead of wrapping.
 */
#include "functions/scoring/points.h"

#include <algorithm>
#include <limits>

#include "data/tables.h"
#include "models/db.h"

namespace {

constexpr std::int64_t kMaxPoints = std::numeric_limits<std::int64_t>::max();

// The text form of a stored point value: a text as it is, an integer in decimal; nothing for any
// other kind (the point configuration stores texts only).
std::optional<std::string> storedText(const boxstore::Value& value) {
    switch (value.kind()) {
        case boxstore::Kind::Text:
        case boxstore::Kind::BigInt:
            return value.asText();
        case boxstore::Kind::Int:
            return std::to_string(value.asInt());
        default:
            return std::nullopt;
    }
}

// Answers null for a record that is no map and for a field that is missing or not a text. A rank
// stored as an integer therefore forms no point key. The pointer refers into the record and must
// not outlive it.
const std::string* textField(const boxstore::Value& record, std::string_view name) {
    if (!record.isMap()) return nullptr;
    const boxstore::Value* v = record.find(name);
    return v && v->isText() ? &v->asText() : nullptr;
}

}  // namespace

QString getGrade(const QString& value) {
    for (const TableEntry& g : grades) {
        if (value == QLatin1String(g.value.data(), static_cast<qsizetype>(g.value.size()))) {
            return QString::fromLatin1(g.label.data(), static_cast<qsizetype>(g.label.size()));
        }
    }
    return QStringLiteral("No Grade");
}

QString pointKey(const QString& rank, const QString& grade, bool group) {
    return rank + QLatin1Char('-') + grade +
           (group ? QLatin1String("-grp") : QLatin1String("-ind"));
}

PointTable PointTable::read(const boxstore::Box& rankPoint) {
    PointTable table;
    rankPoint.forEach([&](const boxstore::Key& key, const boxstore::Value& value) {
        // Point keys are texts, so an entry under an integer key can match no lookup.
        if (key.isInt()) return;
        // A value of another kind is left out, so its key later reads like one that was never
        // stored.
        if (auto text = storedText(value)) table.texts_[key.asText()] = std::move(*text);
    });
    return table;
}

QString PointTable::text(const QString& key) const {
    auto it = texts_.find(key.toStdString());
    return it == texts_.end() ? QStringLiteral("0") : QString::fromStdString(it->second);
}

std::int64_t PointTable::value(const std::string& key) const {
    auto it = texts_.find(key);
    return it == texts_.end() ? 0 : pointValue(it->second);
}

bool PointTable::anyPoints() const {
    // Looks at every text key read, in the grid or not. A table holding nothing but "0" or texts
    // that are not numbers counts as having no points.
    return std::any_of(texts_.begin(), texts_.end(),
                       [](const auto& entry) { return pointValue(entry.second) > 0; });
}

bool pointsConfigured(const boxstore::Box& rankPoint) {
    return PointTable::read(rankPoint).anyPoints();
}

QString noPointsMessage() {
    return QStringLiteral("No points configured yet \u2014 import the point table in Settings");
}

QString getPoint(const PointTable& table, const QString& rank, const QString& grade, bool group) {
    return table.text(pointKey(rank, grade, group));
}

// Reads the single key straight from the box, without building a PointTable. A null rankPoint
// falls back to DB::rankPoint, and with neither box the answer is "0".
QString getPoint(const QString& rank, const QString& grade, bool group,
                 const boxstore::Box* rankPoint) {
    const boxstore::Box* box = rankPoint ? rankPoint : DB::rankPoint;
    if (!box) return QStringLiteral("0");
    const auto stored = box->get(boxstore::Key(pointKey(rank, grade, group).toStdString()));
    const auto text = stored ? storedText(*stored) : std::nullopt;
    return text ? QString::fromStdString(*text) : QStringLiteral("0");
}

// One character that is not a digit makes the whole text worth 0, so "12x" gives 0, not 12. The
// empty text gives 0 as well, and the result is never negative.
std::int64_t pointValue(std::string_view text) {
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        const int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. With v at
        // 922337203685477580, a next digit 7 still fits and gives the maximum exactly, while 8
        // goes to the capped branch.
        if (v > (kMaxPoints - digit) / 10) {
            // Too long for 64 bits: the rest must still be digits for the text to be a number.
            for (char rest : text)
                if (rest < '0' || rest > '9') return 0;
            return kMaxPoints;
        }
        v = v * 10 + digit;
    }
    return v;
}

std::int64_t addPoints(std::int64_t a, std::int64_t b) {
    // Subtracting first keeps the test itself from overflowing, which holds as long as b is not
    // negative. Values from pointValue meet that.
    return a > kMaxPoints - b ? kMaxPoints : a + b;
}

// Answers true for the group column, false for the individual one, and nothing when the consumer
// does not count the program. A type other than "s" and "g" takes the group column in Standings
// but the individual one in ResultDocument.
std::optional<bool> groupColumnFor(PointConsumer consumer, const QString& type) {
    const bool individual = type == QLatin1String("s");
    switch (consumer) {
        case PointConsumer::Standings:
            return !individual;
        case PointConsumer::Champions:
            if (!individual) return std::nullopt;
            return false;
        case PointConsumer::ResultDocument:
            return type == QLatin1String("g");
    }
    return std::nullopt;
}

bool isRanked(const boxstore::Value& participation) {
    // What is no map, or has a rank that is neither text nor null, counts as ranked here. This
    // matches rankedFields, which treats only a missing, null or "0" rank as unranked.
    if (!participation.isMap()) return true;
    const boxstore::Value* rank = participation.find("rank");
    if (!rank || rank->isNull()) return false;
    if (!rank->isText()) return true;
    return rank->asText() != "0";
}

std::int64_t participationPoints(const PointTable& table, PointConsumer consumer,
                                 const boxstore::Value& participation, const QString& programType) {
    const std::string* rank = textField(participation, "rank");
    const std::string* grade = textField(participation, "grade");
    return participationPoints(
        table, consumer, rank ? std::optional<std::string_view>(*rank) : std::nullopt,
        grade ? std::optional<std::string_view>(*grade) : std::nullopt, programType);
}

std::int64_t participationPoints(const PointTable& table, PointConsumer consumer,
                                 std::optional<std::string_view> rank,
                                 std::optional<std::string_view> grade,
                                 const QString& programType) {
    // Comes before the lookup, so a value stored under a key with rank "0" earns nothing here. An
    // absent rank does not equal "0" and is caught further down.
    if (rank == "0") return 0;  // not ranked
    const auto group = groupColumnFor(consumer, programType);
    if (!group) return 0;
    if (!rank || !grade) return 0;
    std::string key;
    key.reserve(rank->size() + grade->size() + 5);
    // Must spell the key exactly as pointKey does, or the lookup finds nothing and gives 0. Rank
    // "1" and grade "A" in the individual column make "1-A-ind"; the 5 reserved above covers the
    // dash and the four-character ending.
    key.append(*rank).append(1, '-').append(*grade).append(*group ? "-grp" : "-ind");
    return table.value(key);
}
