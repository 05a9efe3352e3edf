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

// The import dialog. A file that was refused shows why (the text is also announced to assistive
// technology) and only "Close"; a file equal to the point table says so; otherwise each changed
// value is listed as its grid place, key and "old → new", with "Import" and "Cancel".
//
// Object names: "pointImportMessage" (the reason or summary), "pointImportChanges" (the list),
// "pointImportConfirm", "pointImportCancel".
class PointFileImport : public QWidget {
    Q_OBJECT
public:
    PointFileImport(const QString& fileName, const PointFileRead& read, QWidget* parent = nullptr);

    const std::vector<PointChange>& changes() const { return changes_; }

private:
    void confirm();

    std::vector<PointChange> changes_;
};
