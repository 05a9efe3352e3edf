#include "api/api.h"
#include "functions/settings.h"
#include "http/upload.h"

void syncAnnounced(const QString& id, bool announced, std::function<void(bool)> done) {
    http::upload("syncAnnounced", "programs/syncAnnounced.php",
                 {{QStringLiteral("api"), appSettings().apiKey},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("sync"), announced ? QStringLiteral("1") : QStringLiteral("0")}},
                 std::move(done));
}
