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

// The failure line for an upload of `name`'s result that was not accepted. When the request may
// have reached the server without an answer coming back, the office cannot know whether the
// result is stored there and is sent to Sync Participation; otherwise the line says why the
// server refused it and that nothing was stored.
QString uploadFailureText(const QString& name, const UploadAnswer& answer);
