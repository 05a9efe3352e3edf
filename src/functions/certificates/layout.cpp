/*
 * Turns the certificate layout into its JSON text and back, checks whether a layout can be kept,
 * and keeps it as one entry in a box. Reading starts from the defaults, goes through FileReader,
 * which checks members and kinds of value, and ends in layoutError(), which checks the values
 * themselves. Storing runs the same layoutError() before it writes what layoutJson() produces.
 * Checks stop at the first problem and hand back its message. The tables of fields and texts in
 * the header drive the checks, the reader and the writer, so their entries must stay in the order
 * of their enums.
 */
#include "functions/certificates/layout.h"

#include <boxstore/value.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "data/tables.h"

namespace {

using Json = nlohmann::ordered_json;

// Millimetres in one point: 72 points make an inch of 25.4 mm, so 26 pt is about 9.17 mm.
constexpr double kPointMm = 25.4 / 72.0;
constexpr double kMinSize = 4, kMaxSize = 96;
// Counted as QString::size() counts, in UTF-16 units, so a character outside the basic plane takes
// two.
constexpr qsizetype kMaxText = 200;
// The one entry that storedLayout() reads and storeLayout() replaces.
const boxstore::Key kLayoutKey{std::string("layout")};

// Passes the length along, because a string_view need not end in a zero byte.
QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

struct PageChoice {
    std::string_view key;
    double width, height;  // mm, portrait
};
// Used by layoutError() to accept a page key and by pageSizeMm() to find its size. The refusal
// message in layoutError() spells the three keys out itself, so it has to change along with this
// table.
constexpr std::array<PageChoice, 3> kPages{{
    {"a4", 210, 297},
    {"a5", 148, 210},
    {"letter", 215.9, 279.4},
}};

// Serves both directions: alignKey() writes these words, and readLayoutFile() accepts no others.
constexpr std::array<std::pair<FieldAlign, std::string_view>, 3> kAligns{{
    {FieldAlign::Left, "left"},
    {FieldAlign::Centre, "centre"},
    {FieldAlign::Right, "right"},
}};

std::string_view alignKey(FieldAlign align) {
    for (const auto& [a, key] : kAligns)
        if (a == align) return key;
    // Reached only by a value outside the enum; the word matches the default alignment of
    // CertificateField.
    return "centre";
}

// A length as the messages write it: at most one decimal ("12", "12.5").
QString mm(double v) {
    // The number of decimals depends on the value before rounding: 12 gives "12", 12.46 gives
    // "12.5", and 12.04 gives "12.0".
    return QString::number(std::round(v * 10) / 10, 'f', v == std::round(v) ? 0 : 1);
}

// Returns the first problem of one field's box, or an empty text. A field that is not visible is
// checked like the others.
QString fieldError(const CertificateLayout& layout, const FieldInfo& info) {
    const CertificateField& f = layout.field(info.id);
    const QString name = fromView(info.label);
    const QSizeF page = layout.pageSizeMm();
    auto finite = [](double v) { return std::isfinite(v); };
    // Has to come first: NaN compares false with everything, so it would slip through each of the
    // range checks below.
    if (!finite(f.x) || !finite(f.y) || !finite(f.width) || !finite(f.height) || !finite(f.size))
        return QStringLiteral("%1: every position and size must be a number.").arg(name);
    if (f.x < 0)
        return QStringLiteral("%1: its box starts left of the page (x is %2 mm).")
            .arg(name, mm(f.x));
    if (f.y < 0)
        return QStringLiteral("%1: its box starts above the page (y is %2 mm).").arg(name, mm(f.y));
    if (f.width <= 0) return QStringLiteral("%1: its box needs a width above 0 mm.").arg(name);
    if (f.height <= 0) return QStringLiteral("%1: its box needs a height above 0 mm.").arg(name);
    // The small allowance absorbs binary rounding in the sum, so a box ending exactly at the edge
    // is accepted. On a page 297 mm wide, x 105 with width 200 reaches 305 mm and is refused.
    if (f.x + f.width > page.width() + 1e-9)
        return QStringLiteral(
                   "%1: its box reaches %2 mm from the left edge, past the page's "
                   "width of %3 mm.")
            .arg(name, mm(f.x + f.width), mm(page.width()));
    if (f.y + f.height > page.height() + 1e-9)
        return QStringLiteral(
                   "%1: its box reaches %2 mm from the top edge, past the page's "
                   "height of %3 mm.")
            .arg(name, mm(f.y + f.height), mm(page.height()));
    if (f.size < kMinSize || f.size > kMaxSize)
        return QStringLiteral("%1: the text size %2 pt is outside 4 to 96 pt.")
            .arg(name, mm(f.size));
    // Compares in millimetres: 26 pt is about 9.2 mm and fits a box of 14 mm, while 45 pt is about
    // 15.9 mm and does not.
    if (f.size * kPointMm > f.height + 1e-9)
        return QStringLiteral("%1: text of %2 pt (%3 mm) is taller than its box of %4 mm.")
            .arg(name, mm(f.size), mm(f.size * kPointMm), mm(f.height));
    return {};
}

// Reading the file: each reader names the member it refuses.
struct FileReader {
    QString error;

    // Keeps the first message if called again, and returns false so that a reader can refuse in a
    // single return statement.
    bool fail(const QString& text) {
        if (error.isEmpty()) error = text;
        return false;
    }

    // The object's members are exactly `keys`, in any order.
    template <class Keys, class KeyOf>
    bool exactMembers(const Json& object, const QString& where, const Keys& keys, KeyOf keyOf) {
        if (!object.is_object()) return fail(QStringLiteral("%1 is not an object.").arg(where));
        // Unknown names are looked for before missing ones, so a misspelt member is reported by
        // the name the file uses rather than as lacking.
        for (const auto& [name, value] : object.items()) {
            bool known = false;
            for (const auto& k : keys) known = known || keyOf(k) == name;
            if (!known)
                return fail(QStringLiteral("%1 names \"%2\", which no certificate layout has.")
                                .arg(where, QString::fromStdString(name)));
        }
        for (const auto& k : keys)
            if (!object.contains(std::string(keyOf(k))))
                return fail(QStringLiteral("%1 lacks \"%2\".").arg(where, fromView(keyOf(k))));
        return true;
    }

    bool number(const Json& v, const QString& where, double& out) {
        // Whole numbers pass as well as fractions, so 86 is read as 86.0.
        if (!v.is_number()) return fail(QStringLiteral("%1 is not a number.").arg(where));
        out = v.get<double>();
        return true;
    }
    bool boolean(const Json& v, const QString& where, bool& out) {
        if (!v.is_boolean()) return fail(QStringLiteral("%1 is not true or false.").arg(where));
        out = v.get<bool>();
        return true;
    }
    bool text(const Json& v, const QString& where, QString& out) {
        if (!v.is_string()) return fail(QStringLiteral("%1 is not a text.").arg(where));
        out = QString::fromStdString(v.get<std::string>());
        return true;
    }
    bool texts(const Json& v, const QString& where, QStringList& out) {
        if (!v.is_array()) return fail(QStringLiteral("%1 is not a list.").arg(where));
        // The list arrives holding the default places or grades; without clearing, the file's
        // values would be added after them.
        out.clear();
        for (const Json& item : v) {
            QString t;
            // The phrase completes the message of text(): "rule" "places" holds a value that is
            // not a text.
            if (!text(item, where + QStringLiteral(" holds a value that"), t)) return false;
            out << t;
        }
        return true;
    }
};

}  // namespace

// Indexes by the enum's value, which is right only while the table lists its entries in enum
// order; CertificateLayout::field() and text() depend on the same order.
const FieldInfo& fieldInfo(FieldId id) { return kCertificateFields[std::size_t(id)]; }
const TextInfo& textInfo(TextId id) { return kCertificateTexts[std::size_t(id)]; }

CertificateLayout CertificateLayout::defaults() {
    CertificateLayout out;
    // An A4 landscape form (297 x 210 mm): the lines centred in the middle of the sheet, the
    // number and the reprint mark top right, the date bottom left above the signatures.
    auto set = [&](FieldId id, double x, double y, double w, double h, double size,
                   FieldAlign align) { out.field(id) = {x, y, w, h, size, align, true}; };
    set(FieldId::Name, 48.5, 86, 200, 14, 26, FieldAlign::Centre);
    set(FieldId::Team, 48.5, 102, 200, 9, 15, FieldAlign::Centre);
    set(FieldId::Program, 48.5, 124, 200, 9, 15, FieldAlign::Centre);
    set(FieldId::Section, 48.5, 134, 200, 7, 12, FieldAlign::Centre);
    set(FieldId::Place, 48.5, 145, 98, 9, 15, FieldAlign::Right);
    set(FieldId::Grade, 150.5, 145, 98, 9, 15, FieldAlign::Left);
    set(FieldId::Date, 30, 170, 70, 7, 11, FieldAlign::Left);
    set(FieldId::Number, 207, 16, 60, 6, 10, FieldAlign::Right);
    set(FieldId::Duplicate, 207, 23, 60, 6, 10, FieldAlign::Right);
    for (const TextInfo& info : kCertificateTexts) out.text(info.id) = fromView(info.byDefault);
    return out;
}

QSizeF CertificateLayout::pageSizeMm() const {
    // The A4 size stands in for a page key the table lacks, which is why layoutError() checks the
    // key before it measures any field.
    QSizeF size(210, 297);
    for (const PageChoice& p : kPages)
        if (fromView(p.key) == page) size = QSizeF(p.width, p.height);
    // The table holds portrait sizes, so landscape swaps them: A4 becomes 297 wide and 210 high.
    return landscape ? size.transposed() : size;
}

QString layoutError(const CertificateLayout& layout) {
    bool knownPage = false;
    for (const PageChoice& p : kPages) knownPage = knownPage || fromView(p.key) == layout.page;
    if (!knownPage)
        return QStringLiteral("Page format: \"%1\" is not a4, a5 or letter.").arg(layout.page);
    if (QString e = ruleError(layout.rule); !e.isEmpty()) return e;
    // Only pre-printed forms place the fields; designed paper lays itself out.
    if (layout.paper == PaperKind::PrePrinted)
        for (const FieldInfo& info : kCertificateFields)
            if (QString e = fieldError(layout, info); !e.isEmpty()) return e;
    // Texts are checked for both kinds of paper; one of exactly 200 passes.
    for (const TextInfo& info : kCertificateTexts)
        if (layout.text(info.id).size() > kMaxText)
            return QStringLiteral("%1: the text is %2 characters long; at most %3 fit.")
                .arg(fromView(info.label))
                .arg(layout.text(info.id).size())
                .arg(kMaxText);
    return {};
}

QByteArray layoutJson(const CertificateLayout& layout) {
    // An ordered_json object keeps the order of insertion, so the order of these assignments is
    // the order of members in the file.
    Json j = Json::object();
    j["paper"] = layout.paper == PaperKind::Designed ? "designed" : "preprinted";
    j["page"] = layout.page.toStdString();
    j["landscape"] = layout.landscape;
    j["markDuplicates"] = layout.markDuplicates;
    Json rule = Json::object();
    rule["places"] = Json::array();
    for (const QString& p : layout.rule.places) rule["places"].push_back(p.toStdString());
    rule["grades"] = Json::array();
    for (const QString& g : layout.rule.grades) rule["grades"].push_back(g.toStdString());
    j["rule"] = rule;
    Json fields = Json::object();
    for (const FieldInfo& info : kCertificateFields) {
        const CertificateField& f = layout.field(info.id);
        Json field = Json::object();
        field["x"] = f.x;
        field["y"] = f.y;
        field["width"] = f.width;
        field["height"] = f.height;
        field["size"] = f.size;
        field["align"] = std::string(alignKey(f.align));
        field["visible"] = f.visible;
        fields[std::string(info.key)] = field;
    }
    j["fields"] = fields;
    Json texts = Json::object();
    for (const TextInfo& info : kCertificateTexts)
        texts[std::string(info.key)] = layout.text(info.id).toStdString();
    j["texts"] = texts;
    return QByteArray::fromStdString(j.dump(2) + "\n");
}

// A refused file gives the defaults together with the error, not a half-read layout. Empty input
// fails in the parser and is reported as not JSON.
LayoutRead readLayoutFile(const QByteArray& bytes) {
    LayoutRead out;
    out.layout = CertificateLayout::defaults();
    Json j;
    try {
        j = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& e) {
        out.error = QStringLiteral("The file is not JSON (%1).").arg(QString::fromUtf8(e.what()));
        return out;
    }
    FileReader r;
    // An alias into the result: the values are written in place as they are read, so a refusal
    // midway leaves defaults and file values mixed until the reset below.
    CertificateLayout& l = out.layout;
    constexpr std::array<std::string_view, 7> top{"paper", "page",   "landscape", "markDuplicates",
                                                  "rule",  "fields", "texts"};
    auto same = [](std::string_view k) { return k; };
    // A lambda, so that every refusal inside it leaves by one return and meets the same reset.
    auto readAll = [&]() -> bool {
        // Must precede the lookups: indexing a missing member would insert a null here, and is not
        // allowed at all on the const references used further down.
        if (!r.exactMembers(j, QStringLiteral("The file"), top, same)) return false;
        QString paper;
        if (!r.text(j["paper"], QStringLiteral("\"paper\""), paper)) return false;
        if (paper == QLatin1String("designed"))
            l.paper = PaperKind::Designed;
        else if (paper == QLatin1String("preprinted"))
            l.paper = PaperKind::PrePrinted;
        else
            return r.fail(
                QStringLiteral("\"paper\" is \"%1\", not designed or preprinted.").arg(paper));
        // Any text is taken as the page at this point; a page such as "a3" is refused later by
        // layoutError().
        if (!r.text(j["page"], QStringLiteral("\"page\""), l.page) ||
            !r.boolean(j["landscape"], QStringLiteral("\"landscape\""), l.landscape) ||
            !r.boolean(j["markDuplicates"], QStringLiteral("\"markDuplicates\""), l.markDuplicates))
            return false;
        constexpr std::array<std::string_view, 2> ruleKeys{"places", "grades"};
        const Json& rule = j["rule"];
        if (!r.exactMembers(rule, QStringLiteral("\"rule\""), ruleKeys, same) ||
            !r.texts(rule["places"], QStringLiteral("\"rule\" \"places\""), l.rule.places) ||
            !r.texts(rule["grades"], QStringLiteral("\"rule\" \"grades\""), l.rule.grades))
            return false;
        const Json& fields = j["fields"];
        if (!r.exactMembers(fields, QStringLiteral("\"fields\""), kCertificateFields,
                            [](const FieldInfo& i) { return i.key; }))
            return false;
        constexpr std::array<std::string_view, 7> fieldKeys{"x",    "y",     "width",  "height",
                                                            "size", "align", "visible"};
        for (const FieldInfo& info : kCertificateFields) {
            const Json& field = fields[std::string(info.key)];
            const QString where = QStringLiteral("The field \"%1\"").arg(fromView(info.key));
            if (!r.exactMembers(field, where, fieldKeys, same)) return false;
            CertificateField& f = l.field(info.id);
            QString align;
            if (!r.number(field["x"], where + QStringLiteral(" \"x\""), f.x) ||
                !r.number(field["y"], where + QStringLiteral(" \"y\""), f.y) ||
                !r.number(field["width"], where + QStringLiteral(" \"width\""), f.width) ||
                !r.number(field["height"], where + QStringLiteral(" \"height\""), f.height) ||
                !r.number(field["size"], where + QStringLiteral(" \"size\""), f.size) ||
                !r.text(field["align"], where + QStringLiteral(" \"align\""), align) ||
                !r.boolean(field["visible"], where + QStringLiteral(" \"visible\""), f.visible))
                return false;
            bool known = false;
            for (const auto& [a, key] : kAligns)
                if (fromView(key) == align) {
                    f.align = a;
                    known = true;
                }
            if (!known)
                return r.fail(QStringLiteral("%1 \"align\" is \"%2\", not left, centre or right.")
                                  .arg(where, align));
        }
        const Json& texts = j["texts"];
        if (!r.exactMembers(texts, QStringLiteral("\"texts\""), kCertificateTexts,
                            [](const TextInfo& i) { return i.key; }))
            return false;
        for (const TextInfo& info : kCertificateTexts)
            if (!r.text(texts[std::string(info.key)],
                        QStringLiteral("The text \"%1\"").arg(fromView(info.key)), l.text(info.id)))
                return false;
        return true;
    };
    // Puts back the defaults over whatever was already read.
    if (!readAll()) {
        out.layout = CertificateLayout::defaults();
        out.error = r.error;
        return out;
    }
    // Here the members and kinds are right, and the values are judged: page, rule, lengths of
    // texts and, on pre-printed forms, the boxes.
    if (QString e = layoutError(l); !e.isEmpty()) {
        out.layout = CertificateLayout::defaults();
        out.error = e;
    }
    return out;
}

// A null box and a box without the entry both give the defaults with no error; an entry that is
// not a text or is refused gives the defaults with one.
LayoutRead storedLayout(const boxstore::Box* box) {
    LayoutRead out;
    out.layout = CertificateLayout::defaults();
    if (!box) return out;
    const auto stored = box->get(kLayoutKey);
    if (!stored) return out;
    if (!stored->isText()) {
        out.error = QStringLiteral("The stored certificate layout is not a text.");
        return out;
    }
    // Replaces the whole result, layout and error together.
    out = readLayoutFile(QByteArray::fromStdString(stored->asText()));
    if (!out.ok())
        out.error = QStringLiteral("The stored certificate layout cannot be read: ") + out.error;
    return out;
}

QString storeLayout(boxstore::Box& box, const CertificateLayout& layout) {
    // Checked before the write, so a refused layout leaves the stored entry as it was.
    if (QString e = layoutError(layout); !e.isEmpty()) return e;
    box.put(kLayoutKey, boxstore::Value(layoutJson(layout).toStdString()));
    return {};
}

// Compares the text exactly: "1" gives the layout's words, while "01", "4" or an empty place comes
// back unchanged.
QString placeInWords(const CertificateLayout& layout, const QString& place) {
    if (place == QLatin1String("1")) return layout.text(TextId::FirstPlace);
    if (place == QLatin1String("2")) return layout.text(TextId::SecondPlace);
    if (place == QLatin1String("3")) return layout.text(TextId::ThirdPlace);
    return place;
}

QString gradeInWords(const CertificateLayout& layout, const QString& grade) {
    if (grade.isEmpty()) return {};
    // A grade the table does not know keeps its stored value as its label.
    QString label = grade;
    for (const TableEntry& entry : grades)
        if (fromView(entry.value) == grade) label = fromView(entry.label);
    const QString prefix = layout.text(TextId::GradePrefix);
    // An emptied prefix gives the label alone, without a leading space.
    return prefix.isEmpty() ? label : prefix + QLatin1Char(' ') + label;
}
