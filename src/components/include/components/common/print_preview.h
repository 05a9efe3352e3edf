#pragma once
// The two print preview dialogs: a program's result document or participant list, and the team
// points document, each in a DocumentPreview (document_preview.h) over its staged builder.

#include <QString>
#include <memory>
#include <variant>

#include "components/common/document_preview.h"
#include "functions/print/documents.h"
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

// The preview of one program's document: the result of the program whose id is the subject when
// the kind is "result", else the participant list of the subject's program.
class PrintPreview : public DocumentPreview {
    Q_OBJECT
public:
    using Subject = std::variant<QString, ProgramObj>;

    // The document the kind chooses, built by the builders of the printed documents.
    PrintPreview(const QString& kind, Subject subject, QWidget* parent = nullptr);
    // The same dialog over another builder (tests, tools).
    PrintPreview(const QString& kind, Subject subject, DocumentSource source,
                 QWidget* parent = nullptr);

    const QString& kind() const { return kind_; }
    const Subject& subject() const { return subject_; }

private:
    QString kind_;
    Subject subject_;
};

// The preview of the team points document of a standings list for a section filter.
class TeamPrintPreview : public DocumentPreview {
    Q_OBJECT
public:
    TeamPrintPreview(const QString& sectionFilter, std::shared_ptr<const Standings> standings,
                     QWidget* parent = nullptr);
    TeamPrintPreview(const QString& sectionFilter, std::shared_ptr<const Standings> standings,
                     DocumentSource source, QWidget* parent = nullptr);

    const QString& sectionFilter() const { return sectionFilter_; }
    const std::shared_ptr<const Standings>& standings() const { return standings_; }

private:
    QString sectionFilter_;
    std::shared_ptr<const Standings> standings_;
};
