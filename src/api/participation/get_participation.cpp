#include "api/api.h"
#include "api/download_status.h"
#include "http/download.h"
#include "models/db.h"

// The participation endpoint is called without the API key, and its refill follows the reply at
// once, in the same event-loop turn. DownloadStatus counts the downloads under way, so that the
// button and the periodic refresh never start one while another runs.
void getParticipation(std::function<void()> done) {
    static const http::Endpoint endpoint{"participation/get.php",
                                         false,
                                         "status",
                                         "available",
                                         "id",
                                         &DB::programList,
                                         "programListBox",
                                         0,
                                         FestData::Participations,
                                         RecordKind::Participation};
    DownloadStatus::instance().noteParticipationStarted();
    http::download(endpoint, [done = std::move(done)] {
        DownloadStatus::instance().noteParticipationFinished();
        if (done) done();
    });
}
