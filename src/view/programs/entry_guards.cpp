/*
 * Puts into words what a desk is asked before a result is stored and what it is told afterwards.
 * The question builders compare grades and ranks as plain texts and return an empty string when
 * there is nothing to ask, so a caller can take an empty return as leave to go on. The two closing
 * functions always return a sentence. Nothing here stores or sends; rankHolders reads the boxes it
 * is given, and its list is what rankQuestion turns into a sentence.
 */
#include "view/programs/entry_guards.h"

#include "api/api.h"
#include "functions/text.h"

namespace {

constexpr qsizetype kNamesShown = 4;

// A name inside a sentence: one written right to left is isolated in its own direction, so
// that the sentence still reads from the left and the name's neighbours keep their places ("'s",
// "has"); a name without right-to-left letters needs nothing.
QString named(const QString& name) {
    for (const QChar c : name)
        if (c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
            return isolateDirection(name);
    return name;
}

QString possessive(const QString& name) { return named(name) + QStringLiteral("'s"); }

// "A's", "A's and B's", "A's, B's and C's"; past kNamesShown the rest is counted.
QString joinPossessives(const QStringList& names) {
    QStringList parts;
    // Five names give three and "2 others'", four are all spelled out, so the counted rest is at
    // least two and the plural always fits.
    if (names.size() > kNamesShown) {
        for (qsizetype i = 0; i < kNamesShown - 1; ++i) parts << possessive(names[i]);
        parts << QStringLiteral("%1 others'").arg(names.size() - (kNamesShown - 1));
    } else {
        for (const QString& name : names) parts << possessive(name);
    }
    // The list must not be empty, because takeLast() needs a part to take; rankQuestion returns
    // before it gets here with no holders.
    if (parts.size() == 1) return parts[0];
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

QString replaceQuestion(const ParticipantEntry& stored, const QString& grade, const QString& rank) {
    const QString now = resultText(stored.grade, stored.rank);
    if (now.isEmpty()) return {};
    if (stored.grade == grade && stored.rank == rank) return {};
    QString wanted = resultText(grade, rank);
    // Clearing a stored result leaves no text to show, and the sentence still needs words after
    // "with".
    if (wanted.isEmpty()) wanted = QStringLiteral("no grade, no rank");
    return QStringLiteral("%1 has %2. Replace with %3?").arg(named(stored.label), now, wanted);
}

QStringList rankHolders(const QString& programId, const QString& rank, const QString& exceptId,
                        const boxstore::Box& programList, const boxstore::Box& students) {
    // A rank without a label has nothing to show in the question, so the participations are not
    // walked for it.
    if (rankLabel(rank).isEmpty()) return {};
    QStringList holders;
    for (const ParticipantEntry& e : participantEntries(programId, programList, students))
        if (e.id != exceptId && e.rank == rank) holders << e.label;
    return holders;
}

QString rankQuestion(const QString& rank, const QStringList& holders, const QString& name) {
    if (holders.isEmpty()) return {};
    return QStringLiteral("Rank %1 is already %2. Give it to %3 as well?")
        .arg(rankLabel(rank), joinPossessives(holders), named(name));
}

namespace {

QString shownResult(const QString& grade, const QString& rank) {
    const QString t = resultText(grade, rank);
    return t.isEmpty() ? QStringLiteral("no grade, no rank") : t;
}

}  // namespace

QString anotherDeskQuestion(const ParticipantEntry& server, const ParticipantEntry& shown,
                            const QString& grade, const QString& rank) {
    // Asks only when the server's result differs from both the one this desk showed and the one
    // about to be stored. If the desk showed A, the server has B and B is being stored, the second
    // test ends it without a question.
    if (server.grade == shown.grade && server.rank == shown.rank) return {};
    if (holdsResult(server, grade, rank)) return {};
    return QStringLiteral(
               "Another desk changed %1's result to %2 (this desk showed %3). Replace it with %4?")
        .arg(named(server.label), shownResult(server.grade, server.rank),
             shownResult(shown.grade, shown.rank), shownResult(grade, rank));
}

bool holdsResult(const ParticipantEntry& server, const QString& grade, const QString& rank) {
    return server.grade == grade && server.rank == rank;
}

QString settledText(const QString& name, const ParticipantEntry* server, const QString& grade,
                    const QString& rank, bool accepted) {
    // Without an acceptance the server's own entry can still prove the result is there; server may
    // be null, and then accepted alone decides.
    if (accepted || (server && holdsResult(*server, grade, rank)))
        return QStringLiteral("The server has stored %1 for %2")
            .arg(shownResult(grade, rank), name);
    return QStringLiteral("The server has not stored it: Add Result sends it again");
}

QString uploadFailureText(const QString& name, const UploadAnswer& answer) {
    // A missing answer proves neither outcome, so this text must not claim that nothing was
    // stored, as the one below does.
    if (answer.uncertain)
        return QStringLiteral(
            "No answer from the server in time: the result may or may not be stored. Sync "
            "Participation shows what the server holds.");
    return QStringLiteral("The result of %1 was not sent: %2. Nothing was stored.")
        .arg(name, answer.reason);
}
