#include "api/api.h"
#include "api/outbox.h"

// Sent at once; kept in the outbox when the server does not answer "success".
void syncAnnounced(const QString& id, bool announced, std::function<void(bool)> done) {
    sendProgramFlag(ProgramFlag::ResultAnnounced, id, announced, std::move(done));
}
