/*
 * Builds the form in which the certificate layout is edited, and the settings card that sums up
 * the stored one. The controls themselves hold the layout being edited: show() fills them, draft()
 * reads them back, and a change in them runs changed(), which checks the draft, switches Save on
 * or off and starts a timer. When the timer fires, redrawPreview() makes a PDF of one certificate
 * and CertificatePicture draws its first page. An import only fills the form; save() is what
 * stores the draft, and the card follows the box through a BoxWatch.
 */
#include "view/configs/certificates.h"

#include <boxstore/error.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "components/common/certificate_preview.h"
#include "components/common/controls.h"
#include "components/common/navigation.h"
#include "components/common/snack.h"
#include "components/common/theme.h"
#include "components/widgets/settings_section.h"
#include "data/tables.h"
#include "functions/print/certificates.h"
#include "functions/print/page_renderer.h"
#include "models/box_watch.h"
#include "models/db.h"
#include "view/configs/file_choice.h"

namespace {

constexpr int kPreviewWidth = 600;     // what the preview asks for
constexpr int kMinPreviewWidth = 180;  // the least it takes in a small window
const QString kFileFilter = QStringLiteral("Certificate layout (*.json);;All files (*)");
// The first text is the item's data, which draft() reads and show() looks up; the second is only
// what the user sees.
const char* const kPages[][2] = {{"a4", "A4"}, {"a5", "A5"}, {"letter", "Letter"}};
// The order must match the enumerators of FieldAlign: draft() casts the chosen index to it and
// show() casts it back.
const char* const kAligns[] = {"Left", "Centre", "Right"};
// X to Size are the spin boxes. Loops run over that range and show() uses it to index its array of
// values, so a new column of another kind belongs after Size. Columns is the count, 7.
enum Column { X, Y, Width, Height, Size, Alignment, Visible, Columns };

// The length is passed along because a string_view need not end in a null character.
QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QDoubleSpinBox* number(double max, const QString& suffix, const QString& name) {
    auto* box = new QDoubleSpinBox;
    // Negative numbers can be entered in every numeric column, widths and sizes included; the
    // draft as a whole is judged by layoutError().
    box->setRange(-999, max);
    // The box also rounds what show() puts in: 12.34 from a layout file becomes 12.3, and draft()
    // then returns 12.3.
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(suffix);
    box->setAccessibleName(name);
    // valueChanged comes with each key typed, so the check and the preview keep up before the box
    // loses focus.
    box->setKeyboardTracking(true);
    // Typed or stepped with the arrow keys; without step buttons the seven columns fit the form.
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setFixedWidth(76);
    return box;
}

// A certificate to show while no result earns one yet.
Certificate sampleCertificate() {
    Certificate c;
    c.number = 1;
    c.program = QStringLiteral("Elocution English");
    c.section = QStringLiteral("Sub Junior");
    c.student = QStringLiteral("Student's Name");
    c.team = QStringLiteral("Team's Full Name");
    c.award = {QStringLiteral("1"), QStringLiteral("aplus")};
    return c;
}

// The form's scroll area: as wide as the form needs at the least, so that the fields table shows
// all its columns and the preview beside it takes the rest; the form scrolls only up and down.
class FormScroll : public QScrollArea {
public:
    explicit FormScroll(QWidget* form) {
        setWidgetResizable(true);
        // With no horizontal bar, whatever is wider than the viewport would be out of reach. The
        // two size hints below therefore have to cover the form's full width.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);  // no stop of its own: Tab goes to the controls in it
        setWidget(form);
    }
    QSize minimumSizeHint() const override {
        return {needed(widget()->minimumSizeHint().width()),
                QScrollArea::minimumSizeHint().height()};
    }
    QSize sizeHint() const override {
        // The preferred height is the whole form, while the minimum above keeps the scroll area's
        // own small height, so that a low window can still hold it.
        return {needed(widget()->minimumSizeHint().width()), widget()->sizeHint().height()};
    }

private:
    // Room for the vertical bar is counted even while the bar is hidden, so that its appearing
    // does not cover the last column. A form of 620 with a bar of 14 and no frame needs 634.
    int needed(int form) const {
        return form + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    }
};

// Gives the card's one line, such as "Designed certificate, A4 landscape; places 1, 2; grades
// none".
QString summary(const CertificateLayout& layout) {
    QStringList grades;
    // Turns stored grade values into their labels, in the layout's order; a value the table lacks
    // is left out. The local list hides the table of the same name, hence the `::` below.
    for (const QString& g : layout.rule.grades)
        for (const TableEntry& e : ::grades)
            if (fromView(e.value) == g) grades << fromView(e.label);
    // Upper case suits "a4" and "a5", but would give "LETTER", which the next line puts right.
    QString page = layout.page.toUpper();
    if (layout.page == QLatin1String("letter")) page = QStringLiteral("Letter");
    // One call of arg() with all the texts fills the places in a single pass, so a "%" sign within
    // one of them is not taken for a place to fill.
    return QStringLiteral("%1, %2 %3; places %4; grades %5")
        .arg(layout.paper == PaperKind::Designed ? QStringLiteral("Designed certificate")
                                                 : QStringLiteral("Pre-printed forms"),
             page, layout.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"),
             layout.rule.places.isEmpty() ? QStringLiteral("none")
                                          : layout.rule.places.join(QStringLiteral(", ")),
             grades.isEmpty() ? QStringLiteral("none") : grades.join(QStringLiteral(", ")));
}

}  // namespace

// The certificate as it will print, scaled to fit the room the dialog leaves it, in the page's
// own proportions, and drawn again at its new size when that changes.
class CertificatePicture : public QLabel {
public:
    CertificatePicture() {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        // A single shot at interval 0 fires once the waiting events are handled, so a burst of
        // resize events while a window is dragged ends in one rendering.
        redraw_.setSingleShot(true);
        redraw_.setInterval(0);
        QObject::connect(&redraw_, &QTimer::timeout, this, [this] { draw(); });
    }

    // Shows the first page of `pdf`.
    void showDocument(const QByteArray& pdf) {
        document_ = print::PageRenderer::open(pdf);
        if (!document_) {
            showMessage(QStringLiteral("The preview cannot be drawn."));
            return;
        }
        const QSizeF points = document_->pagePointSize(0);
        // The lower bound of 1 keeps a page without height from dividing by zero.
        const double aspect = points.width() / std::max(1.0, points.height());
        // Only new proportions change the size hints, so only then is the surrounding layout asked
        // to measure again. If that resizes the label, resizeEvent() has the page drawn once more.
        if (aspect != aspect_) {
            aspect_ = aspect;
            updateGeometry();
        }
        draw();
    }

    // Shows `message` in place of the page.
    void showMessage(const QString& message) {
        // Without a document neither resizeEvent() nor a timer still running can draw a page over
        // the message.
        document_.reset();
        setWordWrap(true);
        setText(message);
    }

    // The hint comes from constants and the page's proportions, not from the pixmap as in a plain
    // QLabel. Otherwise each drawing would change the hint, and the layout would follow its own
    // picture. For A4 landscape it is 600 by 424.
    QSize sizeHint() const override { return {kPreviewWidth, int(kPreviewWidth / aspect_)}; }
    QSize minimumSizeHint() const override {
        return {kMinPreviewWidth, int(kMinPreviewWidth / aspect_)};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Starting a running timer begins it anew, so no second drawing is queued.
        if (document_) redraw_.start();
    }

private:
    // The page as large as the picture holds it, at the screen's pixel density, on white.
    void draw() {
        // The timer may fire after showMessage() has dropped the document.
        if (!document_) return;
        // The width is the smaller of the label's own and the one its height allows. A label of
        // 600 by 300 with A4 landscape gives 424, and so a height of 299; at a pixel ratio of 2
        // the image is rendered at 848 by 598.
        const int w = std::max(1, std::min(width(), int(height() * aspect_)));
        const QSize size = QSize(w, std::max(1, int(w / aspect_))) * devicePixelRatioF();
        QImage paper = document_->render(0, size);
        if (paper.isNull()) {
            showMessage(QStringLiteral("The preview cannot be drawn."));
            return;
        }
        // Marks the image as dense, so that the label shows it at 424 by 299 rather than at twice
        // that size.
        paper.setDevicePixelRatio(devicePixelRatioF());
        setPixmap(QPixmap::fromImage(paper));
    }

    std::unique_ptr<print::PageRenderer> document_;  // the page on show
    QTimer redraw_;
    double aspect_ = 297.0 / 210.0;  // A4 landscape until the first drawing
};

CertificateSettings::CertificateSettings(QWidget* parent)
    : QWidget(parent), redraw_(new QTimer(this)) {
    setObjectName(QStringLiteral("certificateSettings"));
    // The PDF is made only after control returns to the event loop, and once for all the changes
    // made until then.
    redraw_->setSingleShot(true);
    redraw_->setInterval(0);
    connect(redraw_, &QTimer::timeout, this, &CertificateSettings::redrawPreview);

    // The preview shows a certificate the rule gives, the first there is, else a sample.
    const CertificateLayout stored = storedLayout(DB::certificateLayout).layout;
    // Chosen once, from the rule in the database and the first program that has certificates.
    // Ticking other places or grades later does not change the certificate on show.
    const QStringList programs = programsWithCertificates(stored.rule);
    if (!programs.isEmpty()) {
        const CertificateList list = certificatesOf({programs.front()}, stored.rule);
        // sample_ takes its own copy, since `list` ends with this block.
        if (const auto printable = list.printable(); !printable.empty()) sample_ = *printable[0];
    }
    // From here on sample_ holds a value, which redrawPreview() relies on when it dereferences it
    // without a check.
    if (!sample_) sample_ = sampleCertificate();

    auto* form = new QWidget;
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 8, 0);

    auto* basics = new QFormLayout;
    paper_ = new QComboBox;
    paper_->setObjectName(QStringLiteral("certificatePaper"));
    // The order matters: draft() and show() take index 1 for pre-printed forms and 0 for the
    // designed certificate.
    paper_->addItems({QStringLiteral("Designed certificate"), QStringLiteral("Pre-printed forms")});
    paper_->setAccessibleName(QStringLiteral("Paper"));
    basics->addRow(QStringLiteral("Paper"), paper_);
    page_ = new QComboBox;
    page_->setObjectName(QStringLiteral("certificatePage"));
    for (const auto& page : kPages) page_->addItem(QLatin1String(page[1]), QLatin1String(page[0]));
    page_->setAccessibleName(QStringLiteral("Page format"));
    landscape_ = new QCheckBox(QStringLiteral("Landscape"));
    landscape_->setObjectName(QStringLiteral("certificateLandscape"));
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(page_);
    pageRow->addWidget(landscape_);
    pageRow->addStretch(1);
    basics->addRow(QStringLiteral("Page format"), pageRow);
    duplicates_ = new QCheckBox(QStringLiteral("Mark reprints \"Duplicate\""));
    duplicates_->setObjectName(QStringLiteral("certificateDuplicates"));
    basics->addRow(QString(), duplicates_);

    // The rule: the places and grades that earn a certificate.
    // A row of check boxes, one for each entry of `table` but the one stored as `none`.
    const auto choiceRow = [&](const auto& table, std::string_view none, const QString& idPrefix,
                               const QString& namePrefix, std::vector<QCheckBox*>& boxes,
                               const QString& label) {
        auto* row = new QHBoxLayout;
        for (const TableEntry& entry : table) {
            // The table's entry for no place ("0") or no grade ("nograde") gets no box, so it
            // cannot be chosen as earning a certificate.
            if (entry.value == none) continue;
            auto* box = new QCheckBox(fromView(entry.label));
            box->setObjectName(idPrefix + fromView(entry.value));
            box->setAccessibleName(namePrefix + fromView(entry.label));
            // draft() and show() work with this stored value and not with the label, which can be
            // reworded without touching saved layouts.
            box->setProperty("value", fromView(entry.value));
            // The boxes stand in table order, so draft() lists the ticked values in that order,
            // whatever order the stored layout had.
            boxes.push_back(box);
            row->addWidget(box);
        }
        row->addStretch(1);
        basics->addRow(label, row);
    };
    choiceRow(ranks, "0", QStringLiteral("certificatePlace_"), QStringLiteral("Place "), places_,
              QStringLiteral("Places that earn one"));
    choiceRow(grades, "nograde", QStringLiteral("certificateGrade_"), QStringLiteral("Grade "),
              grades_, QStringLiteral("Grades that earn one"));
    formLayout->addLayout(basics);

    // The fields of a pre-printed form.
    formLayout->addWidget(text(QStringLiteral("Fields of a pre-printed form (millimetres from "
                                              "the top left corner)"),
                               {.size = 14, .weight = 700}));
    // Row n stands for entry n of kCertificateFields, and draft() and show() use the same n as the
    // index into the layout's fields.
    fields_ = new QTableWidget(int(kCertificateFields.size()), Columns);
    fields_->setObjectName(QStringLiteral("certificateFields"));
    fields_->setAccessibleName(QStringLiteral("Fields of a pre-printed form"));
    fields_->setHorizontalHeaderLabels({QStringLiteral("x"), QStringLiteral("y"),
                                        QStringLiteral("Width"), QStringLiteral("Height"),
                                        QStringLiteral("Size"), QStringLiteral("Alignment"),
                                        QStringLiteral("Visible")});
    QStringList rowNames;
    for (const FieldInfo& info : kCertificateFields) rowNames << fromView(info.label);
    fields_->setVerticalHeaderLabels(rowNames);
    for (int row = 0; row < int(kCertificateFields.size()); ++row) {
        const QString name = rowNames[row];
        // The cells hold widgets instead of table items. draft() and show() cast them without a
        // check, so the kind of widget in each column must stay as it is set here.
        fields_->setCellWidget(row, X,
                               number(999, QStringLiteral(" mm"), name + QStringLiteral(" x")));
        fields_->setCellWidget(row, Y,
                               number(999, QStringLiteral(" mm"), name + QStringLiteral(" y")));
        fields_->setCellWidget(row, Width,
                               number(999, QStringLiteral(" mm"), name + QStringLiteral(" width")));
        fields_->setCellWidget(
            row, Height, number(999, QStringLiteral(" mm"), name + QStringLiteral(" height")));
        fields_->setCellWidget(row, Size,
                               number(999, QStringLiteral(" pt"), name + QStringLiteral(" size")));
        auto* align = new QComboBox;
        for (const char* a : kAligns) align->addItem(QLatin1String(a));
        align->setAccessibleName(name + QStringLiteral(" alignment"));
        fields_->setCellWidget(row, Alignment, align);
        auto* visible = new QCheckBox;
        visible->setAccessibleName(name + QStringLiteral(" visible"));
        fields_->setCellWidget(row, Visible, visible);
        for (int column = X; column <= Size; ++column)
            connect(static_cast<QDoubleSpinBox*>(fields_->cellWidget(row, column)),
                    &QDoubleSpinBox::valueChanged, this, &CertificateSettings::changed);
        // Connected after the items are added, because the first item added already changes the
        // current index, and changed() needs widgets that are created further down.
        connect(align, &QComboBox::currentIndexChanged, this, &CertificateSettings::changed);
        connect(visible, &QCheckBox::toggled, this, &CertificateSettings::changed);
    }
    // Every column and row in sight: the table is as large as its cells, and the form scrolls.
    fields_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    fields_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fields_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The size hint now follows the cells. With the Minimum policy below it is also the least
    // width, which reaches FormScroll through the form's minimum size.
    fields_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    fields_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Tab goes from control to control and on out of the table, rather than round its cells.
    fields_->setTabKeyNavigation(false);
    fields_->setCornerButtonEnabled(false);  // selecting every cell means nothing here
    formLayout->addWidget(fields_);

    // The texts of the designed certificate (and of the place, grade, number and date fields).
    formLayout->addWidget(text(QStringLiteral("Texts"), {.size = 14, .weight = 700}));
    auto* textsForm = new QFormLayout;
    for (const TextInfo& info : kCertificateTexts) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("certificateText_") + fromView(info.key));
        edit->setAccessibleName(fromView(info.label));
        // Kept in the order of kCertificateTexts; the position in texts_ is the index into the
        // layout's texts.
        texts_.push_back(edit);
        textsForm->addRow(fromView(info.label), edit);
        connect(edit, &QLineEdit::textChanged, this, &CertificateSettings::changed);
    }
    formLayout->addLayout(textsForm);
    formLayout->addStretch(1);

    // The form at the width it needs, scrolling up and down; the preview takes the rest.
    auto* formScroll = new FormScroll(form);

    preview_ = new CertificatePicture;
    preview_->setObjectName(QStringLiteral("certificatePreviewImage"));
    preview_->setAccessibleName(QStringLiteral("Preview of a certificate"));
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("certificateLayoutError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(theme::failure.name()));
    auto* alignment = textButton(QStringLiteral("Alignment page"), "certificateAlignment");
    auto* side = new QVBoxLayout;
    side->addWidget(preview_, 1);
    side->addWidget(error_);
    side->addWidget(alignment, 0, Qt::AlignLeft);

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    // The form gets no stretch and the preview's side gets 1, so extra width goes to the picture.
    body->addWidget(formScroll);
    body->addLayout(side, 1);

    auto* exportButton = textButton(QStringLiteral("Export…"), "certificateExport");
    auto* importButton = textButton(QStringLiteral("Import…"), "certificateImport");
    auto* cancel = textButton(QStringLiteral("Cancel"), "certificateCancel");
    save_ = textButton(QStringLiteral("Save"), "certificateSave");
    save_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exportButton);
    buttons->addWidget(importButton);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(
        text(QStringLiteral("Certificates"), {.color = theme::accent, .size = 20, .weight = 700}));
    column->addLayout(body, 1);
    column->addLayout(buttons);

    connect(paper_, &QComboBox::currentIndexChanged, this, &CertificateSettings::changed);
    connect(page_, &QComboBox::currentIndexChanged, this, &CertificateSettings::changed);
    connect(landscape_, &QCheckBox::toggled, this, &CertificateSettings::changed);
    connect(duplicates_, &QCheckBox::toggled, this, &CertificateSettings::changed);
    for (QCheckBox* box : places_)
        connect(box, &QCheckBox::toggled, this, &CertificateSettings::changed);
    for (QCheckBox* box : grades_)
        connect(box, &QCheckBox::toggled, this, &CertificateSettings::changed);
    // Takes the form as it stands, saved or not.
    connect(alignment, &QPushButton::clicked, this, [this] { showAlignmentPage(draft()); });
    connect(cancel, &QPushButton::clicked, this, [this] { Navigator::closeDialogOf(this); });
    connect(save_, &QPushButton::clicked, this, [this] {
        // A failed save leaves the dialog open, with the message on show and the entries kept.
        if (save()) Navigator::closeDialogOf(this);
    });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        askForFile(this, QFileDialog::AcceptSave, QStringLiteral("Export Certificate Layout"),
                   kFileFilter, QStringLiteral("certificate-layout.json"),
                   [this](const QString& path) { exportTo(path); });
    });
    connect(importButton, &QPushButton::clicked, this, [this] {
        askForFile(this, QFileDialog::AcceptOpen, QStringLiteral("Import Certificate Layout"),
                   kFileFilter, {}, [this](const QString& path) { importFrom(path); });
    });

    // Comes last because it ends in changed(), which uses error_, save_ and every control read by
    // draft(). Nothing before it alters a control that is already connected.
    show(stored);
}

CertificateLayout CertificateSettings::draft() const {
    // Starts from the defaults, so that any part of a layout without a control here still has a
    // value.
    CertificateLayout l = CertificateLayout::defaults();
    l.paper = paper_->currentIndex() == 1 ? PaperKind::PrePrinted : PaperKind::Designed;
    l.page = page_->currentData().toString();
    l.landscape = landscape_->isChecked();
    l.markDuplicates = duplicates_->isChecked();
    // Emptied first, as the default rule may already list places that are not ticked; the grades
    // below are treated alike.
    l.rule.places.clear();
    for (QCheckBox* box : places_)
        if (box->isChecked()) l.rule.places << box->property("value").toString();
    l.rule.grades.clear();
    for (QCheckBox* box : grades_)
        if (box->isChecked()) l.rule.grades << box->property("value").toString();
    for (std::size_t row = 0; row < kCertificateFields.size(); ++row) {
        // Only for the columns X to Size, whose cells are spin boxes.
        auto value = [&](int column) {
            return static_cast<QDoubleSpinBox*>(fields_->cellWidget(int(row), column))->value();
        };
        CertificateField& f = l.fields[row];
        f.x = value(X);
        f.y = value(Y);
        f.width = value(Width);
        f.height = value(Height);
        f.size = value(Size);
        // Relies on the order of kAligns: index 1, "Centre", becomes the enumerator with the value
        // 1.
        f.align = FieldAlign(
            static_cast<QComboBox*>(fields_->cellWidget(int(row), Alignment))->currentIndex());
        f.visible = static_cast<QCheckBox*>(fields_->cellWidget(int(row), Visible))->isChecked();
    }
    for (std::size_t i = 0; i < texts_.size(); ++i) l.texts[i] = texts_[i]->text();
    return l;
}

void CertificateSettings::show(const CertificateLayout& l) {
    // Mutes changed() while the setters below emit their signals; otherwise a mixture of the old
    // and the new layout would be checked and its errors announced.
    showing_ = true;
    paper_->setCurrentIndex(l.paper == PaperKind::PrePrinted ? 1 : 0);
    // findData() gives -1 for a page the list lacks, and the lower bound turns that into the first
    // entry, A4.
    page_->setCurrentIndex(std::max(0, page_->findData(l.page)));
    landscape_->setChecked(l.landscape);
    duplicates_->setChecked(l.markDuplicates);
    // A place or grade in the rule that has no box is not shown, so draft() will not return it
    // either.
    for (QCheckBox* box : places_)
        box->setChecked(l.rule.places.contains(box->property("value").toString()));
    for (QCheckBox* box : grades_)
        box->setChecked(l.rule.grades.contains(box->property("value").toString()));
    for (std::size_t row = 0; row < kCertificateFields.size(); ++row) {
        const CertificateField& f = l.fields[row];
        // In the order of the columns X to Size, which index this array.
        const double values[] = {f.x, f.y, f.width, f.height, f.size};
        for (int column = X; column <= Size; ++column)
            static_cast<QDoubleSpinBox*>(fields_->cellWidget(int(row), column))
                ->setValue(values[column]);
        static_cast<QComboBox*>(fields_->cellWidget(int(row), Alignment))
            ->setCurrentIndex(int(f.align));
        static_cast<QCheckBox*>(fields_->cellWidget(int(row), Visible))->setChecked(f.visible);
    }
    for (std::size_t i = 0; i < texts_.size(); ++i) texts_[i]->setText(l.texts[i]);
    showing_ = false;
    // Called by hand, since the setters were muted. It also clears or replaces an earlier message
    // and has the preview drawn, even when no control took a new value.
    changed();
}

QString CertificateSettings::error() const { return error_->text(); }

void CertificateSettings::showError(const QString& message) {
    error_->setText(message);
    error_->setAccessibleName(message);
    // Clearing the message is silent; only a real one is announced.
    if (message.isEmpty()) return;
    // The alert lets a screen reader speak the message although the focus stays in the control
    // being edited.
    QAccessibleEvent alert(error_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void CertificateSettings::changed() {
    if (showing_) return;
    const QString error = layoutError(draft());
    // Compared first, so that an error which lasts over several keystrokes is announced once. A
    // message left by a failed save or import differs from the draft's own state and goes at the
    // next change.
    if (error != error_->text()) showError(error);
    save_->setEnabled(error.isEmpty());
    // Started even with an error in the form, as redrawPreview() checks the layout itself.
    redraw_->start();
}

void CertificateSettings::redrawPreview() {
    // Read when the timer fires, so the drawing shows the latest entries and not those of the
    // change that started it.
    const CertificateLayout layout = draft();
    if (!layoutError(layout).isEmpty()) return;  // the last good drawing stays
    // The list points at sample_ itself, a member that outlasts the call.
    const Document page = generateCertificates(layout, {&*sample_}, QDate::currentDate(),
                                               QStringLiteral("Preview"), CertificateView::Preview);
    // Unlike an error in the layout, a failure to make the document replaces the picture with its
    // message.
    if (!page.ok()) {
        preview_->showMessage(page.error);
        return;
    }
    preview_->showDocument(page.pdf);
}

// Stores the draft and returns true only if that worked; otherwise the reason is shown under the
// preview.
bool CertificateSettings::save() {
    const CertificateLayout layout = draft();
    QString error;
    if (!DB::certificateLayout) {
        error = QStringLiteral("The certificate layout box is not open.");
    } else {
        try {
            // A failure comes back in one of two ways, as a returned message or as a BoxError;
            // both end up in `error` and take the same path below.
            error = storeLayout(*DB::certificateLayout, layout);
        } catch (const boxstore::BoxError& e) {
            error = QStringLiteral("The certificate layout could not be stored: %1")
                        .arg(QString::fromUtf8(e.what()));
        }
    }
    if (!error.isEmpty()) {
        showError(error);
        return false;
    }
    snack(QStringLiteral("Certificate layout saved"));
    return true;
}

bool CertificateSettings::exportTo(const QString& path) {
    const CertificateLayout layout = draft();
    // The check is needed here because changed() disables only Save, and Export stays available
    // while the form has an error.
    if (QString e = layoutError(layout); !e.isEmpty()) {
        showError(e);
        return false;
    }
    return exportSettingsFile(path, layoutJson(layout), QStringLiteral("certificate layout"));
}

// A file that cannot be read and one that is no valid layout both end in read.error. In either
// case the form keeps its entries.
bool CertificateSettings::importFrom(const QString& path) {
    LayoutRead read;
    if (const SettingsFileBytes file = readSettingsFile(path, QStringLiteral("certificate layout"));
        file.error.isEmpty())
        read = readLayoutFile(file.bytes);
    else
        read.error = file.error;
    if (!read.ok()) {
        // Both texts go into one arg() call, so a file name that contains "%2" is not filled in by
        // mistake.
        const QString message = QStringLiteral(
                                    "%1 is not a certificate layout and was not "
                                    "imported. %2")
                                    .arg(QFileInfo(path).fileName(), read.error);
        showError(message);
        return false;
    }
    // Replaces all entries in the form, unsaved ones too, but leaves the database as it is until
    // save().
    show(read.layout);
    snack(QStringLiteral("%1 is in the form; Save keeps it").arg(QFileInfo(path).fileName()));
    return true;
}

DialogOverlay* configureCertificates() {
    Navigator* nav = Navigator::instance();
    // The widget is created only when there is a navigator to show it; without one the result is
    // null.
    return nav ? nav->showDialog(new CertificateSettings) : nullptr;
}

SettingsSection* certificatesCard(int height) {
    auto* line = text(summary(storedLayout(DB::certificateLayout).layout),
                      {.color = theme::secondaryText, .size = std::nullopt, .weight = 400});
    line->setWordWrap(true);
    line->setObjectName(QStringLiteral("certificatesSummary"));
    auto* card = new SettingsSection(
        QStringLiteral("Certificates"), {line}, height, [] { configureCertificates(); },
        QStringLiteral("star"));
    card->setObjectName(QStringLiteral("certificatesCard"));
    // The line follows the stored layout, saved here or imported.
    if (DB::certificateLayout) {
        // The watch belongs to the card and ends with it; naming `line` as the context below also
        // ends the connection when the label goes.
        auto* watch = new BoxWatch(*DB::certificateLayout, card);
        QObject::connect(watch, &BoxWatch::changed, line, [line] {
            // The layout is read from the box again, since the handler takes no data from the
            // signal.
            line->setText(summary(storedLayout(DB::certificateLayout).layout));
        });
    }
    return card;
}
