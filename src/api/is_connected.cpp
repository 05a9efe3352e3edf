#include "api/api.h"
#include "api/outbox.h"
#include "functions/settings.h"
#include "http/client.h"

// Any answer with status 200 means connected, whatever its body; every other status and every
// failure (no network, unknown host, refused, no answer within 10 s) means not connected. A
// successful probe also lets the outbox send its pending changes again.
void isConnected(std::function<void(bool)> done) {
    http::get(appSettings().probeUrl, http::Purpose::Probe,
              [done = std::move(done)](const http::Reply& reply) {
                  const bool connected = reply.status == 200;
                  if (Outbox* outbox = Outbox::current()) outbox->noteProbe(connected);
                  if (done) done(connected);
              });
}
