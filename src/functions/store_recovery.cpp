/*
 * Keeps the list of repairs made while boxes were opened and words each one for the user. The
 * store's callback hands a note to record, which logs it, stores it with its finished text and
 * signals the change. recoveryNoticeText builds that text from the kind of repair, the words for
 * the box and how much came back; for some repairs it also tells whether downloads will fill the
 * box again.
 */
#include "functions/store_recovery.h"

#include <QFileInfo>
#include <QLocale>

#include "models/console.h"
#include "models/db.h"

StoreRecoveries& StoreRecoveries::instance() {
    static StoreRecoveries recoveries;
    return recoveries;
}

void StoreRecoveries::record(const boxstore::RecoveryNote& note) {
    consoleLine(QString::fromStdString(note.line()));
    // Stored before the signal, so a listener that reads the list finds the new entry. The text is
    // built once, here.
    recoveries_.push_back({note, recoveryNoticeText(note), false});
    emit changed();
}

// Only marks the entry, so the indexes of the others stay the same. An index out of range or a
// second dismissal changes nothing and sends no signal.
void StoreRecoveries::dismiss(std::size_t index) {
    if (index >= recoveries_.size() || recoveries_[index].dismissed) return;
    recoveries_[index].dismissed = true;
    emit changed();
}

void StoreRecoveries::clear() {
    recoveries_.clear();
    emit changed();
}

namespace {

struct BoxWords {
    const char* box;      // as the application spells it
    const char* holds;    // "the unsent changes box"
    const char* entries;  // what its entries are, in the plural
    const char* entry;    // and one of them
};

// A box with no row here still gets a notice, with the general words from wordsFor.
constexpr BoxWords kWords[] = {
    {"programBox", "programs", "programs", "program"},
    {"studentsBox", "students", "students", "student"},
    {"programListBox", "participations", "participations", "participation"},
    {"campusBox", "teams", "teams", "team"},
    {"rankPointBox", "point table", "point settings", "point setting"},
    {"outboxBox", "unsent changes", "unsent changes", "unsent change"},
    {"announcementLogBox", "announcement log", "announcements", "announcement"},
    {"certificateLayoutBox", "certificate layout", "layout entries", "layout entry"},
    {"certificateNumberBox", "certificate numbers", "certificate numbers", "certificate number"},
    {"resultHistoryBox", "result history", "changes sent", "change sent"},
};

// Expects a name already in lower case. A box known only from kBoxNames gets its proper spelling
// in both `box` and `holds`; an unknown one gets null there, and the caller falls back to the name
// in the note.
BoxWords wordsFor(const std::string& lowerName) {
    for (const BoxWords& w : kWords)
        if (QString::fromLatin1(w.box).toLower().toStdString() == lowerName) return w;
    for (const char* name : kBoxNames)
        if (QString::fromLatin1(name).toLower().toStdString() == lowerName)
            return {name, name, "entries", "entry"};
    return {nullptr, nullptr, "entries", "entry"};
}

// Fixed to English, so 12345 reads "12,345" whatever the system's language.
QString number(std::uint64_t n) { return QLocale(QLocale::English).toString(qulonglong(n)); }

QString fileName(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName();
}

}  // namespace

QString recoveryNoticeText(const boxstore::RecoveryNote& note) {
    using Action = boxstore::RecoveryNote::Action;
    const BoxWords words = wordsFor(note.box);
    const QString boxName =
        words.box ? QString::fromLatin1(words.box) : QString::fromStdString(note.box);
    // Compares the pointers, not the texts: wordsFor puts the same pointer in both members when it
    // has no words for the box. So outboxBox gives "The unsent changes box (outboxBox)", while a
    // box without words gives "The box" and its name.
    const QString box =
        words.holds && words.holds != words.box
            ? QStringLiteral("The %1 box (%2)").arg(QLatin1String(words.holds), boxName)
            : QStringLiteral("The box %1").arg(boxName);
    // "1 program", "2 programs".
    auto entries = [&](std::uint64_t n) {
        return QLatin1String(n == 1 ? words.entry : words.entries);
    };
    const QString kept = fileName(note.keptAt);
    const bool refilled = isRefilledBox(note.box);
    // Offset of the first damaged range; the list may be empty, and front() must not be called
    // then.
    const std::uint64_t at = note.damaged.empty() ? 0 : note.damaged.front().offset;

    // What came back: "10 of 10 unsent changes kept" when every damaged byte was told apart.
    QString cameBack;
    // With 9 kept and 1 lost this gives "9 of 10 unsent changes kept"; singular or plural follows
    // the total, not the number kept.
    if (note.complete()) {
        const std::uint64_t all = note.entriesKept + note.entriesLost;
        cameBack = QStringLiteral("%1 of %2 %3 kept")
                       .arg(number(note.entriesKept), number(all), entries(all));
    } else {
        // Unreadable bytes may have held entries nobody can count, so no total is given.
        cameBack = QStringLiteral(
                       "%1 %2 kept; %3 damaged bytes could not be read, so some may "
                       "be lost")
                       .arg(number(note.entriesKept), entries(note.entriesKept),
                            number(note.unknownBytes));
    }
    if (note.entriesStale > 0)
        cameBack += QStringLiteral(" (%1 may be older than their last change)")
                        .arg(number(note.entriesStale));

    switch (note.action) {
        case Action::CutTail:
            // For a box the downloads fill again, the count of lost entries is left out; what came
            // back and the coming download are enough.
            if (refilled) {
                return QStringLiteral(
                           "%1 was damaged: %2 bytes from offset %3 were cut and kept in %4. "
                           "%5 %6 came back; the next download restores the rest.")
                    .arg(box, number(note.removedBytes), number(at), kept, number(note.entriesKept),
                         entries(note.entriesKept));
            }
            return QStringLiteral(
                       "%1 was damaged: %2 bytes from offset %3 were cut and kept in "
                       "%4. %5.")
                .arg(box, number(note.removedBytes), number(at), kept, cameBack);
        // The byte count covers all the damaged places together, while the offset is that of the
        // first.
        case Action::SkippedDamage:
            return QStringLiteral(
                       "%1 was damaged at offset %2 (%3 bytes in %4 %5). Every valid "
                       "entry after the damage was read: %6. The damaged bytes are "
                       "kept in %7.")
                .arg(box, number(at), number(note.removedBytes), number(note.damaged.size()),
                     note.damaged.size() == 1 ? QStringLiteral("place") : QStringLiteral("places"),
                     cameBack, kept);
        // The box starts empty, so no kept or lost counts are given.
        case Action::SetAside:
            return QStringLiteral(
                       "%1 could not be read (%2). The file was set aside as %3 and "
                       "the box opened empty; %4")
                .arg(box, QString::fromStdString(note.reason), kept,
                     refilled ? QStringLiteral("the downloads fill it again.")
                              : QStringLiteral("nothing was recovered from it."));
        case Action::Salvaged:
            return QStringLiteral(
                       "%1 could not be read (%2). It was salvaged from every readable "
                       "entry: %3. The file as it was is kept as %4.")
                .arg(box, QString::fromStdString(note.reason), cameBack, kept);
    }
    // Reached only when the action matches none of the cases; the notice is then empty.
    return {};
}
