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

#include <QString>
#include <QStringList>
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
