#include "api/api.h"
#include "functions/settings.h"
#include "http/upload.h"

void enableOrDisableResultSync(const QString& id, bool sync, std::function<void(bool)> done) {
    http::upload("enableOrDisableResultSync", "programs/syncResult.php",
                 {{QStringLiteral("api"), appSettings().apiKey},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("sync"), sync ? QStringLiteral("1") : QStringLiteral("0")}},
                 std::move(done));
}
