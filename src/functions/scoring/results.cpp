#include "functions/scoring/results.h"

#include <algorithm>

#include "participation_fields.h"

using scoring_detail::forEachRanked;
using scoring_detail::ParticipationFields;

namespace {

// A rank as the rank order sees it: a decimal whole number (ASCII digits only) without its
// leading zeros, or nothing when the text is not one. Whole numbers of any length compare
// correctly: a longer run of significant digits is the larger number.
struct RankNumber {
    bool whole = false;
    QStringView digits;
};

RankNumber rankNumber(const QString& rank) {
    if (rank.isEmpty()) return {};
    for (QChar c : rank)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
    QStringView digits(rank);
    while (digits.size() > 1 && digits.front() == QLatin1Char('0')) digits = digits.mid(1);
    return {true, digits};
}

// Numbered ranks first, ascending; the others after them (stable sorting keeps box order).
bool rankBefore(const RankedEntry& a, const RankedEntry& b) {
    const RankNumber x = rankNumber(a.rank);
    const RankNumber y = rankNumber(b.rank);
    if (x.whole != y.whole) return x.whole;
    if (!x.whole) return false;
    if (x.digits.size() != y.digits.size()) return x.digits.size() < y.digits.size();
    return x.digits.compare(y.digits) < 0;
}

QString keyText(const boxstore::Key& key) {
    return key.isInt() ? QString::number(key.asInt()) : toQString(key.asText());
}

}  // namespace

QSet<QString> enteredPrograms(const boxstore::Box& participations) {
    QSet<QString> entered;
    forEachRanked(participations, [&](const boxstore::Key&, const ParticipationFields& f) {
        entered.insert(scoring_detail::toQString(f.programid));
    });
    return entered;
}

std::vector<ProgramObj> orderResults(std::vector<ProgramObj> programs) {
    std::stable_sort(programs.begin(), programs.end(),
                     [](const ProgramObj& a, const ProgramObj& b) {
                         if (a.resultAnnounced != b.resultAnnounced)
                             return a.resultAnnounced > b.resultAnnounced;
                         return a.resultDeclared > b.resultDeclared;
                     });
    return programs;
}

RankedByProgram rankedByProgram(const boxstore::Box& participations) {
    RankedByProgram byProgram;
    forEachRanked(participations, [&](const boxstore::Key& key, const ParticipationFields& f) {
        byProgram[scoring_detail::toQString(f.programid)].push_back(
            RankedEntry{keyText(key), scoring_detail::toQString(f.studentid),
                        scoring_detail::toQString(f.rank), scoring_detail::toQString(f.grade)});
    });
    for (auto& [id, entries] : byProgram) scoring_detail::orderByRank(entries);
    return byProgram;
}

void scoring_detail::orderByRank(std::vector<RankedEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), rankBefore);
}

QSet<QString> enteredPrograms(const RankedByProgram& ranked) {
    QSet<QString> entered;
    entered.reserve(static_cast<qsizetype>(ranked.size()));
    for (const auto& [id, entries] : ranked) entered.insert(id);
    return entered;
}
