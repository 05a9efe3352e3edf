#pragma once
// What "ADD RESULT" asks and says around an upload, as plain functions of the participation box
// as it is when asked: the question before replacing a recorded result, the question before
// giving a rank another participant of the program already holds, and the failure line of an
// upload that was not accepted. The dialog asks the first, then the second, then sends.

#include <boxstore/box.h>

#include <QString>
#include <QStringList>

#include "components/result/participants.h"

struct UploadAnswer;

// "Zainab Abdulla has A+, no rank. Replace with A, 1?" when `stored` (the participation as the
// box holds it now) records a result (resultText is not empty) and `grade` and `rank` (stored
// values) differ from it; empty when there is nothing to replace: no result yet, or the same one
// sent again.
QString replaceQuestion(const ParticipantEntry& stored, const QString& grade, const QString& rank);

// The labels of the participants of program `programId`, other than participation `exceptId`,
// whose rank is `rank`, in box order; none for a rank that records nothing ("0", empty).
QStringList rankHolders(const QString& programId, const QString& rank, const QString& exceptId,
                        const boxstore::Box& programList, const boxstore::Box& students);

// "Rank 1 is already Renée Çelik's. Give it to Zoë Çelik as well?"; several holders are joined
// as "A's and B's" or "A's, B's and C's", and past four as "A's, B's, C's and 2 others'". Empty
// when `holders` is empty.
QString rankQuestion(const QString& rank, const QStringList& holders, const QString& name);

// "Another desk changed Zainab Abdulla's result to A+, 3 (this desk showed A+, no rank). Replace
// it with B, no rank?" when `server` (the participation as a fresh download left it) holds
// another result than `shown` (what the desk showed when the participant was picked) and than
// the one about to be sent (`grade`, `rank`); empty otherwise.
QString anotherDeskQuestion(const ParticipantEntry& server, const ParticipantEntry& shown,
                            const QString& grade, const QString& rank);

// What the settling download found for an upload of `grade` and `rank` for `name` whose answer
// did not come: "The server has stored A, 1 for Zainab Abdulla" when `server` holds it (or the
// server's answer `accepted` it after all), else "The server has not stored it: Add Result sends
// it again".
QString settledText(const QString& name, const ParticipantEntry* server, const QString& grade,
                    const QString& rank, bool accepted = false);
bool holdsResult(const ParticipantEntry& server, const QString& grade, const QString& rank);

// The failure line for an upload of `name`'s result that was not accepted. When the request may
// have reached the server without an answer coming back, the office cannot know whether the
// result is stored there and is sent to Sync Participation; otherwise the line says why the
// server refused it and that nothing was stored.
QString uploadFailureText(const QString& name, const UploadAnswer& answer);
