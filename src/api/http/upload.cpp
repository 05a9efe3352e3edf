#include "http/upload.h"

#include <QUrl>
#include <exception>

#include "functions/settings.h"
#include "http/client.h"
#include "http/json_values.h"
#include "http/report.h"
#include "http/text_decoding.h"

namespace http {

namespace {

void reportError(const char* operation, const QString& text) {
    printLine(QStringLiteral("Err: ") + text + QStringLiteral(", Stack:\n ") +
              stackTrace(operation));
}

bool examine(const char* operation, const QUrl& url, const Reply& reply) {
    const QString where = QStringLiteral(" (") + shownUrl(url) + QLatin1Char(')');
    if (reply.status != 0 && reply.status != 200) {
        printLine(QStringLiteral("Request failed with status: ") + QString::number(reply.status) +
                  QLatin1Char('.'));
        return false;
    }
    if (!reply.error.isEmpty() || reply.status != 200) {
        reportError(operation,
                    reply.error.isEmpty() ? QStringLiteral("No answer") + where : reply.error);
        return false;
    }
    const DecodedText text = decodeBody(reply.body, charsetOf(reply.contentType));
    if (!text.error.isEmpty()) {
        reportError(operation, text.error + where);
        return false;
    }
    const ParsedJson json = parseJsonObject(text.utf8);
    if (!json.error.isEmpty()) {
        reportError(operation, json.error + where);
        return false;
    }
    const boxstore::Value* status = json.object.find("status");
    if (status && status->isText() && status->asText() == "success") return true;
    printLine(QStringLiteral("Failed to Update data"));
    return false;
}

}  // namespace

void upload(const char* operation, const char* path, const FormFields& fields,
            std::function<void(bool)> done) {
    const QUrl url(appSettings().baseUrl.toString(QUrl::FullyEncoded) + QLatin1String(path));
    postForm(url, encodeForm(fields), [operation, url, done = std::move(done)](const Reply& reply) {
        bool ok = false;
        try {
            ok = examine(operation, url, reply);
        } catch (const std::exception& e) {
            reportError(operation, QString::fromUtf8(e.what()));
        }
        if (done) done(ok);
    });
}

}  // namespace http
