#pragma once
// The office's rule of who gets a certificate: the places (rank values) and the grades (grade
// values) that earn one. A participation earns a certificate when its rank is one of the places,
// or its grade one of the grades, or both; the certificate then names what it was earned for.

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CertificateRule {
    // Rank values ("1", "2", "3") in the rank table's order; "0" ("No Rank") never earns one.
    QStringList places{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // Grade values ("aplus", "a", ...) in the grade table's order; "nograde" never earns one.
    QStringList grades{QStringLiteral("aplus"), QStringLiteral("a")};

    friend bool operator==(const CertificateRule&, const CertificateRule&) = default;
};

// What one certificate is given for: the place when the rank is one of the rule's places, the
// grade when the grade is one of the rule's grades. Both empty: no certificate.
struct Award {
    QString place;  // rank value, "" when the place earns nothing
    QString grade;  // grade value, "" when the grade earns nothing

    bool earned() const { return !place.isEmpty() || !grade.isEmpty(); }
    friend bool operator==(const Award&, const Award&) = default;
};

// The award of a participation with `rank` and `grade` as stored. A rank is read as a decimal
// whole number ("01" is place 1); a rank that is no whole number, or 0, earns no place.
Award awardOf(const CertificateRule& rule, std::string_view rank, std::string_view grade);

// awardOf() for passes over a box's bytes: the place and grade earned ("" for none) as views
// into the matcher's own copies of the rule's texts, valid while the matcher lives.
class RuleMatcher {
public:
    explicit RuleMatcher(const CertificateRule& rule);
    std::pair<std::string_view, std::string_view> award(std::string_view rank,
                                                        std::string_view grade) const;

private:
    std::vector<std::string> places_, grades_;
};

// A rank text as a whole number without leading zeros ("01" -> "1", "0" and "00" -> ""), or
// nothing when it is not a run of decimal digits. Ranks of equal length compare as numbers.
std::optional<QString> rankNumber(std::string_view rank);

// Why `rule` cannot be kept, naming the value; empty when it can. Places are "1", "2", "3";
// grades any grade value but "nograde"; none twice.
QString ruleError(const CertificateRule& rule);
