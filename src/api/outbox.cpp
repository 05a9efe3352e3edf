#include "api/outbox.h"

#include <boxstore/error.h>

#include <QColor>
#include <QPointer>
#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <memory>

#include "api/api.h"
#include "api/confirmed_changes.h"
#include "functions/message_bus.h"
#include "functions/result_history.h"
#include "functions/settings.h"
#include "http/upload.h"
#include "models/db.h"

namespace {

using boxstore::Key;
using boxstore::Value;

const QColor kFailure(0xC6, 0x28, 0x28);

Outbox*& currentOutbox() {
    static Outbox* outbox = nullptr;
    return outbox;
}

struct FlagUpload {
    const char* operation;  // the name in "Err: " stack lines
    const char* path;
};

FlagUpload uploadOf(ProgramFlag flag) {
    return flag == ProgramFlag::ResultDeclared
               ? FlagUpload{"enableOrDisableResultSync", "programs/syncResult.php"}
               : FlagUpload{"syncAnnounced", "programs/syncAnnounced.php"};
}

QString entryKey(ProgramFlag flag, const QString& id) {
    return id + QLatin1Char('|') + flagKey(flag);
}

Value entryValue(ProgramFlag flag, const QString& id, bool value, qint64 madeMs) {
    return Value::map({
        {Value("programid"), Value(id.toStdString())},
        {Value("flag"), Value(flagKey(flag).toStdString())},
        {Value("value"), Value(value ? "1" : "0")},
        {Value("time"), Value::integer(madeMs)},
    });
}

void upload(ProgramFlag flag, const QString& id, bool value, std::function<void(bool)> done) {
    const FlagUpload u = uploadOf(flag);
    http::upload(u.operation, u.path,
                 {{QStringLiteral("api"), appSettings().apiKey},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("sync"), value ? QStringLiteral("1") : QStringLiteral("0")}},
                 std::move(done));
}

// The flag uploads of each program leave one at a time, in the order they were asked for, so
// that the server applies them in that order: parallel requests can arrive in any order, and the
// server would then end with a value the desk no longer holds. A task starts its upload and calls
// its `finish` once the answer is in; the program's next task starts then.
using Finish = std::function<void()>;
using Task = std::function<void(Finish)>;

// A press still waiting in its program's lane: a later press of the same flag changes its value
// rather than queueing behind it (the server needs only the last value).
struct WaitingPress {
    ProgramFlag flag;
    bool value;
    std::vector<std::function<void(bool)>> dones;  // of every press it stands for
    std::vector<QString> history;  // the result history's keys of those presses, in order
};

struct Queued {
    Task task;
    std::shared_ptr<WaitingPress> press;  // set for a press, null for a resend
};

struct Lane {
    std::deque<Queued> waiting;
    bool running = false;
};

std::map<QString, Lane>& lanes() {
    static std::map<QString, Lane> byProgram;
    return byProgram;
}

void runLane(const QString& id) {
    auto it = lanes().find(id);
    if (it == lanes().end() || it->second.running) return;
    if (it->second.waiting.empty()) {
        lanes().erase(it);
        return;
    }
    Queued next = std::move(it->second.waiting.front());
    it->second.waiting.pop_front();
    it->second.running = true;
    next.task([id] {
        lanes()[id].running = false;
        runLane(id);
    });
}

void enqueue(const QString& id, Queued item) {
    lanes()[id].waiting.push_back(std::move(item));
    runLane(id);
}

const std::string* textMember(const Value& map, const char* name) {
    const Value* v = map.isMap() ? map.find(name) : nullptr;
    return v && v->isText() ? &v->asText() : nullptr;
}

// An entry of the box as a pending change; nothing for one that does not read as such.
std::optional<PendingChange> readEntry(const Value& entry) {
    const std::string* id = textMember(entry, "programid");
    const std::string* flag = textMember(entry, "flag");
    const std::string* value = textMember(entry, "value");
    const Value* time = entry.isMap() ? entry.find("time") : nullptr;
    if (!id || !flag || !value || !time || time->kind() != boxstore::Kind::Int) return std::nullopt;
    PendingChange out;
    out.programId = QString::fromStdString(*id);
    if (*flag == "resultDeclared")
        out.flag = ProgramFlag::ResultDeclared;
    else if (*flag == "resultAnnounced")
        out.flag = ProgramFlag::ResultAnnounced;
    else
        return std::nullopt;
    if (*value != "1" && *value != "0") return std::nullopt;
    out.value = *value == "1";
    out.madeAt = QDateTime::fromMSecsSinceEpoch(time->asInt(), Qt::UTC);
    return out;
}

// A copy of the record's members with `member` set to `value`: replaced where it stands, or added
// at the end (a record read from the box is never changed in place).
Value::Map withMember(const Value::Map& record, const std::string& member, const Value& value) {
    Value::Map map = record;
    auto it = std::find_if(map.begin(), map.end(), [&member](const auto& kv) {
        return kv.first.isText() && kv.first.asText() == member;
    });
    if (it != map.end())
        it->second = value;
    else
        map.emplace_back(Value(member), value);
    return map;
}

}  // namespace

QString flagKey(ProgramFlag flag) {
    return flag == ProgramFlag::ResultDeclared ? QStringLiteral("resultDeclared")
                                               : QStringLiteral("resultAnnounced");
}

namespace {

// Sends a change already written to the outbox (or without one), in its program's lane.
HistoryKind historyKind(ProgramFlag flag) {
    return flag == ProgramFlag::ResultDeclared ? HistoryKind::ResultDeclared
                                               : HistoryKind::ResultAnnounced;
}

// Keeps the press in the result history before it is sent: the flag as the program record held
// it and the value pressed. Empty when the history cannot be written; the press still goes out,
// and a red message bar says what was not kept.
QString keepInHistory(ProgramFlag flag, const QString& id, bool value,
                      const std::optional<Value>& record) {
    const std::string* before =
        record ? textMember(*record, flagKey(flag).toUtf8().constData()) : nullptr;
    try {
        return noteFlagSent(historyKind(flag), id,
                            before && *before == "1" ? QStringLiteral("1") : QStringLiteral("0"),
                            value ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("The change of program %1 could not be kept in the result "
                                   "history: %2")
                        .arg(id, QString::fromUtf8(e.what())),
                    kFailure);
        return {};
    }
}

// Writes the server's answer to the presses a flag upload stood for into the result history;
// a press replaced by a later one before it left was not sent.
void historyAnswer(const std::vector<QString>& keys, bool ok) {
    try {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i + 1 < keys.size())
                noteAnswer(keys[i], HistoryAnswer::Refused,
                           QStringLiteral("replaced by a later press before it was sent"));
            else
                noteAnswer(keys[i], ok ? HistoryAnswer::Stored : HistoryAnswer::Refused,
                           ok ? QString()
                              : QStringLiteral("not taken by the server; the outbox sends it "
                                               "again"));
        }
    } catch (const std::exception&) {
        // The answer is missing from the history; the change itself is settled by the outbox.
    }
}

void sendWritten(ProgramFlag flag, const QString& id, bool value, std::function<void(bool)> done,
                 const QString& historyKey) {
    Lane& lane = lanes()[id];
    for (Queued& q : lane.waiting) {
        if (q.press && q.press->flag == flag) {
            q.press->value = value;
            q.press->dones.push_back(std::move(done));
            if (!historyKey.isEmpty()) q.press->history.push_back(historyKey);
            return;
        }
    }
    auto waiting = std::make_shared<WaitingPress>(WaitingPress{flag, value, {}, {}});
    waiting->dones.push_back(std::move(done));
    if (!historyKey.isEmpty()) waiting->history.push_back(historyKey);
    Task task = [flag, id, waiting](Finish finish) {
        const bool sent = waiting->value;
        upload(flag, id, sent, [flag, id, sent, waiting, finish = std::move(finish)](bool ok) {
            if (ok) noteConfirmedFlag(id, flagKey(flag), sent);
            historyAnswer(waiting->history, ok);
            if (Outbox* o = Outbox::current()) o->noteAnswer(flag, id, sent, ok);
            for (const auto& done : waiting->dones)
                if (done) done(ok);
            finish();
        });
    };
    enqueue(id, Queued{std::move(task), std::move(waiting)});
}

}  // namespace

void sendProgramFlag(ProgramFlag flag, const QString& id, bool value,
                     std::function<void(bool)> done) {
    if (Outbox* outbox = Outbox::current(); outbox && DB::outbox) {
        if (!outbox->writeAhead(flag, id, value)) {
            if (done) done(false);
            return;
        }
    }
    const QString history = keepInHistory(
        flag, id, value, DB::program ? DB::program->get(Key(id.toStdString())) : std::nullopt);
    sendWritten(flag, id, value, std::move(done), history);
}

bool changeProgramFlag(ProgramFlag flag, const QString& id, bool value) {
    const QString what = flag == ProgramFlag::ResultDeclared ? QStringLiteral("result sync")
                                                             : QStringLiteral("announcement");
    const auto fail = [&](const QString& name, const QString& reason) {
        showMessage(QStringLiteral("Could not save the %1 of %2: %3. Nothing was sent.")
                        .arg(what, name, reason),
                    kFailure);
        return false;
    };
    if (!DB::program) return fail(id, QStringLiteral("the program box is not open"));
    const Key key(id.toStdString());
    const std::optional<Value> record = DB::program->get(key);
    if (!record || !record->isMap())
        return fail(id, QStringLiteral("the program is no longer in the program box"));
    const std::string* name = textMember(*record, "name");
    const QString shown = name ? QString::fromStdString(*name) : id;
    Outbox* outbox = DB::outbox ? Outbox::current() : nullptr;
    const std::optional<PendingChange> before = outbox ? outbox->pendingOf(flag, id) : std::nullopt;
    if (outbox && !outbox->writeAhead(flag, id, value)) return false;
    const QString history = keepInHistory(flag, id, value, record);
    try {
        const Value::Map changed =
            withMember(record->asMap(), flagKey(flag).toStdString(), Value(value ? "1" : "0"));
        DB::program->put(key, Value::map(changed));
    } catch (const std::exception& e) {
        if (outbox) outbox->undoWrite(flag, id, before);
        try {
            noteAnswer(history, HistoryAnswer::Refused,
                       QStringLiteral("not saved on this computer; nothing was sent"));
        } catch (const std::exception&) {
            // The history keeps it as waiting.
        }
        return fail(shown, QString::fromUtf8(e.what()));
    }
    sendWritten(flag, id, value, {}, history);
    return true;
}

Outbox::Outbox(std::chrono::milliseconds retryInterval, QObject* parent)
    : QObject(parent), previous_(currentOutbox()) {
    currentOutbox() = this;
    for (const PendingChange& change : pending())
        lastMadeMs_ = std::max(lastMadeMs_, change.madeAt.toMSecsSinceEpoch());
    retry_.setInterval(retryInterval);
    connect(&retry_, &QTimer::timeout, this, &Outbox::tick);
    if (pendingCount() > 0) QTimer::singleShot(0, this, &Outbox::tick);
    updateTimer();
}

Outbox::~Outbox() {
    if (currentOutbox() == this) currentOutbox() = previous_;
}

Outbox* Outbox::current() { return currentOutbox(); }

std::vector<PendingChange> Outbox::pending() const {
    std::vector<PendingChange> out;
    if (!DB::outbox) return out;
    DB::outbox->forEach([&out](const Key&, const Value& entry) {
        if (auto change = readEntry(entry)) out.push_back(std::move(*change));
    });
    // Box order is key order; the changes go out in the order they were made (ties by key).
    std::stable_sort(out.begin(), out.end(), [](const PendingChange& a, const PendingChange& b) {
        return a.madeAt < b.madeAt;
    });
    return out;
}

int Outbox::pendingCount() const { return DB::outbox ? int(DB::outbox->count()) : 0; }

bool Outbox::writeAhead(ProgramFlag flag, const QString& id, bool value) {
    lastMadeMs_ = std::max(QDateTime::currentMSecsSinceEpoch(), lastMadeMs_ + 1);
    return keep(flag, id, value, lastMadeMs_);
}

std::optional<PendingChange> Outbox::pendingOf(ProgramFlag flag, const QString& id) const {
    if (!DB::outbox) return std::nullopt;
    const std::optional<Value> entry = DB::outbox->get(Key(entryKey(flag, id).toStdString()));
    return entry ? readEntry(*entry) : std::nullopt;
}

void Outbox::undoWrite(ProgramFlag flag, const QString& id,
                       const std::optional<PendingChange>& before) {
    if (!DB::outbox) return;
    try {
        if (before)
            DB::outbox->put(
                Key(entryKey(flag, id).toStdString()),
                entryValue(flag, id, before->value, before->madeAt.toMSecsSinceEpoch()));
        else
            DB::outbox->remove(Key(entryKey(flag, id).toStdString()));
    } catch (const std::exception&) {
        // The change stays pending and goes out later: the next program download shows it.
    }
    updateTimer();
    emit changed();
}

void Outbox::noteAnswer(ProgramFlag flag, const QString& id, bool value, bool ok) {
    if (!ok || !DB::outbox) {
        emit changed();
        return;
    }
    // The server holds the value sent; the entry goes unless a later press changed it.
    const QString key = entryKey(flag, id);
    const std::optional<PendingChange> now = pendingOf(flag, id);
    if (now && now->value == value) drop(key);
}

bool Outbox::keep(ProgramFlag flag, const QString& id, bool value, qint64 madeMs) {
    if (!DB::outbox) return false;
    bool kept = true;
    try {
        DB::outbox->put(Key(entryKey(flag, id).toStdString()), entryValue(flag, id, value, madeMs));
    } catch (const std::exception& e) {
        kept = false;
        showMessage(QStringLiteral("Could not write the change of program %1 to the outbox, so it "
                                   "was not sent: %2")
                        .arg(id, QString::fromUtf8(e.what())),
                    kFailure);
    }
    updateTimer();
    emit changed();
    return kept;
}

void Outbox::drop(const QString& key) {
    if (!DB::outbox || !DB::outbox->contains(Key(key.toStdString()))) return;
    try {
        DB::outbox->remove(Key(key.toStdString()));
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("Could not remove a sent change from the outbox: %1")
                        .arg(QString::fromUtf8(e.what())),
                    kFailure);
    }
    updateTimer();
    emit changed();
}

void Outbox::sendNow() {
    if (sending_ || pendingCount() == 0) return;
    round_.clear();
    for (const PendingChange& change : pending())
        round_.push_back(entryKey(change.flag, change.programId));
    std::reverse(round_.begin(), round_.end());  // taken from the back
    sending_ = true;
    emit changed();
    sendNext();
}

void Outbox::sendNext() {
    std::optional<PendingChange> change;
    while (!round_.empty() && !change) {
        const QString key = round_.back();
        round_.pop_back();
        if (auto entry = DB::outbox ? DB::outbox->get(Key(key.toStdString())) : std::nullopt)
            change = readEntry(*entry);
    }
    if (!change) {
        sending_ = false;
        emit changed();
        return;
    }
    const QString key = entryKey(change->flag, change->programId);
    // In the program's lane, behind the presses already waiting there; the entry is read again
    // when its turn comes: one sent or replaced meanwhile goes as it is then, or not at all.
    enqueue(change->programId,
            Queued{[this, key, alive = QPointer<Outbox>(this)](Finish finish) {
                       std::optional<Value> entry = alive && DB::outbox
                                                        ? DB::outbox->get(Key(key.toStdString()))
                                                        : std::nullopt;
                       std::optional<PendingChange> now = entry ? readEntry(*entry) : std::nullopt;
                       if (!now) {
                           finish();
                           if (alive) sendNext();
                           return;
                       }
                       upload(now->flag, now->programId, now->value,
                              [this, key, change = *now, sent = *entry, alive,
                               finish = std::move(finish)](bool ok) {
                                  if (ok) {
                                      noteConfirmedFlag(change.programId, flagKey(change.flag),
                                                        change.value);
                                      try {
                                          noteFlagResent(historyKind(change.flag), change.programId,
                                                         change.value);
                                      } catch (const std::exception&) {
                                          // Only the history misses the answer.
                                      }
                                  }
                                  finish();
                                  if (!alive) return;
                                  // Only the entry as it was sent leaves; one replaced meanwhile
                                  // waits its turn.
                                  if (ok && DB::outbox &&
                                      DB::outbox->get(Key(key.toStdString())) == sent)
                                      drop(key);
                                  sendNext();
                              });
                   },
                   nullptr});
}

void Outbox::noteProbe(bool connected) {
    if (!connected || sending_ || pendingCount() == 0) return;
    if (lastAutomaticRound_.isValid() &&
        lastAutomaticRound_.elapsed() < retry_.intervalAsDuration().count())
        return;
    lastAutomaticRound_.start();
    sendNow();
}

void Outbox::tick() {
    if (sending_ || pendingCount() == 0) return;
    isConnected([alive = QPointer<Outbox>(this)](bool connected) {
        if (!alive || !connected || alive->sending_) return;
        alive->lastAutomaticRound_.start();
        alive->sendNow();
    });
}

void Outbox::updateTimer() {
    const bool wanted = pendingCount() > 0;
    if (wanted && !retry_.isActive()) retry_.start();
    if (!wanted) retry_.stop();
}

void Outbox::reapplyOverPrograms() {
    if (!DB::program) return;
    // Program key -> the record as downloaded with the pending flags set, in the order of the
    // first change of each program. Every press is in the box before it is sent, so the pending
    // entries hold the presses still waiting for their answer too.
    std::vector<std::pair<Key, Value::Map>> updates;
    for (const PendingChange& change : pending()) {
        const Key key(change.programId.toStdString());
        auto update = std::find_if(updates.begin(), updates.end(),
                                   [&key](const auto& u) { return u.first == key; });
        const Value::Map* base = update != updates.end() ? &update->second : nullptr;
        std::optional<Value> record;
        if (!base) {
            record = DB::program->get(key);
            if (!record || !record->isMap()) continue;
            base = &record->asMap();
        }
        const std::string member = flagKey(change.flag).toStdString();
        const Value value(change.value ? "1" : "0");
        auto it = std::find_if(base->begin(), base->end(), [&member](const auto& kv) {
            return kv.first.isText() && kv.first.asText() == member;
        });
        if (it != base->end() && it->second == value) continue;
        Value::Map map = withMember(*base, member, value);
        if (update != updates.end())
            update->second = std::move(map);
        else
            updates.emplace_back(key, std::move(map));
    }
    if (updates.empty()) return;
    const int count = int(updates.size());
    std::vector<std::pair<Key, Value>> entries;
    for (auto& [key, map] : updates) entries.emplace_back(key, Value::map(std::move(map)));
    try {
        DB::program->putAll(std::move(entries));
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("Could not apply the unsent changes over the downloaded "
                                   "programs: %1")
                        .arg(QString::fromUtf8(e.what())),
                    kFailure);
        return;
    }
    lastReapplied_ = Reapplied{QDateTime::currentDateTimeUtc(), count};
    emit reapplied();
}
