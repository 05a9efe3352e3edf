#pragma once
// The certificate layout: which paper the office prints on, the page format, where each field
// sits on a pre-printed form, the rule of who gets a certificate, the texts of the designed
// certificate, and whether a reprint is marked "Duplicate".
//
// It is kept in the box "certificateLayoutBox" (DB::certificateLayout) as one entry, "layout",
// whose value is the layout file's text, and shared between desks as that file: a JSON object
// with every member below in this order (readLayoutFile refuses one that lacks a member or names
// an unknown one, as the point table file does). zelvari-export reads the same entry.
//
//   {"paper": "designed" | "preprinted", "page": "a4" | "a5" | "letter", "landscape": true,
//    "markDuplicates": false,
//    "rule": {"places": ["1", "2", "3"], "grades": ["aplus", "a"]},
//    "fields": {"name": {"x": 48.5, "y": 86, "width": 200, "height": 14, "size": 26,
//                        "align": "centre", "visible": true}, ... one per field, in field order},
//    "texts": {"title": "Certificate of Merit", ... one per text, in text order}}
//
// Positions and sizes of boxes are millimetres from the page's top left corner; "size" is the
// text's size in points.

#include <boxstore/box.h>

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <array>
#include <string_view>

#include "functions/certificates/rule.h"

enum class PaperKind {
    Designed,    // the application draws the whole certificate
    PrePrinted,  // only the field texts, at their positions, on the office's printed forms
};

enum class FieldAlign { Left, Centre, Right };

// The texts a certificate prints, each a field of a pre-printed form.
enum class FieldId { Name, Team, Program, Section, Place, Grade, Date, Number, Duplicate };

struct FieldInfo {
    FieldId id;
    std::string_view key;    // its member in the layout file
    std::string_view label;  // as the office sees it, in messages and on the alignment page
};
inline constexpr std::array<FieldInfo, 9> kCertificateFields{{
    {FieldId::Name, "name", "Student's name"},
    {FieldId::Team, "team", "Team"},
    {FieldId::Program, "program", "Program"},
    {FieldId::Section, "section", "Section"},
    {FieldId::Place, "place", "Place"},
    {FieldId::Grade, "grade", "Grade"},
    {FieldId::Date, "date", "Date"},
    {FieldId::Number, "number", "Certificate number"},
    {FieldId::Duplicate, "duplicate", "Duplicate mark"},
}};

// The texts the office may change, with the designed certificate's defaults.
enum class TextId {
    Title,
    PresentedTo,
    AwardedFor,
    FirstPlace,
    SecondPlace,
    ThirdPlace,
    GradePrefix,
    ProgramPrefix,
    DateLabel,
    Date,
    NumberLabel,
    Duplicate,
    FirstSignature,
    SecondSignature,
};

struct TextInfo {
    TextId id;
    std::string_view key;
    std::string_view label;
    std::string_view byDefault;
};
inline constexpr std::array<TextInfo, 14> kCertificateTexts{{
    {TextId::Title, "title", "Title", "Certificate of Merit"},
    {TextId::PresentedTo, "presentedTo", "Line above the name", "This certificate is presented to"},
    {TextId::AwardedFor, "awardedFor", "Line above the place and grade", "for winning"},
    {TextId::FirstPlace, "firstPlace", "Place 1 in words", "First Place"},
    {TextId::SecondPlace, "secondPlace", "Place 2 in words", "Second Place"},
    {TextId::ThirdPlace, "thirdPlace", "Place 3 in words", "Third Place"},
    {TextId::GradePrefix, "gradePrefix", "Word before the grade", "Grade"},
    {TextId::ProgramPrefix, "programPrefix", "Word before the program", "in"},
    {TextId::DateLabel, "dateLabel", "Word before the date", "Date"},
    // Empty: the day the certificate is printed.
    {TextId::Date, "date", "Date (empty: the day of printing)", ""},
    {TextId::NumberLabel, "numberLabel", "Word before the number", "No."},
    {TextId::Duplicate, "duplicate", "Reprint mark", "Duplicate"},
    {TextId::FirstSignature, "firstSignature", "First signature line",
     "Programme Committee Convener"},
    {TextId::SecondSignature, "secondSignature", "Second signature line", "General Convener"},
}};

struct CertificateField {
    double x = 0, y = 0;           // mm from the page's top left corner to the box's
    double width = 0, height = 0;  // mm
    double size = 12;              // pt
    FieldAlign align = FieldAlign::Centre;
    bool visible = true;

    friend bool operator==(const CertificateField&, const CertificateField&) = default;
};

struct CertificateLayout {
    PaperKind paper = PaperKind::Designed;
    QString page = QStringLiteral("a4");  // "a4", "a5" or "letter"
    bool landscape = true;
    bool markDuplicates = false;
    CertificateRule rule;
    std::array<CertificateField, kCertificateFields.size()> fields{};
    std::array<QString, kCertificateTexts.size()> texts;

    // The layout of a fresh installation: designed paper, A4 landscape, places 1, 2, 3 and
    // grades A+ and A, the default texts, fields laid out for an A4 landscape form.
    static CertificateLayout defaults();

    const CertificateField& field(FieldId id) const { return fields[std::size_t(id)]; }
    CertificateField& field(FieldId id) { return fields[std::size_t(id)]; }
    const QString& text(TextId id) const { return texts[std::size_t(id)]; }
    QString& text(TextId id) { return texts[std::size_t(id)]; }
    // The page in millimetres, exchanged for landscape.
    QSizeF pageSizeMm() const;

    friend bool operator==(const CertificateLayout&, const CertificateLayout&) = default;
};

const FieldInfo& fieldInfo(FieldId id);
const TextInfo& textInfo(TextId id);

// Why `layout` cannot be kept, naming the field or text and what is wrong with it ("Team: its
// box reaches 305 mm from the left edge, past the page's width of 297 mm."); empty when it can.
// On pre-printed forms, boxes lie on the page, with width and height above 0, and text sizes are
// from 4 to 96 pt and no taller than their box (designed paper places no fields, so their
// values wait until the paper changes); texts of at most 200 characters; the rule as ruleError()
// checks it.
QString layoutError(const CertificateLayout& layout);

// The layout file's bytes: the JSON above indented by two spaces, ending in a line break.
QByteArray layoutJson(const CertificateLayout& layout);

struct LayoutRead {
    CertificateLayout layout;
    QString error;  // why the file was refused, naming what is wrong; empty when it was read
    bool ok() const { return error.isEmpty(); }
};

// Reads a layout file: refused when it is not JSON, lacks a member, names one it does not know,
// holds a value of the wrong kind, or holds a layout that layoutError() refuses.
LayoutRead readLayoutFile(const QByteArray& bytes);

// The layout the box holds, or the defaults when it holds none. A stored layout that cannot be
// read (only a hand-edited box holds one) gives the defaults with the reason in `error`.
LayoutRead storedLayout(const boxstore::Box* box);

// Stores `layout` in one write, after layoutError(): returns the refusal, and then the box is
// unchanged. A failed write throws boxstore::BoxError; the box is unchanged then too.
QString storeLayout(boxstore::Box& box, const CertificateLayout& layout);

// The words for a place as the layout spells them ("First Place"), the place itself for any
// other; the label of a grade with the layout's prefix ("Grade A+"); "" for an empty one.
QString placeInWords(const CertificateLayout& layout, const QString& place);
QString gradeInWords(const CertificateLayout& layout, const QString& grade);
