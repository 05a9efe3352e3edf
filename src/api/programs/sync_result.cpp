#include "api/api.h"
#include "api/outbox.h"

// Sent at once; kept in the outbox when the server does not answer "success".
void enableOrDisableResultSync(const QString& id, bool sync, std::function<void(bool)> done) {
    sendProgramFlag(ProgramFlag::ResultDeclared, id, sync, std::move(done));
}
