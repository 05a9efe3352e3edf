#pragma once
// A lasting notice on a page: a word-wrapped text in the failure colour on a pale ground, and the
// buttons that answer it. Unlike a message bar it stays until its page hides it, for something the
// office has to decide on.
//
// Assistive technology sees it as an alert (AlertMessage) named by its text; a listening screen
// reader is told to read it when it is shown and whenever its text changes while it shows. Its
// buttons are ordinary push buttons: named by their labels, reached with Tab, pressed with Space.

#include <QFrame>
#include <QString>

class QHBoxLayout;
class QPushButton;
class WrappedLabel;

class Notice : public QFrame {
    Q_OBJECT
public:
    explicit Notice(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // Adds a button labelled `label`, named `objectName`, after the ones added before.
    QPushButton* addButton(const QString& label, const QString& objectName);

protected:
    void showEvent(QShowEvent* event) override;

private:
    WrappedLabel* label_;
    QHBoxLayout* buttons_;
};
