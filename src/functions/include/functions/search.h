#pragma once
// The one search of every list with a search field (programs, students, results, the participant
// picker): a shown text matches when its folded form holds the folded search text.
//
// Folding makes what the office types on an English keyboard find names written with accents
// and other Latin letter forms, whatever the letter case: "rene" finds "Renée", "celik" finds
// "Çelik", "sorensen" finds "Sørensen", "strasse" finds "Straße". Texts in other scripts
// (Malayalam, Arabic ...) keep their marks and match as typed; both sides are brought to the same
// Unicode normal form first, so a name typed with composed letters finds one stored decomposed,
// and the other way round.

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The text as searches compare it: compatibility-decomposed (NFKD), the accents and other
// combining marks of Latin letters dropped, Latin letters with no decomposition spelled with
// plain ones ("ø" -> "o", "æ" -> "ae", "ß" -> "ss", "ł" -> "l" ...), and case-folded.
QString foldForSearch(const QString& text);

// Whether `text` matches the search `search` (both as typed or stored; the empty search matches
// every text).
bool matchesSearch(const QString& text, const QString& search);

// The positions in `folded` (texts already passed through foldForSearch) that hold the folded
// `search`, in order; every position when the search is empty.
std::vector<int> searchMatches(const QStringList& folded, const QString& search);

// The programs' search, which takes what is typed as words: a program matches when every word is
// found in its name or its id (anywhere, as searchMatches finds a text), or begins its section
// key ("jun" or "junior" for "junior"; "senior" does not find "subjunior"). The words of a
// section's label go together as its key: "sub junior" (or "sub jun") begins "subjunior", or is
// found as typed in the name. So
// "kolkali junior" finds Kolkali of the junior section, and "17" finds program 17 by its id.
//
// The text of a program as that search reads it (folded by SearchTexts like any other).
QString programSearchText(const QString& name, const QString& id, const QString& section);
// The positions in `folded` (programSearchText texts, folded) that match `search`, in order;
// every position when the search holds no word.
std::vector<int> programSearchMatches(const QStringList& folded, const QString& search);

// The texts of one list as its search compares them, made and folded on a worker thread as soon
// as the list is given, so that no keystroke pays for folding, the first one included, and a new
// list costs the event loop next to nothing. A refill reuses the folded form of every text it had
// already: a list read again with the same texts costs the worker one comparison a text, one with
// a few changed texts folds only those. A search that comes before the worker is done waits for it
// (or does its work here when no worker has started it yet).
class SearchTexts {
public:
    // The text of position `i` of the list, as shown or stored; called on the worker, so it holds
    // what it reads (a shared list that nothing changes).
    using TextOf = std::function<QString(qsizetype i)>;

    // Takes a new list of `count` texts and starts making and folding them.
    void reset(qsizetype count, TextOf textOf);
    // Takes a new list of texts, in list order, and starts folding them.
    void reset(QStringList texts);
    // The positions of the texts that hold the folded `search`, in order (searchMatches); every
    // position when the search is empty.
    std::vector<int> matches(const QString& search) const;
    // The same for texts made by programSearchText, by programSearchMatches.
    std::vector<int> programMatches(const QString& search) const;
    // Whether every text of the last reset is folded (a search then waits for nothing).
    bool ready() const;
    // Calls `done` on the thread of `context`, from its event loop, once the texts of the last
    // reset are folded (soon after, when they are already); never once a later reset has
    // superseded them, nor after `context` is destroyed.
    void whenReady(QObject* context, std::function<void()> done) const;
    qsizetype size() const { return count_; }

    // The texts of a list and their folded forms, position by position.
    struct Folded {
        QStringList texts;
        QStringList folded;
    };

private:
    qsizetype count_ = 0;     // of the last reset
    QFuture<Folded> folded_;  // its texts, being made and folded or made and folded
};
