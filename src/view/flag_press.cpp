/*
 * Carries out a press on one of two flags of a program: its result being announced or being
 * synced. Both paths end in changeWithUndo, which saves the change, tells the screen and offers to
 * take it back; announcing and withdrawing ask a question first, syncing does not. The label and
 * the question are made from a board result built from the boxes at the time of the press. A
 * withdrawal also remembers the program's log entry, so that an undo can restore its place.
 */
#include "view/flag_press.h"

#include <QPointer>
#include <QStringList>
#include <exception>

#include "components/common/question.h"
#include "components/common/snack.h"
#include "components/common/theme.h"
#include "functions/scoring/ranked_index.h"
#include "functions/text.h"
#include "models/db.h"

namespace {

// The program as the program box holds it now; nullopt without a readable record.
std::optional<ProgramObj> storedProgram(const QString& id) {
    if (!DB::program) return std::nullopt;
    return readRecord<ProgramObj>(*DB::program, boxstore::Key(id.toStdString()));
}

// Gives a clause without a full stop, because changeWithUndo puts "Undone: " or "Could not undo: "
// before it and the stop after it.
QString stateOf(ProgramFlag flag, const QString& label, bool value) {
    if (flag == ProgramFlag::ResultAnnounced)
        return value ? label + QStringLiteral(" is announced")
                     : label + QStringLiteral(" is not announced");
    return value ? QStringLiteral("the result of %1 is marked synced").arg(label)
                 : QStringLiteral("the result of %1 is marked not synced").arg(label);
}

QString doneText(ProgramFlag flag, const QString& label, bool value) {
    if (flag == ProgramFlag::ResultAnnounced)
        return value ? QStringLiteral("Announced %1: it is on the hall's scoreboard.").arg(label)
                     : QStringLiteral("Withdrew %1 from the standings and the scoreboard.")
                           .arg(label);
    return value ? QStringLiteral("Marked the result of %1 synced.").arg(label)
                 : QStringLiteral("Marked the result of %1 not synced.").arg(label);
}

// The program's entry in the announcement log, if it has one.
std::optional<boxstore::Value> loggedAnnouncement(const QString& id) {
    // A missing log and a failed read both count as no entry: the withdrawal still goes on, and
    // only the old place cannot be restored.
    if (!DB::announcementLog) return std::nullopt;
    try {
        return DB::announcementLog->get(boxstore::Key(id.toStdString()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Puts a withdrawn program's log entry back before it is announced again by an Undo, so that the
// hall's board shows it where it was among the latest results, not as the newest. When the log
// cannot be written a red bar says so, and the program comes back as the latest.
void restoreLoggedAnnouncement(const QString& id, const QString& label,
                               const std::optional<boxstore::Value>& entry) {
    // There is an entry only after a withdrawal, so undoing any other change leaves the log alone
    // here.
    if (!entry || !DB::announcementLog) return;
    try {
        DB::announcementLog->put(boxstore::Key(id.toStdString()), *entry);
    } catch (const std::exception& e) {
        snack(QStringLiteral("Could not keep the place of %1 among the latest results: %2")
                  .arg(label, QString::fromUtf8(e.what())),
              theme::failure);
    }
}

// Saves and sends the change, then offers to take it back; false when it could not be saved.
bool changeWithUndo(ProgramFlag flag, const QString& id, bool value, const QString& label,
                    QObject* context, const FlagChanged& changed) {
    const bool withdrawal = flag == ProgramFlag::ResultAnnounced && !value;
    // Read before the flag changes, because an undo has to put back the entry as it stood while
    // the program was still announced.
    const std::optional<boxstore::Value> logged =
        withdrawal ? loggedAnnouncement(id) : std::nullopt;
    // Leaving here keeps the callback and the undo offer for changes that were really saved.
    if (!changeProgramFlag(flag, id, value)) return false;
    // The undo may be pressed after the screen is gone. The pointer is null by then, so the change
    // is still taken back but the callback is skipped.
    QPointer<QObject> screen(context);
    const auto tell = [screen, changed, id] {
        if (screen && changed) changed(id);
    };
    tell();
    // Everything is captured by value, since the undo runs after this function has returned.
    offerUndo(doneText(flag, label, value), [flag, id, value, label, tell, logged] {
        restoreLoggedAnnouncement(id, label, logged);
        // When this fails the flag still holds `value`, so the message names that state; after a
        // success it names the opposite. For a withdrawal, where `value` is false, that gives
        // "Could not undo: X is not announced." or "Undone: X is announced."
        if (!changeProgramFlag(flag, id, !value))
            return QStringLiteral("Could not undo: ") + stateOf(flag, label, value) +
                   QLatin1Char('.');
        tell();
        return QStringLiteral("Undone: ") + stateOf(flag, label, !value) + QLatin1Char('.');
    });
    return true;
}

}  // namespace

QString programLabel(const BoardResult& program) {
    const QString name = isolateDirection(program.name);
    return program.section.isEmpty()
               ? name
               : QStringLiteral("%1 (%2)").arg(name, isolateDirection(program.section));
}

// Announcing an unsynced program with two places gives five lines: the question, the two places,
// the sync notice and the effect. A withdrawal leaves the sync notice out, and a program without
// places gets a line saying so.
QString announceQuestion(const BoardResult& program, bool announce, bool synced) {
    // One line for the question, one per place, one for what it does: read at a glance.
    QStringList lines;
    lines << QStringLiteral("%1 %2?").arg(
        announce ? QStringLiteral("Announce") : QStringLiteral("Withdraw"), programLabel(program));
    for (const BoardPlace& place : program.places)
        lines << place.rank + QLatin1Char(' ') + joinNameParts({place.student, place.team});
    if (program.places.empty()) lines << QStringLiteral("Nobody is ranked in it.");
    if (announce && !synced) lines << QStringLiteral("Its result is not synced.");
    lines << (announce ? QStringLiteral("It goes on the hall's scoreboard now.")
                       : QStringLiteral("Its points leave the standings and the scoreboard."));
    return lines.join(QLatin1Char('\n'));
}

// Returns nullopt when the record cannot be read or a needed box is missing. Without `withPlaces`
// an empty ranking is passed on, which spares the work when only the label is wanted.
std::optional<BoardResult> shownOnBoard(const QString& programId, bool withPlaces) {
    const std::optional<ProgramObj> program = storedProgram(programId);
    // DB::program is not tested here because storedProgram already gives nullopt without it.
    if (!program || !DB::campus || !DB::programList || !DB::rankPoint || !DB::students)
        return std::nullopt;
    const BoardBoxes boxes{*DB::campus,   *DB::programList, *DB::program, *DB::rankPoint,
                           *DB::students, nullptr,          nullptr};
    std::shared_ptr<const RankedByProgram> ranked;
    if (withPlaces) {
        // Uses the ranking of the shared index when there is one; without an index, or when it has
        // no ranking to give, the ranking is computed from the program list.
        if (const auto index = RankedIndex::ofDb()) ranked = index->rankedByProgram();
        if (!ranked)
            ranked = std::make_shared<const RankedByProgram>(rankedByProgram(*DB::programList));
    } else {
        ranked = std::make_shared<const RankedByProgram>();
    }
    return boardResult(*program, programsSharingName(*DB::program).contains(programId), *ranked,
                       boxes);
}

void askToAnnounce(const QString& programId, QObject* context, FlagChanged changed) {
    const std::optional<ProgramObj> program = storedProgram(programId);
    const std::optional<BoardResult> shown = shownOnBoard(programId, true);
    if (!program || !shown) return;
    // Flags are stored as text, and anything but "1", an empty text included, counts as not set.
    // The direction is settled here, so a yes does what the question said even if the flag has
    // changed in the meantime.
    const bool announce = program->resultAnnounced != QLatin1String("1");
    const bool synced = program->resultDeclared == QLatin1String("1");
    const QString label = programLabel(*shown);
    ask(announceQuestion(*shown, announce, synced),
        announce ? QStringLiteral("Announce") : QStringLiteral("Withdraw"), QStringLiteral("Keep"),
        [programId, announce, label, context = QPointer<QObject>(context),
         changed = std::move(changed)](bool yes) {
            if (yes)
                changeWithUndo(ProgramFlag::ResultAnnounced, programId, announce, label, context,
                               changed);
        });
}

bool pressResultSync(const QString& programId, bool synced, QObject* context, FlagChanged changed) {
    // Only the label is needed, so no places are ranked. Without a board result the program's id
    // serves as the label and the press still goes ahead, whereas askToAnnounce gives up in that
    // case.
    const std::optional<BoardResult> shown = shownOnBoard(programId, false);
    const QString label = shown ? programLabel(*shown) : isolateDirection(programId);
    return changeWithUndo(ProgramFlag::ResultDeclared, programId, synced, label, context, changed);
}
