#pragma once
// The server exchange, as the screens call it. Every operation is asynchronous on the event loop
// and never throws: failures are reported by the operation itself (a line on standard output and,
// for downloads, a red message bar) and the operation completes normally.

#include <QString>
#include <functional>

// Downloads. `done` runs once the response has been examined and, on success, the refill of the
// box has been scheduled; the box is cleared and refilled afterwards.
void getPrograms(std::function<void()> done = {});
void getStudents(std::function<void()> done = {});
void getCampuses(std::function<void()> done = {});
void getParticipation(std::function<void()> done = {});

// Connectivity probe: true only for status 200 from the probe URL. Never reports anything.
void isConnected(std::function<void(bool)> done);

// Uploads: `done` receives true only when the server answered status 200 with "status" equal to
// "success". They change no box and show nothing; failures are console lines.
void updateResult(const QString& grade, const QString& id, const QString& rank,
                  std::function<void(bool)> done = {});
// The answer of an upload with, for a refusal, why: the text of its console line without the
// stack trace, with the API key redacted ("the server answered with status 500").
struct UploadAnswer {
    bool accepted = false;
    QString reason;
    // True when the request may have reached the server though no answer came back (no answer
    // in time, the connection lost after sending): the result may or may not be stored there.
    bool uncertain = false;
};
// updateResult for a caller that shows why a result was refused.
void updateResult(const QString& grade, const QString& id, const QString& rank,
                  std::function<void(const UploadAnswer&)> done);
void enableOrDisableResultSync(const QString& id, bool sync, std::function<void(bool)> done = {});
void syncAnnounced(const QString& id, bool announced, std::function<void(bool)> done = {});
