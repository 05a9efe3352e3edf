#pragma once
// The two print preview dialogs: a program's result document or participant list, and the team
// points document. Each shows every page of the document, rebuilt on every change of the page
// format ("A4", "Letter") or orientation, with print and share ("document.pdf") actions.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <variant>

#include "functions/print/documents.h"
#include "functions/scoring/standings.h"
#include "models/records.h"

class DialogOverlay;
class QBuffer;
class QComboBox;
class QLabel;
class QPdfDocument;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// kind "result": the result document of the program `programId`.
DialogOverlay* showPrintPreview(const QString& kind, const QString& programId);
// Any other kind ("participant"): the participant list of `program`.
DialogOverlay* showPrintPreview(const QString& kind, const ProgramObj& program);
// The team points document of `standings` (kept, not copied or recomputed) for `sectionFilter`.
DialogOverlay* showTeamsPrintPreview(const QString& sectionFilter,
                                     std::shared_ptr<const Standings> standings);

// Builds a document for one page format, width and height already exchanged for landscape.
using DocumentBuilder = std::function<Document(const PageFormat&)>;

// The preview both dialogs show, as wide as 0.3 times the window (following its resizes) and as
// tall as the dialog allows. Under the pages, in this order: print (only when the platform has a
// printer), share, the page format ("A4", "Letter") and the landscape toggle. It starts on A4
// portrait and calls the builder again on every change; a builder's failure text, or "Unable to
// display the document" when the pages cannot be drawn, shows in place of the pages.
//
// Object names: "previewPrint", "previewShare", "previewFormat", "previewLandscape",
// "previewPages" (the scroll area holding one "previewPage" label per page) and
// "previewMessage".
class DocumentPreview : public QWidget {
    Q_OBJECT
public:
    explicit DocumentPreview(DocumentBuilder builder, QWidget* parent = nullptr);
    ~DocumentPreview() override;

    // The format the document is built for: the chosen one, exchanged for landscape.
    PageFormat pageFormat() const;
    // Pages shown, 0 when a message shows in their place.
    int pageCount() const;
    // The text shown in place of the pages; empty while pages show.
    QString message() const;

    // The print action is offered when the platform knows at least one printer.
    static bool canPrint();

    QSize sizeHint() const override;

signals:
    // After every build, with its outcome on show.
    void rebuilt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void showDocument(const Document& document);
    void showText(const QString& text);
    void renderPages();
    void followWindow();
    void print();
    void share();

    DocumentBuilder builder_;
    QComboBox* format_;
    QToolButton* landscape_;
    QScrollArea* scroll_;
    QVBoxLayout* pagesLayout_;
    QLabel* message_;
    QList<QLabel*> pages_;
    QPdfDocument* pdf_;
    QBuffer* bytes_;
    QPointer<QWidget> window_;
    int renderedWidth_ = 0;
};

// The preview of one program's document: the result of the program whose id is the subject when
// the kind is "result", else the participant list of the subject's program.
class PrintPreview : public DocumentPreview {
    Q_OBJECT
public:
    using Subject = std::variant<QString, ProgramObj>;

    // The document the kind chooses, built by the builders of the printed documents.
    PrintPreview(const QString& kind, Subject subject, QWidget* parent = nullptr);
    // The same dialog over another builder (tests, tools).
    PrintPreview(const QString& kind, Subject subject, DocumentBuilder builder,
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
                     DocumentBuilder builder, QWidget* parent = nullptr);

    const QString& sectionFilter() const { return sectionFilter_; }
    const std::shared_ptr<const Standings>& standings() const { return standings_; }

private:
    QString sectionFilter_;
    std::shared_ptr<const Standings> standings_;
};
