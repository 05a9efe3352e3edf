#include "api/api.h"
#include "http/download.h"
#include "models/db.h"

// The participation endpoint is called without the API key, and its refill follows the clear at
// once, in the same event-loop turn.
void getParticipation(std::function<void()> done) {
    static const http::Endpoint endpoint{
        "participation/get.php", false, "status", "available", "id", &DB::programList,
        "programListBox",        0};
    http::download(endpoint, std::move(done));
}
