#include "api/api.h"
#include "api/http/download.h"
#include "models/db.h"

void getStudents(std::function<void()> done) {
    static const http::DownloadSpec spec{
        "oldApi/api/getStudentsData.php", true, "statusMsg", "AVAILABLE", "id", &DB::students, 500};
    http::download(spec, std::move(done));
}
