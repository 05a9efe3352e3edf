#include "api/api.h"
#include "api/http/download.h"
#include "models/db.h"

void getPrograms(std::function<void()> done) {
    static const http::DownloadSpec spec{
        "oldApi/api/getProgramData.php", true, "statusMsg", "AVAILABLE", "id", &DB::program, 500};
    http::download(spec, std::move(done));
}
