#include "api/api.h"
#include "api/download_status.h"
#include "http/download.h"
#include "models/db.h"

// Teams are keyed by "campusId", the identifier students and participations use; the server's
// row "id" is stored with the record but keys nothing.
void getCampuses(std::function<void()> done) {
    static const http::Endpoint endpoint{"oldApi/api/getCampusData.php",
                                         true,
                                         "statusMsg",
                                         "AVAILABLE",
                                         "campusId",
                                         &DB::campus,
                                         "campusBox",
                                         500,
                                         FestData::Teams,
                                         RecordKind::Team};
    http::download(endpoint, std::move(done));
}
