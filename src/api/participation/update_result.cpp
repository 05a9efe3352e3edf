/*
 * Uploads a grade and rank for one id; both overloads send the same form to the same path and
 * differ only in what done receives.
 */
#include "api/api.h"
#include "functions/settings.h"
#include "http/upload.h"

namespace {

// All three parameters are QString, so swapping grade and id still compiles; the API key is read
// from the settings on each call.
http::FormFields resultForm(const QString& grade, const QString& id, const QString& rank) {
    return {{QStringLiteral("api"), appSettings().apiKey},
            {QStringLiteral("id"), id},
            {QStringLiteral("grade"), grade},
            {QStringLiteral("rank"), rank}};
}

}  // namespace

void updateResult(const QString& grade, const QString& id, const QString& rank,
                  std::function<void(bool)> done) {
    http::upload("updateResult", "participation/update.php", resultForm(grade, id, rank),
                 std::move(done));
}

void updateResult(const QString& grade, const QString& id, const QString& rank,
                  std::function<void(const UploadAnswer&)> done) {
    http::upload("updateResult", "participation/update.php", resultForm(grade, id, rank),
                 std::move(done));
}
