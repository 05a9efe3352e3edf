#include "http/download.h"

#include <boxstore/entry_batch.h>
#include <boxstore/key.h>
#include <boxstore/value.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "functions/settings.h"
#include "http/client.h"
#include "http/json_values.h"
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

// The key a record is stored under: its key member as a text. A text is taken as it is; a JSON
// integer (some servers send ids as numbers) is taken as its decimal text, so that 7 and "7" name
// the same record and text lookups such as a participation's "programid" find it. Anything else
// (no key member, null, a number with a fraction or beyond 64-bit integers, a boolean, an array,
// an object), and a text longer than the box file allows, gives no key: the record is not stored.
std::optional<Key> recordKey(const Value& item, const char* member) {
    if (!item.isMap()) return std::nullopt;
    const Value* v = item.find(member);
    if (!v) return std::nullopt;
    std::string text;
    switch (v->kind()) {
        case Kind::Text:
            text = v->asText();
            break;
        case Kind::Int:
            text = std::to_string(v->asInt());
            break;
        default:
            return std::nullopt;
    }
    if (text.size() > kMaxKeyBytes) return std::nullopt;
    return Key(std::move(text));
}

QUrl requestUrl(const Endpoint& endpoint) {
    QString url = appSettings().baseUrl.toString(QUrl::FullyEncoded) + QLatin1String(endpoint.path);
    if (endpoint.sendKey) url += QStringLiteral("?api=") + appSettings().apiKey;
    return QUrl(url);
}

void reportError(const QString& text) {
    printLine(QStringLiteral("Get Shop Data Error: ") + text + QLatin1Char('.'));
    showFailure(QStringLiteral("Please check your connection. ") + text);
}

// The download has completed already when its refill is written; a refill that cannot be
// written (the box has gone back to what its file holds) still tells the user.
void reportNotStored(const char* boxName, const std::exception& e) {
    QString reason = QString::fromUtf8(e.what());
    if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);  // the line ends with its own full stop
    const QString text = QStringLiteral("The download could not be stored in ") +
                         QLatin1String(boxName) + QStringLiteral(": ") + reason;
    printLine(QStringLiteral("Get Shop Data Error: ") + text + QLatin1Char('.'));
    showFailure(text);
}

void refill(const Endpoint& endpoint, Box* box, EntryBatch records) {
    const std::uint64_t generation = ++generations()[box];
    auto putAll = [slot = endpoint.box, name = endpoint.boxName, box, generation](EntryBatch& all) {
        if (generations()[box] != generation || *slot != box) return;  // a newer refill won
        try {
            box->replaceAll(std::move(all));
            noteRefilled(slot);
        } catch (const std::exception& e) {
            reportNotStored(name, e);
        }
    };
    if (endpoint.refillDelayMs <= 0) {
        putAll(records);
        return;
    }
    auto pending = std::make_shared<EntryBatch>(std::move(records));
    QTimer::singleShot(endpoint.refillDelayMs, QCoreApplication::instance(),
                       [putAll, pending]() mutable { putAll(*pending); });
}

void examine(const Endpoint& endpoint, const QUrl& url, Reply reply) {
    const QString where = QStringLiteral(" (") + shownUrl(url) + QLatin1Char(')');
    if (reply.status != 0 && reply.status != 200) {
        const DecodedText text = decodeBody(reply.body, charsetOf(reply.contentType));
        if (!text.error.isEmpty()) {
            reportError(text.error + where);
            return;
        }
        printLine(QStringLiteral("Request failed with: ") + QString::fromUtf8(text.utf8) +
                  QLatin1Char('.'));
        showFailure(QStringLiteral("Failed to get program data"));
        return;
    }
    if (!reply.error.isEmpty() || reply.status != 200) {
        reportError(reply.error.isEmpty() ? QStringLiteral("No answer") + where : reply.error);
        return;
    }
    // The records of "data" are encoded into the batch one by one as the parser completes them,
    // and each is dropped at once: the reply is never held as values, only as its text and as
    // the frames the box will keep. A "data" named twice starts the batch again.
    EntryBatch records;
    const ArrayStream stream{"data", [&records] { records.clear(); },
                             [&records, member = endpoint.keyMember](const Value& item) {
                                 if (auto key = recordKey(item, member)) records.add(*key, item);
                             }};
    ParsedJson json;
    {
        // The body lives on only in `text` (shared when it needed no conversion, freed at once
        // when it did) and goes once it is parsed, before the refill.
        const DecodedText text =
            decodeBody(std::exchange(reply.body, QByteArray()), charsetOf(reply.contentType));
        if (!text.error.isEmpty()) {
            reportError(text.error + where);
            return;
        }
        // Frames take about 1.2 to 1.4 times the JSON text of the same records.
        records.reserve(static_cast<std::size_t>(text.utf8.size()) / 2 * 3);
        json = parseJsonObject(text.utf8, stream);
    }
    if (!json.error.isEmpty()) {
        reportError(json.error + where);
        return;
    }
    const Value* status = json.object.find(endpoint.statusMember);
    if (!status || !status->isText() || status->asText() != endpoint.statusValue) return;

    const Value* data = json.object.find("data");
    if (!data || data->kind() != Kind::List) {
        reportError(QStringLiteral("The member \"data\" is not an array") + where);
        return;
    }
    Box* box = *endpoint.box;
    if (!box) {
        reportError(QStringLiteral("The box is not open"));
        return;
    }
    refill(endpoint, box, std::move(records));
}

}  // namespace

void download(const Endpoint& endpoint, std::function<void()> done) {
    const QUrl url = requestUrl(endpoint);
    get(url, Purpose::Api, [endpoint, url, done = std::move(done)](Reply reply) {
        try {
            examine(endpoint, url, std::move(reply));
        } catch (const std::exception& e) {
            reportError(QString::fromUtf8(e.what()));
        }
        if (done) done();
    });
}

}  // namespace http
