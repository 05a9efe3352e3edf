#pragma once
// The point configuration: one field per point key (7 grades x 4 ranks x individual and group),
// each showing the point table's text under its key ("0" when absent) and storing every change
// at once. Only digits can enter a field, typed or pasted, and leading zeros are dropped as they
// come; a field may be left empty. A field selects its text when it takes the focus, so typing
// replaces the value. A write that fails shows a red message bar and the field keeps what was
// typed.
//
// Every keystroke is stored, so the dialog keeps the point table as it was when it opened:
// "Undo my changes" (enabled while the table differs from that) lists each changed value as the
// import of a point table file does and, once confirmed, puts every key back as it was then (a key
// that was never set is removed again) and shows those values in the fields.
//
// Fields are named "point_<point key>" (e.g. "point_1-aplus-ind"), with accessible names such as
// "A+ rank 1 Individual"; the buttons are "configPointUndo" and "configPointDone". The undo's
// question is a PointChangeReview named "pointUndo" (its parts prefixed "pointUndo").

#include <QWidget>

#include "functions/scoring/points.h"

class DialogOverlay;
class QLineEdit;
class QPushButton;
class QScrollArea;
class MaterialButton;

class ConfigPoint : public QWidget {
    Q_OBJECT
public:
    explicit ConfigPoint(QWidget* parent = nullptr);

    // The field of `key`, null for a key outside the grid.
    QLineEdit* field(const QString& key) const;
    QSize sizeHint() const override;

    // The table as it was when the dialog opened.
    const PointTable& opened() const { return opened_; }
    // Asks, with the list of changed values, whether to put them back; null when nothing changed.
    DialogOverlay* askUndo();

private:
    void store(QLineEdit* field, const QString& key);
    // Puts the table back as it was when the dialog opened and shows it in the fields.
    void undoChanges();
    void showUndoState();

    PointTable opened_;
    QScrollArea* scroll_;
    QPushButton* undo_;
    MaterialButton* done_;
};

// Opens a ConfigPoint over the current page and returns its overlay (null without a window); the
// overlay's closed() tells when the dialog is gone.
DialogOverlay* configurePoints();
