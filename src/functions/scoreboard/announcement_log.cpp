/*
 * Remembers the order in which results were announced, in a box that maps a program's id to a
 * rising number. announcementChanges() compares that log with the program records;
 * recordAnnouncements() writes the difference, while announcementOrder() applies it in memory and
 * leaves the log alone. AnnouncementRecorder records once when it is made and again whenever its
 * watch reports a change of the programs.
 */
#include "functions/scoreboard/announcement_log.h"

#include <boxstore/error.h>
#include <boxstore/value.h>

#include <QSet>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "models/box_watch.h"
#include "models/console.h"
#include "models/records.h"

namespace {

struct Logged {
    std::int64_t sequence;
    QString id;
};

std::vector<Logged> readLog(const boxstore::Box& log) {
    std::vector<Logged> out;
    log.forEach([&](const boxstore::Key& key, const boxstore::Value& value) {
        // Entries that do not pair a text id with an integer are passed over, so they neither
        // appear in the order nor affect the next number.
        if (key.isInt() || value.kind() != boxstore::Kind::Int) return;
        out.push_back({value.asInt(), toQString(key.asText())});
    });
    // Key order already; a stable sort keeps it for equal numbers.
    std::stable_sort(out.begin(), out.end(),
                     [](const Logged& a, const Logged& b) { return a.sequence < b.sequence; });
    return out;
}

}  // namespace

std::vector<QString> loggedAnnouncements(const boxstore::Box& log) {
    std::vector<QString> out;
    for (Logged& entry : readLog(log)) out.push_back(std::move(entry.id));
    return out;
}

AnnouncementChanges announcementChanges(const std::vector<QString>& logged,
                                        const boxstore::Box& programs) {
    const QSet<QString> inLog(logged.begin(), logged.end());
    AnnouncementChanges out;
    // The loop goes over the program records, so a logged id that has no record ends up in neither
    // list and stays in the log.
    for (const ProgramObj& program : readRecords<ProgramObj>(programs)) {
        const bool announced = program.resultAnnounced == QLatin1String("1");
        if (announced && !inLog.contains(program.id)) out.added.push_back(program.id);
        if (!announced && inLog.contains(program.id)) out.withdrawn.push_back(program.id);
    }
    // A program id met twice (two records naming the same id) joins once.
    std::vector<QString> added;
    QSet<QString> seen;
    for (QString& id : out.added)
        if (!seen.contains(id)) {
            seen.insert(id);
            added.push_back(std::move(id));
        }
    out.added = std::move(added);
    return out;
}

std::vector<QString> announcementOrder(const boxstore::Box* log, const boxstore::Box& programs) {
    std::vector<QString> order = log ? loggedAnnouncements(*log) : std::vector<QString>{};
    // With p1, p2, p3 logged, p2 withdrawn and p4 newly announced, the order becomes p1, p3, p4.
    // Without a log, the announced programs come in the order of their records.
    const AnnouncementChanges changes = announcementChanges(order, programs);
    const QSet<QString> withdrawn(changes.withdrawn.begin(), changes.withdrawn.end());
    std::erase_if(order, [&](const QString& id) { return withdrawn.contains(id); });
    order.insert(order.end(), changes.added.begin(), changes.added.end());
    return order;
}

bool recordAnnouncements(boxstore::Box& log, const boxstore::Box& programs) {
    const std::vector<Logged> logged = readLog(log);
    std::vector<QString> ids;
    ids.reserve(logged.size());
    for (const Logged& entry : logged) ids.push_back(entry.id);
    const AnnouncementChanges changes = announcementChanges(ids, programs);
    if (changes.empty()) return false;

    for (const QString& id : changes.withdrawn) log.remove(boxstore::Key(id.toStdString()));
    // Taken from the log as it was before the removals: with 7 as the highest number, new programs
    // get 8, 9 and so on. Gaps do no harm, and a program withdrawn and announced again later moves
    // to the end.
    std::int64_t next = logged.empty() ? 1 : logged.back().sequence + 1;
    std::vector<std::pair<boxstore::Key, boxstore::Value>> entries;
    for (const QString& id : changes.added)
        entries.emplace_back(boxstore::Key(id.toStdString()), boxstore::Value::integer(next++));
    if (!entries.empty()) log.putAll(std::move(entries));
    return true;
}

AnnouncementRecorder::AnnouncementRecorder(boxstore::Box& log, boxstore::Box& programs,
                                           QObject* parent)
    : QObject(parent), log_(log), programs_(programs), watch_(new BoxWatch(programs, this)) {
    connect(watch_, &BoxWatch::changed, this, &AnnouncementRecorder::record);
    // Catches up with announcements made before the watch existed.
    record();
}

AnnouncementRecorder::~AnnouncementRecorder() = default;

void AnnouncementRecorder::record() {
    // A failed write is reported and not thrown on into the signal's sender. The difference is
    // worked out from the boxes each time, so the next change tries again.
    try {
        recordAnnouncements(log_, programs_);
    } catch (const boxstore::BoxError& e) {
        consoleLine(
            QStringLiteral(
                "The order of announced results could not be stored in announcementLogBox: ") +
            QString::fromUtf8(e.what()));
    }
}
