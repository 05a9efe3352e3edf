/*
 * Gives earned certificates running numbers kept in a box, and records when each was first and
 * last printed. A scan of the participations yields the certificates the rule awards, a plan gives
 * those without a stored number the next ones, and only then is the plan written. Callers can also
 * look up a number from a plan not yet written. The recorder at the end runs the whole path once
 * when it is built and again whenever its watch reports a change; box errors on that path while
 * recording become a console line.
 */
#include "functions/certificates/numbers.h"

#include <boxstore/error.h>
#include <boxstore/value.h>

#include <algorithm>
#include <cstdio>

#include "functions/certificates/layout.h"
#include "models/box_watch.h"
#include "models/console.h"

namespace {

QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A missing field and one of another kind both read as no time, so a damaged date never stops the
// reading of its number.
std::optional<QDateTime> timeOf(const boxstore::Value& record, const char* name) {
    const boxstore::Value* v = record.find(name);
    if (!v || (v->kind() != boxstore::Kind::DateTime && v->kind() != boxstore::Kind::DateTimeZoned))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(v->asDouble()));
}

// An absent time is left out of the map, not stored as an empty value; timeOf() then reads it back
// as no time.
boxstore::Value numberValue(std::int64_t number, const std::optional<QDateTime>& first,
                            const std::optional<QDateTime>& last) {
    boxstore::Value::Map m;
    m.emplace_back(boxstore::Value("number"), boxstore::Value::integer(number));
    if (first)
        m.emplace_back(boxstore::Value("firstPrinted"),
                       boxstore::Value::dateTime(double(first->toMSecsSinceEpoch())));
    if (last)
        m.emplace_back(boxstore::Value("lastPrinted"),
                       boxstore::Value::dateTime(double(last->toMSecsSinceEpoch())));
    return boxstore::Value::map(std::move(m));
}

// Places as whole numbers without leading zeros compare by length, then by digits; no place last.
bool placeBefore(const QString& a, const QString& b) {
    // With "" and "2" the "2" goes first, whichever side it is on. Two empty places fall through
    // and compare as equal, which the sort needs.
    if (a.isEmpty() != b.isEmpty()) return b.isEmpty();
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

// Participation 812 with place 1 and grade aplus gives "812/1/aplus", without a place
// "812//aplus". A changed award is therefore a new key and gets a new number. recordNumbers()
// builds the same text by hand, so both must change together.
QString numberKey(const QString& participationId, const Award& award) {
    return participationId + QLatin1Char('/') + award.place + QLatin1Char('/') + award.grade;
}

CertificateNumbers readNumbers(const boxstore::Box* box) {
    CertificateNumbers out;
    if (!box) return out;
    box->forEach([&](const boxstore::Key& key, const boxstore::Value& value) {
        // Integer keys are no certificates: the settled mark lies under one.
        if (key.isInt() || !value.isMap()) return;
        const boxstore::Value* number = value.find("number");
        if (!number || number->kind() != boxstore::Kind::Int) return;
        out[QString::fromStdString(key.asText())] = NumberRecord{
            number->asInt(), timeOf(value, "firstPrinted"), timeOf(value, "lastPrinted")};
    });
    return out;
}

std::vector<EarnedCertificate> earnedCertificates(const boxstore::Box& participations,
                                                  const CertificateRule& rule) {
    // The order here fixes the indexes f[0] to f[3] below.
    static constexpr std::string_view kFields[] = {"programid", "studentid", "rank", "grade"};
    struct Found {
        std::string programId;
        EarnedCertificate earned;
    };
    std::vector<Found> found;
    const RuleMatcher matcher(rule);
    participations.forEachTextFields(
        kFields, [&](const boxstore::Key& key, const boxstore::TextFields& f) {
            if (key.isInt() || !f.isMap) return;
            const auto programId = f[0].asText();
            if (!programId) return;
            const auto rank = f[2].asText().value_or("");
            const auto [place, grade] = matcher.award(rank, f[3].asText().value_or(""));
            if (place.empty() && grade.empty()) return;
            // The shown rank loses its leading zeros, "007" becoming "7"; a rank that is not all
            // digits is kept as stored.
            found.push_back(
                {std::string(*programId),
                 {QString::fromStdString(key.asText()), fromView(*programId),
                  fromView(f[1].asText().value_or("")), rankNumber(rank).value_or(fromView(rank)),
                  Award{fromView(place), fromView(grade)}}});
        });
    // Participations come in key order; a stable sort keeps it within a program and place.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Program ids compare as text, so "10" comes before "9". This order also decides which new
        // certificate gets the lower number.
        if (a.programId != b.programId) return a.programId < b.programId;
        return placeBefore(a.earned.award.place, b.earned.award.place);
    });
    std::vector<EarnedCertificate> out;
    out.reserve(found.size());
    for (Found& f : found) out.push_back(std::move(f.earned));
    return out;
}

// Writes nothing. If the largest stored number is 41, two missing certificates get 42 and 43 in
// the order of the list. Without a box every certificate counts as missing and numbering starts at
// 1.
NumberPlan planNumbers(const boxstore::Box* numbers, const std::vector<EarnedCertificate>& earned) {
    NumberPlan plan;
    std::vector<QString> missing;
    for (const EarnedCertificate& e : earned) {
        QString key = numberKey(e.participationId, e.award);
        const std::string utf8 = key.toStdString();
        // A key the box cannot hold is never stored, so it is never numbered for good.
        if (utf8.size() > 255) continue;
        if (numbers && numbers->contains(boxstore::Key(utf8))) continue;
        if (plan.addedByKey.count(key)) continue;
        // The 0 only marks the key as taken, so a repeated certificate is listed once; the last
        // loop puts the real number in. The key is copied here before the next line moves it away.
        plan.addedByKey.emplace(key, 0);
        missing.push_back(std::move(key));
    }
    // Leaves before the whole box is read for its largest number.
    if (missing.empty()) return plan;
    // Counting on from the largest leaves gaps alone: with 1, 2 and 7 stored, the next is 8.
    std::int64_t largest = 0;
    for (const auto& [key, record] : readNumbers(numbers))
        largest = std::max(largest, record.number);
    for (QString& key : missing) {
        plan.addedByKey[key] = ++largest;
        plan.added.emplace_back(std::move(key), largest);
    }
    return plan;
}

std::optional<NumberRecord> numberOf(const boxstore::Box* numbers, const NumberPlan& plan,
                                     const QString& key) {
    // A plan holds only keys the box lacked when it was made, so a hit here has no print times to
    // give.
    if (const auto it = plan.addedByKey.find(key); it != plan.addedByKey.end())
        return NumberRecord{it->second, std::nullopt, std::nullopt};
    if (!numbers) return std::nullopt;
    const std::string utf8 = key.toStdString();
    if (utf8.size() > 255) return std::nullopt;
    const auto stored = numbers->get(boxstore::Key(utf8));
    if (!stored || !stored->isMap()) return std::nullopt;
    const boxstore::Value* number = stored->find("number");
    if (!number || number->kind() != boxstore::Kind::Int) return std::nullopt;
    return NumberRecord{number->asInt(), timeOf(*stored, "firstPrinted"),
                        timeOf(*stored, "lastPrinted")};
}

// Returns true only when numbers were written. The entries start without print times, which
// recordPrinted() adds.
bool recordNumbers(boxstore::Box& numbers, const boxstore::Box& participations,
                   const CertificateRule& rule) {
    // A first pass asks the number box for each earned certificate's key in place; only when one
    // is missing are the certificates listed and numbered as planNumbers() numbers them.
    static constexpr std::string_view kFields[] = {"rank", "grade"};
    const RuleMatcher matcher(rule);
    bool missing = false;
    std::string key;
    participations.forEachTextFields(
        kFields, [&](const boxstore::Key& k, const boxstore::TextFields& f) {
            // Once one key is missing the answer is known, and the remaining entries are passed
            // over.
            if (missing || k.isInt() || !f.isMap) return;
            const auto [place, grade] =
                matcher.award(f[0].asText().value_or(""), f[1].asText().value_or(""));
            if (place.empty() && grade.empty()) return;
            key.assign(k.asText()).append("/").append(place).append("/").append(grade);
            // A key too long for the box must not count as missing, or each run would list all
            // certificates again for nothing.
            if (key.size() <= 255 && !numbers.contains(boxstore::Key(key))) missing = true;
        });
    if (!missing) return false;
    const NumberPlan plan = planNumbers(&numbers, earnedCertificates(participations, rule));
    // The first pass does not look at the program id, but earnedCertificates() skips entries
    // without one, so the plan can still be empty here.
    if (plan.added.empty()) return false;
    std::vector<std::pair<boxstore::Key, boxstore::Value>> entries;
    entries.reserve(plan.added.size());
    for (const auto& [key, number] : plan.added)
        entries.emplace_back(boxstore::Key(key.toStdString()),
                             numberValue(number, std::nullopt, std::nullopt));
    numbers.putAll(std::move(entries));
    return true;
}

// Writes the number it is handed, replacing the stored entry as a whole; the first print time is
// read beforehand because it would be lost otherwise.
void recordPrinted(boxstore::Box& numbers,
                   const std::vector<std::pair<QString, std::int64_t>>& printed,
                   const QDateTime& when) {
    std::vector<std::pair<boxstore::Key, boxstore::Value>> entries;
    entries.reserve(printed.size());
    for (const auto& [key, number] : printed) {
        const boxstore::Key k(key.toStdString());
        std::optional<QDateTime> first;
        if (const auto stored = numbers.get(k); stored && stored->isMap())
            first = timeOf(*stored, "firstPrinted");
        // Printed at 9:00 and again at 10:00, a certificate keeps 9:00 as its first time and gets
        // 10:00 as its last.
        entries.emplace_back(k, numberValue(number, first ? first : when, when));
    }
    if (!entries.empty()) numbers.putAll(std::move(entries));
}

namespace {

void noteNotStored(const boxstore::BoxError& e) {
    consoleLine(
        QStringLiteral("Certificate numbers could not be stored in certificateNumberBox: ") +
        QString::fromUtf8(e.what()));
}

// Sums up the state of both boxes in two file sizes and a count. The mark is compared as a whole,
// so adding or renaming a field here makes stored marks differ and causes one more recording.
boxstore::Value settledMark(const boxstore::Box& participations, const boxstore::Box& layouts) {
    boxstore::Value::Map m;
    m.emplace_back(boxstore::Value("participationBytes"),
                   boxstore::Value::integer(std::int64_t(participations.fileSize())));
    m.emplace_back(boxstore::Value("participations"),
                   boxstore::Value::integer(std::int64_t(participations.count())));
    m.emplace_back(boxstore::Value("layoutBytes"),
                   boxstore::Value::integer(std::int64_t(layouts.fileSize())));
    return boxstore::Value::map(std::move(m));
}

// An integer key cannot collide with the text keys of the certificates.
const boxstore::Key kSettledKey(0u);

}  // namespace

// Records without consulting or updating the settled mark, so the next settleNumbers() may go
// through the entries once more.
void catchUpNumbers(boxstore::Box& numbers, const boxstore::Box& participations,
                    const boxstore::Box& layouts) {
    try {
        recordNumbers(numbers, participations, storedLayout(&layouts).layout.rule);
    } catch (const boxstore::BoxError& e) {
        noteNotStored(e);
    }
}

void settleNumbers(boxstore::Box& numbers, const boxstore::Box& participations,
                   const boxstore::Box& layouts) {
    // Taken before the work, so the mark describes the state the recording started from.
    const boxstore::Value mark = settledMark(participations, layouts);
    if (numbers.get(kSettledKey) == mark) return;
    try {
        recordNumbers(numbers, participations, storedLayout(&layouts).layout.rule);
        // Reached only when the recording did not throw. After a failure the old mark stays, and
        // the next call tries again.
        numbers.put(kSettledKey, mark);
    } catch (const boxstore::BoxError& e) {
        noteNotStored(e);
    }
}

// The number box is not among the watched ones, so the recorder's own writes do not set off
// another recording. The settling at the end covers changes made while no recorder was watching.
CertificateNumberRecorder::CertificateNumberRecorder(boxstore::Box& numbers,
                                                     boxstore::Box& participations,
                                                     boxstore::Box& layouts, QObject* parent)
    : QObject(parent),
      numbers_(numbers),
      participations_(participations),
      layouts_(layouts),
      watch_(new BoxWatch(std::vector<boxstore::Box*>{&participations, &layouts}, this)) {
    connect(watch_, &BoxWatch::changed, this, &CertificateNumberRecorder::record);
    settle();
}

CertificateNumberRecorder::~CertificateNumberRecorder() = default;

void CertificateNumberRecorder::record() { catchUpNumbers(numbers_, participations_, layouts_); }

void CertificateNumberRecorder::settle() { settleNumbers(numbers_, participations_, layouts_); }
