#pragma once
// The certificate settings: the "Certificates" card of the settings screen and the dialog it
// opens, in which the office edits the certificate layout (paper kind, page format, the fields of
// a pre-printed form with position, size, alignment and visibility, the rule of who gets one, the
// texts, the reprint mark) beside a live preview of a certificate drawn as it will print (on
// pre-printed forms: the fields over a faint grid). The form takes the width its fields table
// needs to show every column and scrolls up and down; the preview scales to the room left beside
// it, so that nothing overlaps in a small window (1000 x 700).
//
// The dialog edits a draft: nothing is stored until "Save", which stores the whole layout in one
// write or, when a value is wrong, stores nothing and names the field in a red line (an alert),
// which also shows while editing. "Export…" writes the draft as the layout file; "Import…" reads
// one into the draft (a file that is no layout is refused, naming what is wrong), to be saved.
// "Alignment page" opens the draft's alignment page.
//
// Object names: "certificatesCard" (on the settings screen, with its line "certificatesSummary"),
// "certificateSettings",
// "certificatePaper", "certificatePage", "certificateLandscape", "certificateDuplicates",
// "certificatePlace_<rank>", "certificateGrade_<grade value>", "certificateFields" (the table:
// one row per field, columns x, y, width, height, size, alignment, visible),
// "certificateText_<text key>", "certificatePreviewImage", "certificateLayoutError",
// "certificateAlignment", "certificateExport", "certificateImport", "certificateCancel",
// "certificateSave".

#include <QWidget>
#include <optional>

#include "functions/certificates/certificates.h"

class CertificatePicture;
class DialogOverlay;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class SettingsSection;

class CertificateSettings : public QWidget {
    Q_OBJECT
public:
    explicit CertificateSettings(QWidget* parent = nullptr);

    // The layout the controls hold now.
    CertificateLayout draft() const;
    // Shows `layout` in the controls.
    void show(const CertificateLayout& layout);
    // Stores the draft; false (and the reason shown) when it is refused or the write fails.
    bool save();
    // The text of the red line; empty while the draft can be saved.
    QString error() const;

    // For the card's and the tests' file actions: writes the draft as a layout file, or reads one
    // into the draft. False with the reason in the red line on failure.
    bool exportTo(const QString& path);
    bool importFrom(const QString& path);

private:
    void changed();
    void redrawPreview();
    // Shows `message` (empty: none) in the red line, told to screen readers as an alert.
    void showError(const QString& message);

    bool showing_ = false;
    QComboBox* paper_;
    QComboBox* page_;
    QCheckBox* landscape_;
    QCheckBox* duplicates_;
    std::vector<QCheckBox*> places_, grades_;
    QTableWidget* fields_;
    std::vector<QLineEdit*> texts_;
    CertificatePicture* preview_;
    QLabel* error_;
    QPushButton* save_;
    QTimer* redraw_;
    std::optional<Certificate> sample_;
};

// Opens the certificate settings over the current page (null without a window).
DialogOverlay* configureCertificates();

// The settings screen's card: its line says which paper and rule the stored layout has (following
// every change of it); a click opens configureCertificates().
SettingsSection* certificatesCard(int height);
