/*
 * Downloads the program records for the box behind DB::program, with the API key that
 * getParticipation leaves out.
 */
#include "api/api.h"
#include "api/download_status.h"
#include "http/download.h"
#include "models/db.h"

void getPrograms(std::function<void()> done) {
    // Built once, on the first call, and shared by later ones; it holds the address of the
    // DB::program pointer, not of the box it points to at that moment.
    static const http::Endpoint endpoint{"oldApi/api/getProgramData.php",
                                         true,
                                         "statusMsg",
                                         "AVAILABLE",
                                         "id",
                                         &DB::program,
                                         "programBox",
                                         500,
                                         FestData::Programs,
                                         RecordKind::Program};
    http::download(endpoint, std::move(done));
}
