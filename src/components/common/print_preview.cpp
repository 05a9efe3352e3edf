// The two print preview dialogs: which document each shows, and opening them over the screen.

#include "components/common/print_preview.h"

#include "components/common/navigation.h"
#include "models/db.h"

namespace {

// The builder a kind chooses: "result" the result document of the subject's program id, any
// other kind the participant list of the subject's program (read from the program box when the
// subject is an id: the builder then fails like any builder missing its record).
StagedBuilder programDocument(const QString& kind, const PrintPreview::Subject& subject) {
    const auto* program = std::get_if<ProgramObj>(&subject);
    const QString id = program ? program->id : std::get<QString>(subject);
    if (kind == QLatin1String("result"))
        return [id](const PageFormat& format) { return prepareResultPrint(format, id); };
    if (program)
        return [program = *program](const PageFormat& format) {
            return prepareParticipantPrint(format, program);
        };
    return [id](const PageFormat& format) -> DocumentWriter {
        const auto found =
            DB::program ? readRecord<ProgramObj>(*DB::program, id.toStdString()) : std::nullopt;
        if (!found) {
            return [id] {
                return Document{{}, QStringLiteral("Program %1 is not in the program box").arg(id)};
            };
        }
        return prepareParticipantPrint(format, *found);
    };
}

}  // namespace

// The subject is copied, not moved, into the other constructor: arguments have no fixed order, and
// a move could empty it before programDocument() reads it.
PrintPreview::PrintPreview(const QString& kind, Subject subject, QWidget* parent)
    : PrintPreview(kind, subject, programDocument(kind, subject), parent) {}

TeamPrintPreview::TeamPrintPreview(const QString& sectionFilter,
                                   std::shared_ptr<const Standings> standings, QWidget* parent)
    : TeamPrintPreview(sectionFilter, standings,
                       StagedBuilder([standings, sectionFilter](const PageFormat& format) {
                           return prepareTeamScorePrint(
                               format, standings ? *standings : Standings{}, sectionFilter);
                       }),
                       parent) {}

DialogOverlay* showPrintPreview(const QString& kind, const QString& programId) {
    return showInDialog(new PrintPreview(kind, programId));
}

DialogOverlay* showPrintPreview(const QString& kind, const ProgramObj& program) {
    return showInDialog(new PrintPreview(kind, program));
}

DialogOverlay* showTeamsPrintPreview(const QString& sectionFilter,
                                     std::shared_ptr<const Standings> standings) {
    return showInDialog(new TeamPrintPreview(sectionFilter, std::move(standings)));
}

PrintPreview::PrintPreview(const QString& kind, Subject subject, DocumentSource source,
                           QWidget* parent)
    : DocumentPreview(std::move(source), parent), kind_(kind), subject_(std::move(subject)) {
    setObjectName(QStringLiteral("printPreview"));
}

TeamPrintPreview::TeamPrintPreview(const QString& sectionFilter,
                                   std::shared_ptr<const Standings> standings,
                                   DocumentSource source, QWidget* parent)
    : DocumentPreview(std::move(source), parent),
      sectionFilter_(sectionFilter),
      standings_(std::move(standings)) {
    setObjectName(QStringLiteral("teamPrintPreview"));
}
