// The one search of the lists: accents, letter forms and case ignored for Latin names; other
// scripts matched as typed after normalisation.

#include "functions/search.h"

#include <gtest/gtest.h>

#include <QThreadPool>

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

// Folding happens on a worker as soon as a list is given; each refill reuses the folds of the
// texts it had (at the same place or moved) and folds the new ones, so that what matches is always
// the folded form of the list of the last reset.
TEST(SearchTexts, FoldsWithoutASearchAndEveryRefillMatchesItsOwnTexts) {
    SearchTexts texts;
    EXPECT_TRUE(texts.matches("a").empty());
    EXPECT_TRUE(texts.matches("").empty());

    texts.reset({"Renée", "Bala", "Zoë"});
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    EXPECT_TRUE(texts.ready());  // folded, with no search asked for
    EXPECT_EQ(texts.matches("RENE"), (std::vector<int>{0}));

    const struct {
        QStringList texts;
        const char* search;
        std::vector<int> found;
    } refills[] = {
        {{"Renée", "Bala", "Zoë"}, "zoe", {2}},          // the same texts
        {{"Anu", "Renée", "Bala", "Zoë"}, "rene", {1}},  // moved by one
        {{"Anu", "René", "Bala"}, "zoe", {}},            // one changed, one gone
        {{"Anu", "René", "Bala"}, "rene", {1}},
        {{"Bala", "Bala", "Çelik", "Anu"}, "bala", {0, 1}},  // a text twice, a new one
        {{"Bala", "Bala", "Çelik", "Anu"}, "celik", {2}},
        {{}, "a", {}},
        {{"Sørensen"}, "", {0}},
    };
    for (const auto& r : refills) {
        SCOPED_TRACE(r.search);
        texts.reset(r.texts);
        EXPECT_EQ(texts.size(), r.texts.size());
        EXPECT_EQ(texts.matches(r.search), r.found);  // at once: waits for the worker if need be
    }
}

TEST(SearchTexts, ARefillDuringAFoldSupersedesIt) {
    QStringList many, other;
    for (int i = 0; i < 20000; ++i) {
        many << QStringLiteral("Renée %1").arg(i);
        other << QStringLiteral("Çelik %1").arg(i);
    }
    SearchTexts texts;
    texts.reset(many);
    texts.reset(other);  // most likely while the first is still folding
    EXPECT_TRUE(texts.matches("rene").empty());
    EXPECT_EQ(texts.matches("celik 19999"), (std::vector<int>{19999}));
    texts.reset(many);
    EXPECT_EQ(texts.matches("renee 1999").size(), 11u);  // 1999 and 19990 ... 19999
}

}  // namespace
