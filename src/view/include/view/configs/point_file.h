#pragma once
// The "Point Table File" card's two actions, below the file dialogs so that tests can call them
// with a path: export writes the point table file, import reads one and opens PointFileImport
// over the page, which shows what would change and stores it only on "Import".

#include <QString>
#include <QWidget>
#include <vector>

#include "functions/scoring/point_file.h"

class DialogOverlay;

// Writes the point table file of DB::rankPoint to `path`. A green message bar names the file on
// success, a red one the failure. Returns whether the file was written.
bool exportPointTableTo(const QString& path);

// Reads `path` and opens PointFileImport with what it found; returns the dialog's overlay (null
// without a window).
DialogOverlay* importPointTableFrom(const QString& path);

// A look at point values before they change: a title, a line that says what the change is, each
// changed value as its grid place, key and "old → new", and the buttons "Cancel" and the one that
// confirms; a refusal (a message and no changes) shows only "Close", and is announced to assistive
// technology. The import of a point table file and the point configuration's "Undo my changes"
// both show it.
//
// Object names, after the prefix given: "<prefix>Message" (the line), "<prefix>Changes" (the
// list), "<prefix>Confirm", "<prefix>Cancel" (also the "Close" of a refusal).
class PointChangeReview : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString objectPrefix;  // "pointImport"
        QString title;
        QString message;
        bool refused = false;  // the message is a refusal, in red
        QString confirmLabel;
    };
    PointChangeReview(const Texts& texts, std::vector<PointChange> changes,
                      QWidget* parent = nullptr);

    const std::vector<PointChange>& changes() const { return changes_; }

protected:
    // The confirming button was pressed; the dialog closes itself when it is done.
    virtual void confirm() = 0;

    std::vector<PointChange> changes_;
};

// The import dialog. A file that was refused shows why and only "Close"; a file equal to the point
// table says so; otherwise it lists what would change, with "Import" and "Cancel".
//
// Object names: "pointFileImport", then those of PointChangeReview with the prefix "pointImport".
class PointFileImport : public PointChangeReview {
    Q_OBJECT
public:
    PointFileImport(const QString& fileName, const PointFileRead& read, QWidget* parent = nullptr);

protected:
    void confirm() override;
};
