/*
 * Decides which place and grade a result earns under a certificate rule, and checks the rule's own
 * lists. Matching does not validate: a rule that ruleError() would refuse is still applied as it
 * stands.
 */
#include "functions/certificates/rule.h"

#include <QSet>
#include <algorithm>

#include "data/tables.h"

namespace {

QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

// "007" gives "7", while "0" gives an empty text, which is not the same as nothing: nothing is
// answered for "", "-1" or "2a".
std::optional<QString> rankNumber(std::string_view rank) {
    if (rank.empty()) return std::nullopt;
    for (char c : rank)
        if (c < '0' || c > '9') return std::nullopt;
    std::size_t zeros = 0;
    while (zeros < rank.size() && rank[zeros] == '0') ++zeros;
    return fromView(rank.substr(zeros));
}

// Keeps UTF-8 copies, so stored texts are compared without conversion and the rule need not
// outlive the matcher.
RuleMatcher::RuleMatcher(const CertificateRule& rule) {
    for (const QString& p : rule.places) places_.push_back(p.toStdString());
    for (const QString& g : rule.grades) grades_.push_back(g.toStdString());
}

// Place and grade are judged apart: with place 1 and grade aplus in the rule, rank "01" and grade
// "b" earn "1" and no grade. The views stay valid as long as the matcher, even after the arguments
// are gone.
std::pair<std::string_view, std::string_view> RuleMatcher::award(std::string_view rank,
                                                                 std::string_view grade) const {
    std::pair<std::string_view, std::string_view> out;
    // The rank as a whole number: digits only, without leading zeros; 0 earns no place.
    bool digits = !rank.empty();
    for (char c : rank) digits = digits && c >= '0' && c <= '9';
    if (digits) {
        // For "00" the search finds nothing and answers a huge position; the minimum makes it 2,
        // so substr() gives an empty text instead of throwing.
        const std::size_t zeros = std::min(rank.find_first_not_of('0'), rank.size());
        const std::string_view place = rank.substr(zeros);
        for (const std::string& p : places_)
            if (!place.empty() && p == place) out.first = p;
    }
    for (const std::string& g : grades_)
        if (!grade.empty() && g == grade) out.second = g;
    return out;
}

Award awardOf(const CertificateRule& rule, std::string_view rank, std::string_view grade) {
    // The views award() answers point into the matcher's own copies: it outlives them here.
    const RuleMatcher matcher(rule);
    const auto [place, g] = matcher.award(rank, grade);
    return {fromView(place), fromView(g)};
}

// Answers the first problem found, places before grades, or an empty text when there is none.
QString ruleError(const CertificateRule& rule) {
    QSet<QString> seen;
    for (const QString& place : rule.places) {
        if (place != QLatin1String("1") && place != QLatin1String("2") &&
            place != QLatin1String("3"))
            return QStringLiteral("Rule: \"%1\" is no place; places are 1, 2 and 3.").arg(place);
        // The prefixes p and g keep places and grades apart in the one set.
        if (seen.contains(QLatin1Char('p') + place))
            return QStringLiteral("Rule: place %1 is named twice.").arg(place);
        seen.insert(QLatin1Char('p') + place);
    }
    for (const QString& grade : rule.grades) {
        bool known = false;
        // This is the table of known grades, not the rule's list.
        for (const TableEntry& entry : grades)
            if (fromView(entry.value) == grade && entry.value != "nograde") known = true;
        if (!known)
            return QStringLiteral(
                       "Rule: \"%1\" is no grade that earns a certificate; grades are "
                       "aplus, a, bplus, b, cplus and c.")
                .arg(grade);
        if (seen.contains(QLatin1Char('g') + grade))
            return QStringLiteral("Rule: the grade %1 is named twice.").arg(grade);
        seen.insert(QLatin1Char('g') + grade);
    }
    return {};
}
