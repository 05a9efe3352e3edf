#pragma once
// The preview panel every printed document is shown in: its pages, the zoom bar and the actions.
// The panel is in document_preview.cpp (building and showing the document), its pages on screen
// in preview_pages.cpp (zoom, drawing on a worker, the page in view) and the way to paper and
// file in preview_printing.cpp (print dialog, printer, CUPS, Save as PDF).

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "functions/print/documents.h"

class Notice;
class QPrinter;
class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
namespace print {
class CupsSubmission;
class PageRenderer;
struct PrintOutcome;
}  // namespace print

// Builds a document for one page format, width and height already exchanged for landscape, at
// once on the calling thread (tests, the certificates, a builder that reads nothing).
using DocumentBuilder = std::function<Document(const PageFormat&)>;
// Builds a document in two steps (functions/print/documents.h): what it reads from the boxes on
// the user-interface thread, then its layout and writing on a worker, so that no text however
// long stops the window.
using StagedBuilder = std::function<DocumentWriter(const PageFormat&)>;

// What a preview builds its document with: either kind of builder above, told apart by what it
// returns, so that each preview takes one argument for both.
class DocumentSource {
public:
    template <class Builder>
    requires std::is_invocable_v<Builder&, const PageFormat&> DocumentSource(
        Builder builder) {  // NOLINT(google-explicit-constructor): either builder
        if constexpr (std::is_same_v<std::invoke_result_t<Builder&, const PageFormat&>, Document>)
            plain_ = DocumentBuilder(std::move(builder));
        else
            staged_ = StagedBuilder(std::move(builder));
    }

    // A plain builder is called whole on the calling thread.
    bool isStaged() const { return !plain_; }
    // The builder as a staged one (a plain builder does everything in its first step); empty
    // when the builder given was.
    StagedBuilder staged() &&;

private:
    DocumentBuilder plain_;
    StagedBuilder staged_;
};

// A page drawn by the preview's worker: which drawing it belongs to, which page, its pixels.
struct RenderedPage {
    int generation = 0;
    int index = 0;
    QImage image;
};

// The preview both dialogs show, at least as wide as 0.3 times the window (following its resizes)
// and as its bars need, and as tall as the window less room for a message bar under it. It opens
// with the page as wide as the panel may grow (the window's width less its margin), but no larger
// than the page's real size, so that a small window opens on a readable page rather than a
// thumbnail. Under the pages, in this order: "Print…" (disabled, saying why, when the computer has
// no printer), "Save as PDF…", the page format ("A4", "Letter"), the landscape toggle and "Close".
// It starts on A4 portrait and builds the document again on every change; a builder's failure text,
// or "Unable to display the document" when the pages cannot be drawn, shows in place of the pages.
// What the document says of itself (Document::notice: no point table, no result yet) shows above
// the pages as an alert.
//
// Building: a staged builder reads on this thread and lays out on a worker; meanwhile
// "Preparing the document…" shows in place of the pages and Print and Save wait. A build that a
// newer one (another format) has overtaken is dropped. A plain builder is called at once.
//
// Zoom: the zoom bar above the actions holds "Page N of M" (the page in view), zoom out, the zoom
// level, zoom in, "Fit width" (the page as wide as the panel can grow: the window's width less
// its margin) and "Whole page" (the whole page within the panel's height). Ctrl + wheel and
// Ctrl + plus/minus zoom too. The panel grows with the page, up to the window's width less the
// margin; wider pages scroll sideways. Page up/down and the arrow keys scroll the pages.
//
// Pages are drawn for the zoom in use, at the screen's pixel density, so text stays sharp at
// every level. The drawing runs on a worker thread of the global thread pool, through a page
// renderer of its own over the document's bytes, and each page is handed back to this widget's
// thread as it is done; until then the page shows its previous drawing stretched to the new size.
// A drawing that a newer zoom or document has overtaken is dropped.
//
// The page format drop-down has its label, "Page format", in sight before it.
//
// Print opens the platform's print dialog on the preview's paper and orientation (for a CUPS
// queue too, whose own default paper Qt's dialog would show) and prints what it ends on; a
// document with a notice that asks first (Document::askBeforePrinting) is asked about once per
// preview. Save as PDF proposes the document's own name in the user's Documents folder.
//
// Object names: "previewPrint", "previewSave", "previewFormatLabel", "previewFormat",
// "previewLandscape", "previewClose", "previewNotice", "previewPageNumber", "previewZoomOut",
// "previewZoomLevel", "previewZoomIn", "previewFitWidth", "previewWholePage", "previewPages" (the
// scroll area holding one "previewPage" label per page) and "previewMessage".
class DocumentPreview : public QWidget {
    Q_OBJECT
public:
    explicit DocumentPreview(DocumentSource source, QWidget* parent = nullptr);
    ~DocumentPreview() override;

    // The format the document is built for: the chosen one, exchanged for landscape.
    PageFormat pageFormat() const;
    // Pages shown, 0 when a message shows in their place.
    int pageCount() const;
    // The text shown in place of the pages; empty while pages show.
    QString message() const;
    // The notice above the pages; empty when none shows.
    QString notice() const;
    // True while a document is being built on the worker.
    bool building() const { return building_; }
    // Logical pixels per point of the pages shown.
    double zoom() const { return scale_; }
    // The page in view (from 1; the last whose top has reached the first third of the view), 0
    // while no pages show. The zoom bar reads "Page N of M".
    int pageInView() const;
    // True while pages are being drawn for the current zoom.
    bool rendering() const { return pendingPages_ > 0; }

    // The print action is enabled when the platform knows at least one printer.
    static bool canPrint();
    // Why Print is disabled on a computer without a printer.
    static QString noPrinterText();

    // Readies a printer for the document on show: the job named for it ("Result – Elocution
    // English (Minor)"), the page size and orientation chosen here, no margins of its own (the
    // documents keep theirs).
    void preparePrinter(QPrinter& printer) const;
    // Hands the document on show, the very PDF the preview draws, to the printer as vector
    // drawing, and says "Sent to PRINTER: N pages" in a bar that stays 8 s; a red bar says why it
    // could not be printed, and false then. When the printer's page is another paper or
    // orientation (chosen in the print dialog), the builder lays the document out again for it
    // and that PDF goes out instead, the preview staying as it is; a document that keeps its own
    // format keeps it, and the printer is set back to it. A CUPS queue gets the PDF through lp,
    // with the paper it was laid out for as its media, in the background: true once lp is on its
    // way, the bar (and printed()) when lp has ended, the window working meanwhile; while a job
    // is being handed over, the Print action is off and printTo() sends nothing (false).
    bool printTo(QPrinter& printer);
    // True while a job is being handed to CUPS.
    bool handingOver() const;
    // Writes the document on show (or the paper builder's) to `path`; a bar names the file and
    // offers "Open folder" for 8 s, a red bar says why it could not be written. False then.
    bool saveTo(const QString& path);
    // The file Save as PDF proposes: the document's name made safe for a file name, ".pdf", in
    // the user's Documents folder, or the home folder where there is none ("Result – Kolkali #17
    // (Sub Junior).pdf").
    QString proposedFile() const;

    // For a document that brings its own page format (certificates): the page format selector
    // and the landscape toggle are hidden, and `format` is the format from then on (the printer
    // is readied for it).
    void keepDocumentsFormat(const PageFormat& format);
    // Print and save hand over this builder's document instead of the one on show, for a
    // preview that shows guides the paper must not carry.
    void setPaperBuilder(DocumentBuilder builder);
    // Runs once for every print job handed over, before printed(), even when the preview has
    // closed by then (a CUPS job may end after its dialog is gone): for what must be kept of a
    // printing whatever the window does. The action the job was started with is the one run.
    void setPrintedAction(std::function<void()> action);

    QSize sizeHint() const override;
    // Its height is the dialog's, not what its wrapped notice would ask for its width.
    bool hasHeightForWidth() const override { return false; }

public slots:
    // Builds the document again and shows it (for a builder whose document changed).
    void rebuild();
    // What Print does: asks first about a document that says so (once per preview), then opens
    // the print dialog and prints what it ends on. Nothing while a document is being built or a
    // job handed over.
    void print();
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void wholePage();

signals:
    // After every build, with its outcome on show.
    void rebuilt();
    // Every page has been drawn for the current zoom.
    void pagesRendered();
    // The document was handed to the printer.
    void printed();
    // The document was written to a file.
    void saved(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class ZoomMode { Opening, FitWidth, WholePage, Free };

    // The parts of the panel, top to bottom.
    QWidget* makePages();
    QWidget* makeZoomBar();
    QWidget* makeActions();
    void addShortcuts();

    void showDocument(const Document& document);
    void showText(const QString& text);
    void showNotice(const QString& text);
    void setBuilding(bool building);
    void closeDialog();
    void followWindow();

    // preview_pages.cpp
    void setZoom(ZoomMode mode, double scale = 0);
    void applyZoom();
    double scaleFor(ZoomMode mode) const;
    int chromeWidth() const;
    int widestPanel() const;
    int startingPanel() const;
    void renderPages();
    void takeRendered(int index);
    void showPageNumber();

    // preview_printing.cpp
    void printAsked();
    bool reportPrinted(const QString& destination, const print::PrintOutcome& outcome);
    void save();
    // The document printing and saving hand over for `format`.
    Document paperFor(const PageFormat& format) const;

    bool staged_;  // the second step runs on a worker (else the whole build here, at once)
    StagedBuilder builder_;
    DocumentBuilder paperBuilder_;  // empty: builder_
    std::function<void()> printedAction_;
    Document shown_;  // the last document built, printed as it is shown
    std::optional<PageFormat> fixedFormat_;
    bool printingAsked_ = false;  // the notice's question was answered yes
    bool building_ = false;
    QComboBox* format_;
    QLabel* formatLabel_;  // "Page format", in sight before the drop-down
    QToolButton* landscape_;
    QLabel* zoomLevel_;
    QLabel* pageNumber_;
    QScrollArea* scroll_;
    QVBoxLayout* pagesLayout_;
    QLabel* message_;
    Notice* notice_;
    QList<QLabel*> pages_;
    std::unique_ptr<print::PageRenderer> renderer_;  // the pages of shown_, while they show
    QPointer<QWidget> window_;
    ZoomMode mode_ = ZoomMode::Opening;
    double scale_ = 0;        // logical pixels per point in use
    double chosenScale_ = 0;  // the scale of ZoomMode::Free
    QSize renderedSize_;      // device pixels of the first page as last asked to be drawn
    int generation_ = 0;      // counts drawings asked for; older results are dropped
    int pendingPages_ = 0;
    QFutureWatcher<RenderedPage>* renderWatcher_;
    QFutureWatcher<Document>* buildWatcher_;
    QToolButton* printButton_ = nullptr;
    QToolButton* saveButton_ = nullptr;
    QPointer<print::CupsSubmission> submission_;  // the job being handed to CUPS
};
