#pragma once
// The layout every printed document shares: the header block (gap, header image across the
// content width, title, optional section line) above one ruled table, page after page, drawn on
// a PdfCanvas. The three builders only gather their rows and say how the rows are split among
// pages; this file decides what fits and draws.
//
// Geometry is in PDF points: 20 pt page margins, the table set in by a further 20 pt on each
// side, 8 pt cell insets, 0.5 pt black rules drawn over the cell boundaries (they take no room),
// a #EEEEEE header row and column widths in proportion to the widest content of each column. A
// single-line row is one line of the body face (Helvetica's line, 11.1 pt) plus its insets high
// in every script.

#include <boxstore/key.h>

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "functions/print/documents.h"

namespace print {

// The header image, decoded once per process; nothing when the asset cannot be loaded. Drawing
// the same QImage on every page stores it once per document.
const QImage* headerImage();

// The text of a builder failure naming the header image.
QString headerImageError();

// Why documents cannot be built right now (no QGuiApplication, boxes not open); empty when they
// can.
QString environmentError(bool needsBoxes);

struct TableDocument {
    QString name;     // what the document is called: its file's title and its print job's name
    QString subject;  // the file's subject
    QString title;    // " - Page N" is appended on every page when the pages are numbered
    bool useTeamTitle = false;           // the team points title face instead of Playfair
    std::optional<QString> sectionLine;  // gap 5, the line, gap 20; without it a gap of 20
    // A line above the table on every page, in the body face, centred, with a gap of 10 pt
    // under it ("No results recorded for this program yet").
    std::optional<QString> lead;
    QStringList columns;            // the header row
    std::vector<QStringList> rows;  // body rows, in print order
    // The runs of rows that begin a new page, in order; their sizes add up to rows.size(). A run
    // that does not fit continues on further pages; an empty run still gives a page holding the
    // header row alone.
    std::vector<int> runs;
    // The pages carry " - Page N" when the document has more pages than this.
    int unnumberedPages = 1;
    // A line under the table on the last page (gap of 10 pt, the body face, as wide as the
    // table); the last page keeps room for it.
    std::optional<QString> footnote;
};

// Lays out and writes the document for the page format (its width and height; the 20 pt margins
// replace the format's own). Reads no box: any thread.
Document writeTableDocument(const PageFormat& format, const TableDocument& document);
// writeTableDocument as a document's second step, owning the document.
DocumentWriter tableWriter(const PageFormat& format, TableDocument document);
// A second step that only reports why the first could not read what the document needs.
DocumentWriter failedWriter(const QString& error);

// A text with its first letter in capitals ("minor" is "Minor").
QString capitalised(const QString& text);
// A program as document names call it: "Elocution English (Minor)", with its id when another
// program has the same name ("Kolkali #17 (Sub Junior)"), as its title says.
QString programLabel(const ProgramObj& program, bool shared = false);

// The record key as the failure texts name it.
QString keyText(const boxstore::Key& key);

}  // namespace print
