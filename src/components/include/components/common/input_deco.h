#pragma once
// The standard outlined decoration of input fields: a 1 px black outline with 4 px corners and a
// label that sits inside the empty, unfocused field and floats onto the outline (with a 4 px gap
// cut around it) once the field has focus or content (a drop-down's once it has content). The field
// keeps its own behaviour; this widget only frames it. It can also show a validation message under
// the outline.
//
// Assistive technology hears the label with the field: a label whose buddy is the field stands
// beside it (hidden, the label is painted), which gives the field a labelled-by relation, so a
// drop-down is announced as "Grade, B" (on Linux Qt names a combo box by its current text).

#include <QString>
#include <QWidget>

class OutlinedField : public QWidget {
    Q_OBJECT
public:
    // `field` is a QLineEdit or a QComboBox (any widget works; only those two float the label by
    // content). The field is reparented into this widget.
    OutlinedField(const QString& label, QWidget* field, QWidget* parent = nullptr);

    QWidget* field() const { return field_; }
    QString label() const { return label_; }
    bool isLabelFloating() const;

    // A validation message shown in red under the outline (which turns red too); empty hides it.
    void setErrorText(const QString& message);
    // Keeps the message's line under the outline even while there is no message, so that the
    // field keeps its height and nothing below it moves when a message comes or goes.
    void reserveMessageLine();
    QString errorText() const { return error_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool hasContent() const;
    QRect outlineRect() const;
    QFont floatingFont() const;

    QString label_;
    QWidget* field_;
    QString error_;
    bool lineReserved_ = false;
};

// Frames `field` with the outlined decoration labelled `label` and returns the frame to put into
// the layout in place of the field.
OutlinedField* inputDeco(const QString& label, QWidget* field);
