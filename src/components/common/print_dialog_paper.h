#pragma once
// Keeps the platform's print dialog on the paper a document was laid out for.
//
// Qt's own print dialog on Unix, the one it shows for CUPS printers, does not show the paper of
// the QPrinter it is given: its page settings (the "Properties" sub-dialog) replace the printer's
// page size by the queue's default paper when they are built, keeping only the orientation. They
// are built when the user first opens them, again after every change of printer in the dialog,
// and, when the user never opens them, at the dialog's acceptance, unseen, where they then set the
// queue's default on the printer. Qt has no setting that avoids this, and changing the queue's
// default would change the user's own settings. So this selects the document's paper and
// orientation in those page settings whenever they appear, through Qt's own widgets (the drop-down
// "pageSizeCombo", whose items hold a QPageSize, and the buttons "portrait" and "landscape"), and
// puts the paper back on the printer when they were built unseen.
// Where those widgets are not there (another Qt, a platform's native dialog, which shows the
// QPrinter's own settings) it does nothing.

#include <QObject>
#include <QPageLayout>
#include <QPointer>

class QDialog;
class QPrintDialog;
class QPrinter;
class QWidget;

class PrintDialogPaper : public QObject {
public:
    // Watches `dialog` from now on (build it first, then this, then run it); `paper` is the page
    // size and orientation the dialog is to open on. Lives no longer than the dialog.
    PrintDialogPaper(QPrintDialog& dialog, const QPageLayout& paper);

    // After the dialog was accepted, before printing: where the page settings were built at the
    // acceptance without being seen, `printer` gets the paper back. From then on the printer
    // holds what the dialog ended on: the document's paper unless the user chose another.
    void settle(QPrinter& printer) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* child);
    void fit(QDialog* settings);

    QPrintDialog& dialog_;
    QPageLayout paper_;
    QPointer<QDialog> fitted_;  // the page settings that were set to the paper when shown
    QPointer<QDialog> chosen_;  // the page settings the user confirmed, keeping their choice
};

// Selects `paper`'s page size and orientation in Qt's page settings under `settings`; false when
// they are not there. The size is the item of the same name, else the first of the same
// dimensions (printers list one sheet under several names); one the printer does not offer is
// left as it is.
bool selectPaper(QWidget& settings, const QPageLayout& paper);
