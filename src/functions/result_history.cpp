/*
 * Keeps a history of the results and program flags that were sent, one map per change in
 * DB::history, and notes when a later download shows another value. A change is written as waiting
 * by note(), gets its answer in noteAnswer(), and is compared with downloads while it is the
 * latest of its participant or flag and marked stored. An index in memory finds entries without
 * reading the whole box and is scanned again when the box or its count differs. A worker may build
 * it, so the writing functions call adoptLoaded() before they touch the box.
 */
#include "functions/result_history.h"

#include <boxstore/key.h>
#include <boxstore/value.h>

#include <QCoreApplication>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "models/db.h"

namespace {

using boxstore::Box;
using boxstore::Key;
using boxstore::Value;

// Padding with zeros makes the text order of the keys their time order: 1700000000000 has thirteen
// digits and is stored as 001700000000000.
constexpr int kKeyDigits = 15;

Value text(const QString& s) { return Value(s.toStdString()); }

// A missing field and one that is not text both give a null string, so a caller cannot tell them
// from an empty text.
QString textOf(const Value& map, const char* field) {
    const Value* v = map.find(field);
    return v && v->isText() ? QString::fromStdString(v->asText()) : QString();
}

// Empty or non-numeric text gives nullopt. For "time" that makes readHistoryChange() reject the
// entry; for "answeredAt" it just means that no answer time is known.
std::optional<QDateTime> timeOf(const QString& ms) {
    bool ok = false;
    const qint64 n = ms.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(n, Qt::UTC);
}

// Matches against historyKindName() itself, so reading and writing cannot drift apart in spelling;
// an unknown name gives nullopt.
std::optional<HistoryKind> kindNamed(const QString& name) {
    for (HistoryKind k :
         {HistoryKind::Result, HistoryKind::ResultDeclared, HistoryKind::ResultAnnounced})
        if (historyKindName(k) == name) return k;
    return std::nullopt;
}

std::optional<HistoryAnswer> answerNamed(const QString& name) {
    for (HistoryAnswer a : {HistoryAnswer::Waiting, HistoryAnswer::Stored, HistoryAnswer::Refused,
                            HistoryAnswer::Unknown})
        if (historyAnswerName(a) == name) return a;
    return std::nullopt;
}

// The latest change of one participant or one program flag, as a download compares it.
struct Latest {
    // The key of the history entry, by which noteAnswer() tells whether the entry it answers is
    // still the latest one.
    std::string key;
    // Downloads are compared with stored changes alone; waiting, refused and unknown ones are
    // passed over.
    bool stored = false;
    std::string compareTo;  // the last value seen later, else the value sent
};

// Plain strings, not QStrings: the index of 100,000 changes is built in one pass, and what it
// costs is mostly its keys.
template <class T>
using ByText = std::unordered_map<std::string, T>;

// What the index keeps of the history box: the keys of each program and participant, oldest
// first, and the latest change of each participant and flag. Only this module adds entries, so
// an index whose entry count still matches the box is current.
struct Index {
    // Compared by address, which a new box could happen to reuse; `alive` tells the two apart.
    const Box* box = nullptr;
    std::weak_ptr<int> alive;  // expires with the box (a listener holds it)
    std::size_t count = 0;
    ByText<std::vector<std::string>> byProgram;
    ByText<std::vector<std::string>> byParticipation;
    ByText<Latest> results;  // participation id
    ByText<Latest> flags;    // "<program id>|<flag key>"
    // The highest time used in a key so far, from which newKey() keeps the keys rising.
    qint64 lastMs = 0;
};

Index& index() {
    static Index i;
    return i;
}

// Calls must come oldest first, because a later one replaces the latest change of the same
// participant or flag. scan() gets that order from the box, and note() from its rising keys.
void indexOne(Index& ix, const std::string& key, std::string_view kind, std::string_view programId,
              std::string_view participationId, std::string_view answer, std::string_view sent,
              std::string_view seen) {
    ix.byProgram[std::string(programId)].push_back(key);
    // With "A,1" sent and "A,2" seen later, comparing goes on from "A,2", so a download that still
    // says "A,2" is not noted a second time.
    Latest latest{key, answer == "stored", std::string(seen.empty() ? sent : seen)};
    if (kind == "result") {
        const std::string id(participationId);
        ix.byParticipation[id].push_back(key);
        ix.results[id] = std::move(latest);
    } else {
        ix.flags[std::string(programId) + '|' + std::string(kind)] = std::move(latest);
    }
    ix.lastMs = std::max(ix.lastMs, qint64(std::strtoll(key.c_str(), nullptr, 10)));
}

// Reads every entry of `box` into `ix`: its count and its maps. Only reads the box, so that a
// worker may run it while nothing writes the box.
void scan(Index& ix, const Box& box) {
    static constexpr std::string_view kFields[] = {"kind",   "programid", "participationid",
                                                   "answer", "sent",      "seen"};
    box.forEachTextFields(kFields, [&](const Key& key, const boxstore::TextFields& f) {
        // Counted before the filter below: box->count() includes the skipped entries too, and
        // leaving them out here would make the index look outdated on each use.
        ++ix.count;
        if (!f.isMap || key.isInt()) return;
        // A missing or non-text field becomes an empty view, so an incomplete entry is indexed all
        // the same; readHistoryChange() drops it later if its time, kind or answer cannot be read.
        const auto t = [&](std::size_t i) { return f[i].asText().value_or(std::string_view()); };
        indexOne(ix, key.asText(), t(0), t(1), t(2), t(3), t(4), t(5));
    });
}

// Rewriting an entry under its own key leaves the count as it was and goes unnoticed here. Code
// that does so must correct the index itself, as noteAnswer() and the two download functions do.
bool isCurrent(const Index& ix, const Box* box) {
    return ix.box == box && !ix.alive.expired() && ix.count == box->count();
}

// Makes `built`, scanned from `box`, the index, listening to the box once so that the index
// knows when the box is gone.
void install(Index&& built, Box* box) {
    Index& ix = index();
    // Worked out before the assignment below, since `built` carries neither box nor token. Keeping
    // the token of a box that still lives avoids adding another listener at each rebuild.
    const bool sameBox = ix.box == box && !ix.alive.expired();
    std::weak_ptr<int> alive = ix.alive;
    ix = std::move(built);
    ix.box = box;
    if (sameBox) {
        ix.alive = alive;
    } else {
        auto token = std::make_shared<int>(0);
        ix.alive = token;
        box->listen([token](std::span<const boxstore::BoxEvent>) {});
    }
}

// The index loadHistoryIndex() is building on a worker, for `box`.
struct Loading {
    Box* box = nullptr;
    QFuture<std::shared_ptr<Index>> built;
};

Loading& loading() {
    static Loading l;
    return l;
}

// Takes over the index the worker built, when there is one, waiting for it if it is not done
// yet: nothing may write the box while the worker reads it, and every write comes through here.
// It is dropped when DB::history is another box by now.
void adoptLoaded() {
    Loading& l = loading();
    if (!l.built.isValid()) return;
    // result() blocks until the worker is done, which is what keeps a following write apart from
    // the worker's reading.
    const std::shared_ptr<Index> built = l.built.result();
    Box* box = l.box;
    // Cleared at once, so that a second call returns early. That happens when some function has
    // taken the index over before the worker's queued call arrives.
    l = Loading{};
    // An index whose count no longer fits the box is dropped as well; currentIndex() then scans
    // anew.
    if (box == DB::history && built && built->count == box->count())
        install(std::move(*built), box);
}

// The index of DB::history, built again when the box is another or holds other entries.
Index* currentIndex() {
    adoptLoaded();
    Box* box = DB::history;
    // Without an open history box there is no index, and the callers then do nothing or return an
    // empty result.
    if (!box) return nullptr;
    Index& ix = index();
    if (isCurrent(ix, box)) return &ix;
    Index fresh;
    scan(fresh, *box);
    // install() fills the same static object that `ix` refers to, so the pointer returned below
    // leads to the new index.
    install(std::move(fresh), box);
    return &ix;
}

QString newKey(Index& ix) {
    // Keeps keys unique and rising when two changes fall in one millisecond or the clock is set
    // back: with lastMs at 1700000000005 and the clock at 1700000000003, the key is made from
    // 1700000000006.
    const qint64 ms = std::max(QDateTime::currentMSecsSinceEpoch(), ix.lastMs + 1);
    ix.lastMs = ms;
    return QStringLiteral("%1").arg(ms, kKeyDigits, 10, QLatin1Char('0'));
}

// Writes a new entry as waiting and returns its key, which the caller hands to noteAnswer() once
// the answer is known. The key is empty when there is no history box.
QString note(Value::Map fields, const QString& kind, const QString& programId,
             const QString& participationId, const QString& sent) {
    // Has to come before the key and the write: it ends any reading by the worker, and it supplies
    // the lastMs that the new key must exceed.
    Index* ix = currentIndex();
    if (!ix) return {};
    const QString key = newKey(*ix);
    // The key's own milliseconds without the padding, so time and key agree even where newKey()
    // moved past the clock.
    fields.insert(fields.begin(), {Value("time"), text(QString::number(key.toLongLong()))});
    fields.emplace_back(Value("answer"), text(historyAnswerName(HistoryAnswer::Waiting)));
    DB::history->put(Key(key.toStdString()), Value::map(std::move(fields)));
    // Raised together with the write; otherwise isCurrent() would fail and the next use would scan
    // the whole box again.
    ++ix->count;
    indexOne(*ix, key.toStdString(), kind.toStdString(), programId.toStdString(),
             participationId.toStdString(), "waiting", sent.toStdString(), {});
    return key;
}

// Walks the keys backwards, so the newest change comes first. Entries that are gone or cannot be
// read are skipped and do not count towards `limit`.
std::vector<HistoryChange> readKeys(const std::vector<std::string>& keys, std::size_t limit) {
    std::vector<HistoryChange> out;
    if (!DB::history) return out;
    for (auto it = keys.rbegin(); it != keys.rend() && out.size() < limit; ++it) {
        const Key key(*it);
        if (const auto v = DB::history->get(key))
            if (auto c = readHistoryChange(key, *v)) out.push_back(std::move(*c));
    }
    return out;
}

// Adds `value` seen at `at` to the entry under `key`; returns whether it was written.
bool addLater(const std::string& key, const QString& value, const QDateTime& at) {
    const Key k(key);
    const auto v = DB::history->get(k);
    if (!v || !v->isMap()) return false;
    Value::Map fields = v->asMap();
    Value::List later;
    const Value* old = v->find("later");
    if (old && old->kind() == boxstore::Kind::List) later = old->asList();
    later.push_back(Value::map({{Value("time"), text(QString::number(at.toMSecsSinceEpoch()))},
                                {Value("value"), text(value)}}));
    // The new value is stored twice: in the "later" list with its time, and as the text "seen",
    // from which scan() restores the value to compare with. Fields already present are replaced in
    // place, the others appended.
    bool hadLater = false, hadSeen = false;
    for (auto& [name, field] : fields) {
        if (name == Value("later")) {
            field = Value::list(later);
            hadLater = true;
        } else if (name == Value("seen")) {
            field = text(value);
            hadSeen = true;
        }
    }
    if (!hadLater) fields.emplace_back(Value("later"), Value::list(later));
    if (!hadSeen) fields.emplace_back(Value("seen"), text(value));
    DB::history->put(k, Value::map(std::move(fields)));
    return true;
}

}  // namespace

// Grade "A" and rank "1" give "A,1", the form noteDownloadedResults() builds from a downloaded
// record; the two must stay alike, or unchanged results would be noted as changed.
QString resultValue(const QString& grade, const QString& rank) {
    return grade + QLatin1Char(',') + rank;
}

// The first comma divides, so the grade must not contain one. A value without a comma is all
// grade, with an empty rank.
std::pair<QString, QString> splitResultValue(const QString& value) {
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    if (comma < 0) return {value, QString()};
    return {value.left(comma), value.mid(comma + 1)};
}

// The name is also the field that noteDownloadedFlags() reads from a program record. A result is
// not a flag and gives an empty string.
QString historyFlagKey(HistoryKind kind) {
    switch (kind) {
        case HistoryKind::ResultDeclared:
            return QStringLiteral("resultDeclared");
        case HistoryKind::ResultAnnounced:
            return QStringLiteral("resultAnnounced");
        case HistoryKind::Result:
            break;
    }
    return {};
}

QString historyKindName(HistoryKind kind) {
    return kind == HistoryKind::Result ? QStringLiteral("result") : historyFlagKey(kind);
}

// These words are stored in the box, and indexOne() compares with "stored" literally. With another
// spelling, entries already written would no longer be readable.
QString historyAnswerName(HistoryAnswer answer) {
    switch (answer) {
        case HistoryAnswer::Waiting:
            return QStringLiteral("waiting");
        case HistoryAnswer::Stored:
            return QStringLiteral("stored");
        case HistoryAnswer::Refused:
            return QStringLiteral("refused");
        case HistoryAnswer::Unknown:
            return QStringLiteral("unknown");
    }
    return {};
}

// Time, kind and answer must be readable or the entry is rejected; the other texts may be missing
// and are then empty.
std::optional<HistoryChange> readHistoryChange(const Key& key, const Value& value) {
    if (key.isInt() || !value.isMap()) return std::nullopt;
    HistoryChange c;
    c.key = QString::fromStdString(key.asText());
    const auto at = timeOf(textOf(value, "time"));
    const auto kind = kindNamed(textOf(value, "kind"));
    const auto answer = answerNamed(textOf(value, "answer"));
    if (!at || !kind || !answer) return std::nullopt;
    c.at = *at;
    c.kind = *kind;
    c.answer = *answer;
    c.programId = textOf(value, "programid");
    c.participationId = textOf(value, "participationid");
    c.studentId = textOf(value, "studentid");
    c.name = textOf(value, "name");
    c.before = textOf(value, "before");
    c.sent = textOf(value, "sent");
    c.reason = textOf(value, "reason");
    c.answeredAt = timeOf(textOf(value, "answeredAt"));
    if (const Value* later = value.find("later"); later && later->kind() == boxstore::Kind::List) {
        for (const Value& seen : later->asList()) {
            // A later value that is no map, or has no readable time, is left out without losing
            // the rest of the entry.
            if (!seen.isMap()) continue;
            if (const auto t = timeOf(textOf(seen, "time")))
                c.later.emplace_back(*t, textOf(seen, "value"));
        }
    }
    return c;
}

// Reads the given box directly, without the index, and keeps the box's order; without a program id
// the changes of all programs are returned.
std::vector<HistoryChange> allHistory(const Box& history, const std::optional<QString>& programId) {
    std::vector<HistoryChange> out;
    history.forEach([&](const Key& key, const Value& value) {
        auto c = readHistoryChange(key, value);
        if (c && (!programId || c->programId == *programId)) out.push_back(std::move(*c));
    });
    return out;
}

QString noteResultSent(const QString& programId, const QString& participationId,
                       const QString& studentId, const QString& name, const QString& before,
                       const QString& sent) {
    const QString kind = historyKindName(HistoryKind::Result);
    return note({{Value("kind"), text(kind)},
                 {Value("programid"), text(programId)},
                 {Value("participationid"), text(participationId)},
                 {Value("studentid"), text(studentId)},
                 {Value("name"), text(name)},
                 {Value("before"), text(before)},
                 {Value("sent"), text(sent)}},
                kind, programId, participationId, sent);
}

// No participation id is stored for a flag; the index files the change under program id and kind
// instead.
QString noteFlagSent(HistoryKind kind, const QString& programId, const QString& before,
                     const QString& sent) {
    const QString name = historyKindName(kind);
    return note({{Value("kind"), text(name)},
                 {Value("programid"), text(programId)},
                 {Value("before"), text(before)},
                 {Value("sent"), text(sent)}},
                name, programId, {}, sent);
}

void noteAnswer(const QString& key, HistoryAnswer answer, const QString& reason) {
    adoptLoaded();  // before the write: the worker may still be reading the box
    if (key.isEmpty() || !DB::history) return;
    const Key k(key.toStdString());
    const auto v = DB::history->get(k);
    if (!v || !v->isMap()) return;
    // The old answer, reason and time are left out of the copy, so that a reason from an earlier
    // answer does not linger when the new one has none.
    Value::Map fields;
    for (const auto& [name, field] : v->asMap())
        if (!(name == Value("answer") || name == Value("reason") || name == Value("answeredAt")))
            fields.emplace_back(name, field);
    fields.emplace_back(Value("answer"), text(historyAnswerName(answer)));
    if (!reason.isEmpty()) fields.emplace_back(Value("reason"), text(reason));
    fields.emplace_back(Value("answeredAt"),
                        text(QString::number(QDateTime::currentMSecsSinceEpoch())));
    DB::history->put(k, Value::map(std::move(fields)));
    // The entry was replaced, not added, so the index normally still counts as current and its
    // stored mark has to be set by hand. After a new scan the mark is already right.
    if (Index* ix = currentIndex()) {
        const bool stored = answer == HistoryAnswer::Stored;
        const std::string sk = k.asText();
        // Only the latest change of a participant or flag is compared with downloads.
        const auto mark = [&](ByText<Latest>& latest, const std::string& id) {
            auto it = latest.find(id);
            if (it != latest.end() && it->second.key == sk) it->second.stored = stored;
        };
        // Both maps are tried without asking for the kind: the key comparison in `mark` lets
        // through just the place where this very entry is the latest.
        mark(ix->results, textOf(*v, "participationid").toStdString());
        mark(ix->flags,
             (textOf(*v, "programid") + QLatin1Char('|') + textOf(*v, "kind")).toStdString());
    }
}

void noteFlagResent(HistoryKind kind, const QString& programId, bool value) {
    Index* ix = currentIndex();
    if (!ix) return;
    const auto it =
        ix->flags.find((programId + QLatin1Char('|') + historyKindName(kind)).toStdString());
    // Nothing to do when no such change is known or the latest one is already stored.
    if (it == ix->flags.end() || it->second.stored) return;
    const auto v = DB::history->get(Key(it->second.key));
    // The value sent again must be the one this entry recorded; a resent "0" does not settle an
    // entry that sent "1".
    if (!v || textOf(*v, "sent") != (value ? QLatin1String("1") : QLatin1String("0"))) return;
    noteAnswer(QString::fromStdString(it->second.key), HistoryAnswer::Stored,
               QStringLiteral("sent again by the outbox"));
}

int noteDownloadedResults(const Box& programList, const QDateTime& at) {
    Index* ix = currentIndex();
    if (!ix) return 0;
    static constexpr std::string_view kFields[] = {"grade", "rank"};
    int noted = 0;
    for (auto& [id, latest] : ix->results) {
        if (!latest.stored) continue;
        std::string now;
        const bool found =
            programList.readTextFields(Key(id), kFields, [&](const boxstore::TextFields& f) {
                now = std::string(f[0].asText().value_or("")) + ',' +
                      std::string(f[1].asText().value_or(""));
            });
        // A participation missing from the download is no news and is passed over, not noted as an
        // empty result.
        if (!found || now == latest.compareTo) continue;
        if (addLater(latest.key, QString::fromStdString(now), at)) {
            // Moves the comparison on. After "A,1" was sent, a download of "B,1" is noted once,
            // the same download again is not, and a return to "A,1" is noted anew.
            latest.compareTo = now;
            ++noted;
        }
    }
    return noted;
}

int noteDownloadedFlags(const Box& programs, const QDateTime& at) {
    Index* ix = currentIndex();
    if (!ix) return 0;
    int noted = 0;
    for (auto& [flagged, latest] : ix->flags) {
        if (!latest.stored) continue;
        // The flag names contain no bar, so splitting at the last one works even if the program id
        // has one.
        const std::size_t bar = flagged.rfind('|');
        const std::string member = flagged.substr(bar + 1);
        const std::string_view fields[] = {member};
        std::string now;
        const bool found = programs.readTextFields(
            Key(flagged.substr(0, bar)), fields, [&](const boxstore::TextFields& f) {
                // Anything but "1", a missing field included, counts as "0", so an unset flag does
                // not differ from a sent "0".
                now.assign(1, f[0].asText().value_or("0") == "1" ? '1' : '0');
            });
        if (!found || now == latest.compareTo) continue;
        if (addLater(latest.key, QString::fromStdString(now), at)) {
            latest.compareTo = now;
            ++noted;
        }
    }
    return noted;
}

void loadHistoryIndex() {
    Box* box = DB::history;
    // A pending load is left to finish; starting another would replace its future while the first
    // worker may still be reading.
    if (!box || loading().built.isValid() || isCurrent(index(), box)) return;
    QObject* eventLoop = QCoreApplication::instance();
    // Without an application object nothing could take the queued call, so the index is built
    // right here.
    if (!eventLoop) {
        currentIndex();
        return;
    }
    loading().box = box;
    // The worker holds a bare pointer, so the box must outlive the scan.
    loading().built = QtConcurrent::run([box, eventLoop] {
        auto built = std::make_shared<Index>();
        scan(*built, *box);
        // Handed back to the event loop as soon as it is built, so that no later use waits.
        QMetaObject::invokeMethod(
            eventLoop, [] { adoptLoaded(); }, Qt::QueuedConnection);
        return built;
    });
}

// Stays true after the worker has finished, until adoptLoaded() has taken the index over.
bool historyIndexLoading() { return loading().built.isValid(); }

std::vector<HistoryChange> programHistory(const QString& programId) {
    Index* ix = currentIndex();
    if (!ix) return {};
    const auto it = ix->byProgram.find(programId.toStdString());
    if (it == ix->byProgram.end()) return {};
    return readKeys(it->second, it->second.size());
}

// Newest first and at most `limit` changes, found through the index without going through the rest
// of the box.
std::vector<HistoryChange> participantHistory(const QString& participationId, std::size_t limit) {
    Index* ix = currentIndex();
    if (!ix) return {};
    const auto it = ix->byParticipation.find(participationId.toStdString());
    if (it == ix->byParticipation.end()) return {};
    return readKeys(it->second, limit);
}
