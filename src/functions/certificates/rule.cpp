#include "functions/certificates/rule.h"

#include <QSet>

#include "data/tables.h"

namespace {

QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

std::optional<QString> rankNumber(std::string_view rank) {
    if (rank.empty()) return std::nullopt;
    for (char c : rank)
        if (c < '0' || c > '9') return std::nullopt;
    std::size_t zeros = 0;
    while (zeros < rank.size() && rank[zeros] == '0') ++zeros;
    return fromView(rank.substr(zeros));
}

Award awardOf(const CertificateRule& rule, std::string_view rank, std::string_view grade) {
    Award out;
    if (const auto place = rankNumber(rank);
        place && !place->isEmpty() && rule.places.contains(*place))
        out.place = *place;
    const QString g = fromView(grade);
    if (!g.isEmpty() && rule.grades.contains(g)) out.grade = g;
    return out;
}

QString ruleError(const CertificateRule& rule) {
    QSet<QString> seen;
    for (const QString& place : rule.places) {
        if (place != QLatin1String("1") && place != QLatin1String("2") &&
            place != QLatin1String("3"))
            return QStringLiteral("Rule: \"%1\" is no place; places are 1, 2 and 3.").arg(place);
        if (seen.contains(QLatin1Char('p') + place))
            return QStringLiteral("Rule: place %1 is named twice.").arg(place);
        seen.insert(QLatin1Char('p') + place);
    }
    for (const QString& grade : rule.grades) {
        bool known = false;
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
