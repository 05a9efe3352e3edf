#include "http/download.h"

#include <boxstore/entry_batch.h>
#include <boxstore/key.h>
#include <boxstore/value.h>

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "api/confirmed_changes.h"
#include "api/download_status.h"
#include "functions/settings.h"
#include "http/client.h"
#include "http/json_values.h"
#include "http/refill_diff.h"
#include "http/refilled.h"
#include "http/report.h"
#include "http/text_decoding.h"

namespace http {

namespace {

using boxstore::Box;
using boxstore::EntryBatch;
using boxstore::Key;
using boxstore::Kind;
using boxstore::Value;

// The longest text key the box file can hold, in UTF-8 bytes.
constexpr std::size_t kMaxKeyBytes = 255;

// The latest refill generation of each box (see the header).
std::unordered_map<const Box*, std::uint64_t>& generations() {
    static std::unordered_map<const Box*, std::uint64_t> g;
    return g;
}

// At most this many characters of a server's text are quoted in a message.
constexpr qsizetype kQuoted = 40;

// The key is hidden before the text is cut: a cut through it would leave most of it readable.
QString quoted(const std::string& utf8) {
    QString text = redact(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    if (text.size() > kQuoted) text = text.left(kQuoted) + QChar(0x2026);
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A record as it may be stored: its key, or why it cannot be (an example for the messages).
struct Readable {
    std::optional<Key> key;
    QString why;  // "one whose \"id\" is a number (7)"
};

// The key a record is stored under is its key member's text, and the record must read as its
// kind (see the header). Ids are never taken from numbers: 7 and "7" would name one record in
// the box while every screen refused the first.
Readable readable(const Value& item, const Endpoint& endpoint) {
    const QString member = QLatin1Char('"') + QLatin1String(endpoint.keyMember) + QLatin1Char('"');
    if (!item.isMap()) return {std::nullopt, QStringLiteral("that is not an object")};
    const Value* v = item.find(endpoint.keyMember);
    if (!v) return {std::nullopt, QStringLiteral("without an %1").arg(member)};
    const auto whose = [&](const QString& what) {
        return Readable{std::nullopt, QStringLiteral("whose %1 is %2").arg(member, what)};
    };
    switch (v->kind()) {
        case Kind::Text:
            break;
        case Kind::Null:
            return whose(QStringLiteral("null"));
        case Kind::Int:
            return whose(QStringLiteral("the number %1").arg(v->asInt()));
        case Kind::Double:
            return whose(QStringLiteral("the number %1").arg(v->asDouble()));
        case Kind::Bool:
            return whose(v->asBool() ? QStringLiteral("true") : QStringLiteral("false"));
        case Kind::List:
        case Kind::IntList:
        case Kind::DoubleList:
        case Kind::BoolList:
        case Kind::TextList:
            return whose(QStringLiteral("a list"));
        case Kind::Map:
            return whose(QStringLiteral("an object"));
        default:
            return whose(QStringLiteral("not a text"));
    }
    const std::string& text = v->asText();
    if (text.size() > kMaxKeyBytes)
        return whose(
            QStringLiteral("too long (%1 bytes; at most %2)").arg(text.size()).arg(kMaxKeyBytes));
    try {
        checkRecord(endpoint.kind, item);
    } catch (const RecordError& e) {
        // "program record: \"name\" must be a text when present" -> its field and rule
        std::string rule = e.what();
        if (const auto colon = rule.find(": "); colon != std::string::npos)
            rule.erase(0, colon + 2);
        return {std::nullopt, QStringLiteral("%1 %2, whose %3")
                                  .arg(member, quoted(text), QString::fromStdString(rule))};
    }
    return {Key(text), {}};
}

QUrl requestUrl(const Endpoint& endpoint) {
    QString url = appSettings().baseUrl.toString(QUrl::FullyEncoded) + QLatin1String(endpoint.path);
    if (endpoint.sendKey) url += QStringLiteral("?api=") + appSettings().apiKey;
    return QUrl(url);
}

// A failure of the download of `data`: the console line, a red bar, and the dashboard's note.
void reportFailure(FestData data, const QString& line, const QString& shown) {
    if (!line.isEmpty()) printLine(line);
    showFailure(shown);
    DownloadStatus::instance().noteFailed(data, redact(shown));
}

void reportError(FestData data, const QString& text) {
    reportFailure(data, QStringLiteral("Get Shop Data Error: ") + text + QLatin1Char('.'),
                  QStringLiteral("Could not get the %1. Please check your connection. ")
                          .arg(festDataName(data)) +
                      text);
}

// The office ended the download: a failure like any other, in its own words.
void reportCancelled(FestData data, const QString& where) {
    const QString text =
        QStringLiteral("The download of the %1 was cancelled; the stored %1 are kept")
            .arg(festDataName(data));
    reportFailure(data, QStringLiteral("Get Shop Data Error: ") + text + where + QLatin1Char('.'),
                  text);
}

// The download has completed already when its refill is written; a refill that cannot be
// written (the box has gone back to what its file holds) still tells the user.
void reportNotStored(FestData data, const char* boxName, const std::exception& e) {
    QString reason = QString::fromUtf8(e.what());
    if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);  // the line ends with its own full stop
    const QString text = QStringLiteral("The download could not be stored in ") +
                         QLatin1String(boxName) + QStringLiteral(": ") + reason;
    reportFailure(data, QStringLiteral("Get Shop Data Error: ") + text + QLatin1Char('.'), text);
}

QString counted(int n, FestData data) {
    return QLocale(QLocale::English).toString(n) + QLatin1Char(' ') + festDataName(data);
}

// The refill writes only what the reply changes against the box's last refill (refill_diff.h),
// or the whole box when there is no such base or the reply changes much.
void refill(const Endpoint& endpoint, Box* box, EntryBatch records, Comparison::Outcome diff,
            std::uint64_t ticket) {
    const std::uint64_t generation = ++generations()[box];
    auto putAll = [slot = endpoint.box, name = endpoint.boxName, data = endpoint.data, box,
                   generation, ticket](EntryBatch& all, Comparison::Outcome& changes) {
        if (generations()[box] != generation || *slot != box) return;  // a newer refill won
        try {
            if (changes.whole)
                wholeRefill(box, changes.next, [&] { box->replaceAll(std::move(all)); });
            else
                applyDiff(box, changes);
        } catch (const std::exception& e) {
            reportNotStored(data, name, e);
            return;
        }
        // What the server confirmed after the request left is not in the reply.
        try {
            confirmed::layOver(box, ticket);
        } catch (const std::exception& e) {
            reportFailure(
                data, {},
                QStringLiteral("Changes the server confirmed while the %1 were "
                               "downloading could not be kept in %2: %3")
                    .arg(festDataName(data), QLatin1String(name), QString::fromUtf8(e.what())));
        }
        noteRefilled(slot);
    };
    if (endpoint.refillDelayMs <= 0) {
        putAll(records, diff);
        return;
    }
    auto pending = std::make_shared<std::pair<EntryBatch, Comparison::Outcome>>(std::move(records),
                                                                                std::move(diff));
    QTimer::singleShot(endpoint.refillDelayMs, QCoreApplication::instance(),
                       [putAll, pending]() mutable { putAll(pending->first, pending->second); });
}

// What the worker found in a reply, for the event loop to act on.
struct Examined {
    enum class Outcome {
        Failed,        // statusLine/error set
        HttpStatus,    // a status other than 200: statusLine holds the body's text
        NotAvailable,  // the success test was not met: word holds what the server said
        NotAnArray,    // "data" missing or not an array
        Records,       // records, items and dropped set
    } outcome = Outcome::Failed;
    int status = 0;
    QString error;       // Failed: the error text with the URL
    QString statusLine;  // HttpStatus: the decoded body
    QString word;        // NotAvailable: the success member's text, empty when missing
    EntryBatch records;  // the whole refill; empty when `diff` is not whole
    Comparison::Outcome diff;
    std::size_t stored = 0;  // records that can be read (see readable())
    int items = 0;           // items of "data"
    int dropped = 0;         // items that cannot be read
    QString example;         // why the first of them cannot be
};

// Runs on a worker thread: touches neither the boxes nor the screens nor the settings (it only
// reads the key the console hides, set once at start-up, to hide it in quoted ids).
// `aheadPath` is where the records may be written ahead for the box's refill (Box::refillPath),
// empty when there is no box to refill.
Examined examine(const Endpoint& endpoint, const QString& where, Reply reply,
                 const std::string& aheadPath, std::shared_ptr<const RefillBase> base) {
    Examined out;
    if (reply.status != 0 && reply.status != 200) {
        const DecodedText text = decodeBody(reply.body, charsetOf(reply.contentType));
        if (!text.error.isEmpty()) {
            out.error = text.error + where;
            return out;
        }
        out.outcome = Examined::Outcome::HttpStatus;
        out.status = reply.status;
        // One console line: an error page's line breaks become spaces.
        out.statusLine = QString::fromUtf8(text.utf8)
                             .replace(QRegularExpression(QStringLiteral("\\s*[\\r\\n]+\\s*")),
                                      QStringLiteral(" "))
                             .trimmed();
        return out;
    }
    if (!reply.error.isEmpty() || reply.status != 200) {
        out.error = reply.error.isEmpty() ? QStringLiteral("No answer") + where : reply.error;
        return out;
    }
    // The records of "data" are encoded into the batch one by one as the parser completes them,
    // and each is dropped at once: the reply is never held as values, only as its text and as
    // the frames the box will keep. A "data" named twice starts the batch again.
    EntryBatch records;
    Comparison comparison(std::move(base));
    int items = 0;
    int dropped = 0;
    QString example;
    const ArrayStream stream{"data",
                             [&] {
                                 records.clear();
                                 comparison.restart();
                                 items = dropped = 0;
                                 example.clear();
                             },
                             [&](const Value& item) {
                                 ++items;
                                 Readable r = readable(item, endpoint);
                                 if (r.key) {
                                     records.add(*r.key, item);
                                     comparison.add(*r.key, item);
                                 } else if (++dropped == 1) {
                                     example = std::move(r.why);
                                 }
                             }};
    ParsedJson json;
    {
        // The body lives on only in `text` (shared when it needed no conversion, freed at once
        // when it did) and goes once it is parsed, before the refill.
        const DecodedText text =
            decodeBody(std::exchange(reply.body, QByteArray()), charsetOf(reply.contentType));
        if (!text.error.isEmpty()) {
            out.error = text.error + where;
            return out;
        }
        // Frames take about 1.2 to 1.4 times the JSON text of the same records.
        records.reserve(static_cast<std::size_t>(text.utf8.size()) / 2 * 3);
        json = parseJsonObject(text.utf8, stream);
    }
    if (!json.error.isEmpty()) {
        out.error = json.error + where;
        return out;
    }
    const Value* status = json.object.find(endpoint.statusMember);
    if (!status || !status->isText() || status->asText() != endpoint.statusValue) {
        out.outcome = Examined::Outcome::NotAvailable;
        if (status && status->isText()) out.word = QString::fromStdString(status->asText());
        return out;
    }
    const Value* data = json.object.find("data");
    if (!data || data->kind() != Kind::List) {
        out.outcome = Examined::Outcome::NotAnArray;
        return out;
    }
    out.outcome = Examined::Outcome::Records;
    out.stored = records.size();
    out.diff = comparison.finish();
    if (!out.diff.whole) {
        // Only the changed records are written; the batch of all of them is not needed.
        records.clear();
        out.items = items;
        out.dropped = dropped;
        out.example = example;
        return out;
    }
    // The key index the refill needs is built here too, not on the event loop, and so is the
    // box's new data file, written and flushed: the refill then only renames it into place.
    records.indexKeys();
    if (!aheadPath.empty() && !records.empty()) {
        try {
            records.writeAhead(aheadPath);
        } catch (const std::exception&) {
            // Not written ahead: the refill writes the data file itself, and reports a failure.
        }
    }
    out.records = std::move(records);
    out.items = items;
    out.dropped = dropped;
    out.example = example;
    return out;
}

// Back on the event loop: reports what failed, holds a reply that would empty a filled box, or
// schedules the refill.
void settle(const Endpoint& endpoint, const QString& where, Examined found, std::uint64_t ticket) {
    const FestData data = endpoint.data;
    const QString name = festDataName(data);
    switch (found.outcome) {
        case Examined::Outcome::Failed:
            reportError(data, found.error);
            return;
        case Examined::Outcome::HttpStatus:
            reportFailure(
                data, QStringLiteral("Request failed with: ") + found.statusLine + QLatin1Char('.'),
                QStringLiteral("Failed to get the %1: the server answered with HTTP "
                               "status %2")
                    .arg(name)
                    .arg(found.status));
            return;
        case Examined::Outcome::NotAvailable:
            reportFailure(
                data, {},
                found.word.isEmpty()
                    ? QStringLiteral("The server sent no %1: its \"%2\" is missing or not a text")
                          .arg(name, QLatin1String(endpoint.statusMember))
                    : QStringLiteral("The server has no %1 to give: it answered \"%2\"")
                          .arg(name, redact(found.word).left(80)));
            return;
        case Examined::Outcome::NotAnArray:
            reportError(data, QStringLiteral("The member \"data\" is not an array") + where);
            return;
        case Examined::Outcome::Records:
            break;
    }
    Box* box = *endpoint.box;
    if (!box) {
        reportError(data, QStringLiteral("The box is not open"));
        return;
    }
    if (found.stored == 0 && box->count() > 0) {
        const HeldReply held{QDateTime::currentDateTime(), int(box->count()), found.dropped,
                             found.example};
        const QString text = heldReplyText(data, held);
        printLine(QStringLiteral("Get Shop Data Error: ") + text + QLatin1Char('.'));
        showFailure(text);
        DownloadStatus::instance().noteHeld(data, held);
        return;
    }
    if (found.dropped > 0) {
        const QString text =
            QStringLiteral(
                "%1 of the %2 the server sent could not be read and were not stored "
                "(for example one %3)")
                .arg(QLocale(QLocale::English).toString(found.dropped), counted(found.items, data),
                     found.example);
        printLine(QStringLiteral("Get Shop Data Error: ") + text + QLatin1Char('.'));
        showFailure(text);
    }
    refill(endpoint, box, std::move(found.records), std::move(found.diff), ticket);
}

}  // namespace

void download(const Endpoint& endpoint, std::function<void()> done) {
    const QUrl url = requestUrl(endpoint);
    const QString where = QStringLiteral(" (") + shownUrl(url) + QLatin1Char(')');
    // Taken as the request leaves: changes confirmed after this are not in the reply.
    const std::uint64_t ticket = confirmed::downloadTicket();
    // The office may cancel the download from its request until its reply has been examined:
    // the request ends at once, or a reply already received is not stored.
    struct Control {
        Cancel request;
        bool cancelled = false;
    };
    auto control = std::make_shared<Control>();
    DownloadStatus& status = DownloadStatus::instance();
    const FestData data = endpoint.data;
    const std::uint64_t run = status.noteStarted(data, [control] {
        if (control->cancelled) return;
        control->cancelled = true;
        if (control->request) control->request();
    });
    auto progress = [data, run](qint64 bytes) {
        DownloadStatus::instance().noteReceived(data, run, bytes);
    };
    control->request = get(
        url, Purpose::Download,
        [endpoint, where, ticket, control, run, done = std::move(done)](Reply reply) mutable {
            // What the box held after its last refill, for the reply to be compared with.
            std::shared_ptr<const RefillBase> base = takeBase(*endpoint.box);
            auto finish = [endpoint, where, ticket, control, run, done](Examined found) {
                try {
                    if (control->cancelled)
                        reportCancelled(endpoint.data, where);
                    else
                        settle(endpoint, where, std::move(found), ticket);
                } catch (const std::exception& e) {
                    reportError(endpoint.data, QString::fromUtf8(e.what()));
                }
                DownloadStatus::instance().noteEnded(endpoint.data, run);
                if (done) done();
            };
            // The examination holds the reply's text and the records' frames: a worker does it, and
            // hands the outcome back to the event loop by a queued call.
            auto body = std::make_shared<Reply>(std::move(reply));
            const Box* box = *endpoint.box;
            std::string aheadPath = box ? box->refillPath() : std::string();
            QThreadPool::globalInstance()->start(
                [endpoint, where, body, finish, aheadPath = std::move(aheadPath), base] {
                    auto found = std::make_shared<Examined>();
                    try {
                        *found = examine(endpoint, where, std::move(*body), aheadPath, base);
                    } catch (const std::exception& e) {
                        found->outcome = Examined::Outcome::Failed;
                        found->error = QString::fromUtf8(e.what());
                    }
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [finish, found] { finish(std::move(*found)); }, Qt::QueuedConnection);
                });
        },
        progress);
}

}  // namespace http
