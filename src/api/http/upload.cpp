/*
 * Posts a form and reduces the reply to one UploadAnswer for the caller's callback. The reply
 * passes through examine, which checks status, transport error, character set, JSON and the
 * success word in that order and stops at the first failure. Each failure prints a console line,
 * and its reason is redacted before it reaches the caller.
 */
#include "http/upload.h"

#include <QUrl>
#include <exception>

#include "api/api.h"
#include "functions/settings.h"
#include "http/client.h"
#include "http/json_values.h"
#include "http/report.h"
#include "http/text_decoding.h"

namespace http {

namespace {

// One line: the error and the operation it happened in.
void reportError(const char* operation, const QString& text) {
    printLine(QStringLiteral("Err: ") + text + QStringLiteral(", Stack: ") +
              QLatin1String(operation));
}

// Examines the reply, writes the console line of a failure and answers with its reason.
UploadAnswer examine(const char* operation, const QUrl& url, const Reply& reply) {
    const QString where = QStringLiteral(" (") + shownUrl(url) + QLatin1Char(')');
    const auto refused = [](const QString& reason) { return UploadAnswer{false, redact(reason)}; };
    // Status 0 stands for no HTTP status, so it is left to the next check; any other status but
    // 200 is refused here, even if an error text is set too.
    if (reply.status != 0 && reply.status != 200) {
        printLine(QStringLiteral("Request failed with status: ") + QString::number(reply.status) +
                  QLatin1Char('.'));
        return refused(QStringLiteral("the server answered with status %1").arg(reply.status));
    }
    if (!reply.error.isEmpty() || reply.status != 200) {
        const QString error =
            reply.error.isEmpty() ? QStringLiteral("No answer") + where : reply.error;
        reportError(operation, error);
        UploadAnswer answer = refused(error);
        // The upload may have taken effect although no usable answer came back, so the caller is
        // told that the outcome is open.
        answer.uncertain = reply.error.isEmpty() || reply.maybeDelivered;
        return answer;
    }
    const DecodedText text = decodeBody(reply.body, charsetOf(reply.contentType));
    if (!text.error.isEmpty()) {
        reportError(operation, text.error + where);
        return refused(text.error);
    }
    const ParsedJson json = parseJsonObject(text.utf8);
    if (!json.error.isEmpty()) {
        reportError(operation, json.error + where);
        return refused(json.error);
    }
    const boxstore::Value* status = json.object.find("status");
    if (status && status->isText() && status->asText() == "success") return {true, {}};
    printLine(QStringLiteral("Failed to Update data"));
    return refused(QStringLiteral("the server did not report success"));
}

}  // namespace

// The operation pointer is kept, not its text, until the reply arrives, so it must outlive the
// request; a string literal does. The path is appended to the base URL as it is, with no slash
// added.
void upload(const char* operation, const char* path, const FormFields& fields,
            std::function<void(const UploadAnswer&)> done) {
    const QUrl url(appSettings().baseUrl.toString(QUrl::FullyEncoded) + QLatin1String(path));
    postForm(url, encodeForm(fields), [operation, url, done = std::move(done)](const Reply& reply) {
        UploadAnswer answer;
        // An exception during the examination becomes a refusal, so that the callback still runs.
        // The callback itself is called outside the try.
        try {
            answer = examine(operation, url, reply);
        } catch (const std::exception& e) {
            reportError(operation, QString::fromUtf8(e.what()));
            answer = {false, redact(QString::fromUtf8(e.what()))};
        }
        if (done) done(answer);
    });
}

// Passes on only the accepted flag, so a refusal and an uncertain outcome both arrive as false.
// Spelling out the std::function type selects the overload above.
void upload(const char* operation, const char* path, const FormFields& fields,
            std::function<void(bool)> done) {
    upload(operation, path, fields,
           std::function<void(const UploadAnswer&)>(
               [done = std::move(done)](const UploadAnswer& answer) {
                   if (done) done(answer.accepted);
               }));
}

}  // namespace http
