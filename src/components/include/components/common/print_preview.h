#pragma once
// The two print preview dialogs: a program's result document or participant list, and the team
// points document. Each shows every page of the document, rebuilt on every change of the page
// format ("A4", "Letter") or orientation, with print and share ("document.pdf") actions.

#include <QString>
#include <memory>

#include "functions/scoring/standings.h"
#include "models/records.h"

class DialogOverlay;

// kind "result": the result document of the program `programId`.
DialogOverlay* showPrintPreview(const QString& kind, const QString& programId);
// Any other kind ("participant"): the participant list of `program`.
DialogOverlay* showPrintPreview(const QString& kind, const ProgramObj& program);
// The team points document of `standings` (kept, not copied or recomputed) for `sectionFilter`.
DialogOverlay* showTeamsPrintPreview(const QString& sectionFilter,
                                     std::shared_ptr<const Standings> standings);
