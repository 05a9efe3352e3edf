/*
 * Downloads the student records for the box behind DB::students, through the same http::download
 * call as getPrograms and also with the API key.
 */
#include "api/api.h"
#include "api/download_status.h"
#include "http/download.h"
#include "models/db.h"

void getStudents(std::function<void()> done) {
    static const http::Endpoint endpoint{"oldApi/api/getStudentsData.php",
                                         true,
                                         "statusMsg",
                                         "AVAILABLE",
                                         "id",
                                         &DB::students,
                                         "studentsBox",
                                         500,
                                         FestData::Students,
                                         RecordKind::Student};
    // `done` is handed on unwrapped and untested, so whether it may be empty depends on
    // http::download; getParticipation tests its own.
    http::download(endpoint, std::move(done));
}
