#include "api/api.h"
#include "functions/settings.h"
#include "http/upload.h"

void updateResult(const QString& grade, const QString& id, const QString& rank,
                  std::function<void(bool)> done) {
    http::upload("updateResult", "participation/update.php",
                 {{QStringLiteral("api"), appSettings().apiKey},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("grade"), grade},
                  {QStringLiteral("rank"), rank}},
                 std::move(done));
}
