// The one search of the lists: accents, letter forms and case ignored for Latin names; other
// scripts matched as typed after normalisation.

#include "functions/search.h"

#include <gtest/gtest.h>

namespace {

TEST(Search, MatchesAsTheOfficeTypes) {
    struct Case {
        const char* text;
        const char* search;
        bool found;
    };
    const Case cases[] = {
        {"Renée Dubois", "rene", true},
        {"Çelik", "celik", true},
        {"Sørensen", "sorensen", true},
        {"Straße", "strasse", true},
        {"Æsa Łukasz", "aesa lukasz", true},
        {"İlkay", "ilkay", true},
        {"ANU", "anu", true},
        {"anu", "ANU", true},
        {"Zoë", "ZOË", true},
        {"ﬁdel", "fidel", true},        // a ligature is two letters
        {"Ｒａｍ", "ram", true},        // full-width letters are the plain ones
        {"Rene Dubois", "rené", true},  // accents typed in the search are ignored too
        {"Bala", "anu", false},
        {"Renée", "renee x", false},
        {"", "", true},
        {"anything", "", true},
        // Malayalam as typed: the vowel sign is part of the word, not an accent.
        {"അനു", "അനു", true},
        {"അനു", "അന", true},
        {"അന", "അനു", false},
        // Arabic as typed, marks kept.
        {"مُحَمَّد", "مُحَمَّد", true},
        {"محمد", "مُحَمَّد", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.search);
        EXPECT_EQ(matchesSearch(QString::fromUtf8(c.text), QString::fromUtf8(c.search)), c.found);
    }
}

TEST(Search, ComposedAndDecomposedFormsFindEachOther) {
    // Malayalam "ൊ" (U+0D4A) and its decomposed form U+0D46 U+0D3E; Latin "é" both ways.
    const QString composed = QString::fromUtf8("കൊച്ചി");
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    ASSERT_NE(composed, decomposed);
    EXPECT_TRUE(matchesSearch(composed, decomposed));
    EXPECT_TRUE(matchesSearch(decomposed, composed));
    const QString e = QString::fromUtf8("Ren\u00e9e");
    EXPECT_TRUE(matchesSearch(e.normalized(QString::NormalizationForm_D), e));
}

TEST(Search, MatchesKeepTheOrderOfTheTexts) {
    const QStringList names = {"Renée", "Bala", "René", "Irene"};
    QStringList folded;
    for (const QString& n : names) folded << foldForSearch(n);
    EXPECT_EQ(searchMatches(folded, "RENE"), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(searchMatches(folded, ""), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(searchMatches(folded, "zz").empty());
}

}  // namespace
