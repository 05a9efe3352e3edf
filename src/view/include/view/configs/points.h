#pragma once
// The point configuration: one field per point key (7 grades x 4 ranks x individual and group),
// each showing the point table's text under its key ("0" when absent) and storing every change
// at once. Only digits can enter a field, typed or pasted, and leading zeros are dropped as they
// come; a field may be left empty. A field selects its text when it takes the focus, so typing
// replaces the value. A write that fails shows a red message bar and the field keeps what was
// typed.
//
// Fields are named "point_<point key>" (e.g. "point_1-aplus-ind"), with accessible names such as
// "A+ rank 1 Individual"; the button "Done" is "configPointDone".

#include <QWidget>

class DialogOverlay;
class QLineEdit;
class QScrollArea;
class MaterialButton;

class ConfigPoint : public QWidget {
    Q_OBJECT
public:
    explicit ConfigPoint(QWidget* parent = nullptr);

    // The field of `key`, null for a key outside the grid.
    QLineEdit* field(const QString& key) const;
    QSize sizeHint() const override;

private:
    void store(QLineEdit* field, const QString& key);

    QScrollArea* scroll_;
    MaterialButton* done_;
};

// Opens a ConfigPoint over the current page and returns its overlay (null without a window); the
// overlay's closed() tells when the dialog is gone.
DialogOverlay* configurePoints();
