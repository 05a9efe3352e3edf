#include "api/api.h"
#include "functions/settings.h"
#include "http/client.h"

// Any answer with status 200 means connected, whatever its body; every other status and every
// failure (no network, unknown host, refused, no answer within 10 s) means not connected.
void isConnected(std::function<void(bool)> done) {
    http::get(appSettings().probeUrl, http::Purpose::Probe,
              [done = std::move(done)](const http::Reply& reply) {
                  if (done) done(reply.status == 200);
              });
}
