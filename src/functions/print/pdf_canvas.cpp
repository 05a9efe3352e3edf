#include "functions/print/pdf_canvas.h"

#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QThreadStorage>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "assets.h"
#include "pdf_info.h"

namespace print {

namespace {

// The vendored faces the documents are set in, as compiled into the resources.
const char* const kFaceFiles[] = {
    "LiberationSans-Regular.ttf",    "LiberationSans-Bold.ttf",    "PlayfairDisplay-Regular.ttf",
    "NotoSansMalayalam-Regular.ttf", "NotoSansMalayalam-Bold.ttf", "NotoSansArabic-Regular.ttf",
    "NotoSansArabic-Bold.ttf",
};
const char* const kMalayalamFamily = "Noto Sans Malayalam";
const char* const kArabicFamily = "Noto Sans Arabic";

// Helvetica's ascender and descender (its font metrics: 718 and 207 per 1000): the line of the
// body face, whose widths Liberation Sans shares.
constexpr double kBodyAscent = 0.718;
constexpr double kBodyDescent = 0.207;

// A fontconfig configuration that knows the vendored faces and nothing else, so that no face of
// the machine ever reaches a document. fontconfig, and Pango's HarfBuzz faces after it, read the
// faces from files, so they are copied out of the resources into the user's cache folder, each
// named by its content and written atomically: every run (and every process at once) reuses the
// same copies, a process ended at any point leaves nothing half written, and a changed face gets
// a name of its own. The configuration itself is left to the end of the process: font maps of
// other threads use it.
struct FaceSet {
    FcConfig* config = FcConfigCreate();
    bool hasTitleFace = false;

    FaceSet() {
        const QDir folder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                          QStringLiteral("/fonts"));
        folder.mkpath(QStringLiteral("."));
        for (const char* name : kFaceFiles) {
            const QString path = cachedFace(folder, QString::fromLatin1(name));
            if (path.isEmpty()) continue;
            if (FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(
                                                   QFile::encodeName(path).constData())) &&
                QLatin1String(name).startsWith(QLatin1String("Playfair")))
                hasTitleFace = true;
        }
    }

    // The path of the cached copy of the resource face `name`, written when it is not there yet;
    // empty when it cannot be read or written.
    static QString cachedFace(const QDir& folder, const QString& name) {
        QFile in(QStringLiteral(":/fonts/") + name);
        if (!in.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = in.readAll();
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16));
        const QString path = folder.filePath(hash + QLatin1Char('-') + name);
        if (QFileInfo(path).size() == bytes.size()) return path;
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            return {};
        return path;
    }
};

const FaceSet& faceSet() {
    static const FaceSet set;
    return set;
}

// One Pango context per thread (Pango's font maps are not shared between threads), measuring in
// unhinted outline metrics so that a layout measures as it prints at any size.
//
// A worker thread of Qt's lets go of its context as it finishes, while every library is still
// loaded. The main thread's context is kept to the end of the process instead: anything that
// would release it then (a thread_local's destructor, Qt's own thread data) runs while the
// libraries are being unloaded, after GLib and Pango have gone and Pango's font-matching threads
// have been ended, and the release then waits for those threads forever (the Windows build kept
// running, windowless, once a document had been laid out).
struct PangoThreadContext {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    PangoThreadContext() {
        map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), faceSet().config);
        context = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context, FALSE);
        pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
        pango_cairo_context_set_resolution(context, 72);
    }
    PangoThreadContext(const PangoThreadContext&) = delete;
    PangoThreadContext& operator=(const PangoThreadContext&) = delete;
    ~PangoThreadContext() {
        g_object_unref(context);
        g_object_unref(map);
    }
};

// What QThreadStorage deletes when a thread ends: the thread's context, unless it is the main
// thread's (or a thread's of a process without a QCoreApplication), which is never released.
struct PangoContextSlot {
    PangoThreadContext* owned = nullptr;
    PangoContext* context = nullptr;
    PangoContextSlot() {
        auto* made = new PangoThreadContext;
        context = made->context;
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread()) owned = made;
    }
    PangoContextSlot(const PangoContextSlot&) = delete;
    PangoContextSlot& operator=(const PangoContextSlot&) = delete;
    ~PangoContextSlot() { delete owned; }
};

PangoContext* pangoContext() {
    static QThreadStorage<PangoContextSlot*> perThread;
    if (!perThread.hasLocalData()) perThread.setLocalData(new PangoContextSlot);
    return perThread.localData()->context;
}

QByteArray familyOf(Face face) {
    if (face == Face::Title && faceSet().hasTitleFace) return QByteArrayLiteral("Playfair Display");
    return QByteArrayLiteral("Liberation Sans");
}

PangoFontDescription* description(const QByteArray& family, double size, bool bold) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, family.constData());
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, PANGO_STYLE_NORMAL);
    return d;
}

struct LineMetrics {
    double ascent = 0;
    double descent = 0;
};

LineMetrics faceLine(Face face, double size, bool bold) {
    if (familyOf(face) == "Liberation Sans") return {kBodyAscent * size, kBodyDescent * size};
    PangoFontDescription* d = description(familyOf(face), size, bold);
    PangoFontMetrics* metrics = pango_context_get_metrics(pangoContext(), d, nullptr);
    const LineMetrics line{pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE),
                           pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE)};
    pango_font_metrics_unref(metrics);
    pango_font_description_free(d);
    return line;
}

// The byte ranges of the text set in a script's own face: runs of Malayalam or Arabic letters,
// with the spaces, digits and marks between letters of the same run.
struct ScriptRun {
    GUnicodeScript script;
    guint start;
    guint end;
};

// Pango and cairo end a text at a NUL, whatever length they are given: a NUL from the server is
// shown as the console shows it, "\x00", so that nothing after it is lost.
QString withVisibleNul(const QString& text) {
    if (!text.contains(QChar(u'\0'))) return text;
    QString out = text;
    out.replace(QChar(u'\0'), QStringLiteral("\\x00"));
    return out;
}

std::vector<ScriptRun> scriptRuns(const QByteArray& utf8) {
    std::vector<ScriptRun> runs;
    const char* begin = utf8.constData();
    const char* end = begin + utf8.size();
    GUnicodeScript current = G_UNICODE_SCRIPT_COMMON;
    guint runStart = 0;
    guint lastStrong = 0;  // end of the last letter of the current run
    for (const char* p = begin; p < end; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        GUnicodeScript script = g_unichar_get_script(c);
        const guint at = guint(p - begin);
        const guint after = guint(g_utf8_next_char(p) - begin);
        if (script == G_UNICODE_SCRIPT_COMMON || script == G_UNICODE_SCRIPT_INHERITED) {
            // Joiners and marks belong to the letter before them.
            if (script == G_UNICODE_SCRIPT_INHERITED && current != G_UNICODE_SCRIPT_COMMON)
                lastStrong = after;
            continue;
        }
        if (script != G_UNICODE_SCRIPT_MALAYALAM && script != G_UNICODE_SCRIPT_ARABIC)
            script = G_UNICODE_SCRIPT_COMMON;
        if (script != current) {
            if (current != G_UNICODE_SCRIPT_COMMON) runs.push_back({current, runStart, lastStrong});
            current = script;
            runStart = at;
        }
        lastStrong = after;
    }
    if (current != G_UNICODE_SCRIPT_COMMON) runs.push_back({current, runStart, lastStrong});
    return runs;
}

// A run's glyphs that stand for the same letters, in the order the glyph string holds them
// (left to right on the page); the letters are bytes [start, end) of the run's text.
struct GlyphCluster {
    int firstGlyph;
    int glyphCount;
    int start;
    int end;
};

std::vector<GlyphCluster> glyphClusters(const PangoGlyphItem* run) {
    const PangoGlyphString* glyphs = run->glyphs;
    // A cluster's letters run from its offset to the next larger offset of the run.
    std::vector<int> starts(glyphs->log_clusters, glyphs->log_clusters + glyphs->num_glyphs);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::vector<GlyphCluster> clusters;
    for (int i = 0; i < glyphs->num_glyphs;) {
        const int start = glyphs->log_clusters[i];
        int next = i + 1;
        while (next < glyphs->num_glyphs && glyphs->log_clusters[next] == start) ++next;
        const auto after = std::upper_bound(starts.begin(), starts.end(), start);
        clusters.push_back(
            {i, next - i, start, after == starts.end() ? run->item->length : *after});
        i = next;
    }
    return clusters;
}

// Draws one run of a line so that readers of PDF text give its letters back as they were typed.
//
// Pango hands cairo a right-to-left run with its clusters backward, and cairo then writes the
// glyphs in logical order, right to left across the page. Readers that take a line's glyphs in
// the order the page writes them and reorder the line themselves (pdfium: Chrome, Edge, Qt Pdf)
// reverse each word of that. Such a run is handed over left to right with its clusters forward
// instead, each cluster's letters the text of its glyphs. Readers reverse a right-to-left word
// as a whole, across the letters of a glyph that stands for several (the lam-alef ligature) too,
// so a cluster's letters are written reversed to come back in the order they were typed.
//
// Marks drawn above or below a letter (Arabic vowel signs) are glyphs of their own, raised or
// lowered; readers take them for letters of a line of their own or put spaces around them. A
// right-to-left word with marks is written as one cluster, its letters the text of all its
// glyphs, starting with a letter on the line.
//
// cairo writes a space in a face's Latin subset, apart from the glyphs around it, and pdfium
// drops a space written alone (it has no ink) and looks for the gap between words instead,
// measured from the box of the word's last glyph. After a mark with no advance of its own (the
// Malayalam virama ending "മുഹമ്മദ്") that gap looks too narrow, and the two words run together.
// Such a space is written as part of the cluster before it, so that its letter is in that
// cluster's text.
//
// The glyphs and their positions are the same either way.
void showRun(cairo_t* cr, const char* text, PangoGlyphItem* run) {
    const PangoItem* item = run->item;
    const PangoGlyphString* glyphs = run->glyphs;
    const char* itemText = text + item->offset;
    const bool rightToLeft = item->analysis.level & 1;
    const std::vector<GlyphCluster> clusters = glyphClusters(run);
    auto isSpace = [&](const GlyphCluster& c) {
        return c.end - c.start == 1 && itemText[c.start] == ' ';
    };
    auto advance = [&](const GlyphCluster& c) {
        int width = 0;
        for (int g = c.firstGlyph; g < c.firstGlyph + c.glyphCount; ++g)
            width += glyphs->glyphs[g].geometry.width;
        return width;
    };
    auto spaceAfterMark = [&](const GlyphCluster& c) {
        return c.firstGlyph > 0 && isSpace(c) &&
               glyphs->glyphs[c.firstGlyph - 1].geometry.width == 0;
    };
    bool rewritten = rightToLeft;
    for (std::size_t k = 0; k < clusters.size() && !rewritten; ++k)
        rewritten = spaceAfterMark(clusters[k]);
    if (!rewritten) {
        pango_cairo_show_glyph_item(cr, text, run);
        return;
    }

    PangoGlyphItem* forward = pango_glyph_item_copy(run);
    PangoGlyphInfo* out = forward->glyphs->glyphs;
    // The words of the run, each a list of clusters; a space is a word of its own. In a
    // right-to-left run a word with marks becomes one cluster, its first glyph a letter: the
    // glyph string holds a letter's marks left of it, so they are moved after it, each keeping
    // its place on the page (a mark has no advance, so only its offset changes).
    std::vector<GlyphCluster> units;
    for (std::size_t k = 0; k < clusters.size();) {
        if (!rightToLeft || isSpace(clusters[k])) {
            units.push_back(clusters[k++]);
            continue;
        }
        std::size_t end = k;
        bool marks = false;
        while (end < clusters.size() && !isSpace(clusters[end])) {
            marks = marks || advance(clusters[end]) == 0;
            ++end;
        }
        if (!marks) {
            units.insert(units.end(), clusters.begin() + std::ptrdiff_t(k),
                         clusters.begin() + std::ptrdiff_t(end));
            k = end;
            continue;
        }
        GlyphCluster word{clusters[k].firstGlyph, 0, clusters[k].start, clusters[k].end};
        int at = word.firstGlyph;
        for (std::size_t m = k; m < end;) {
            std::size_t letter = m;  // the letter that the marks from m on stand on
            while (letter + 1 < end && advance(clusters[letter]) == 0) ++letter;
            const GlyphCluster& base = clusters[letter];
            const int width = advance(base);
            for (int g = base.firstGlyph; g < base.firstGlyph + base.glyphCount; ++g)
                out[at++] = glyphs->glyphs[g];
            for (int g = clusters[m].firstGlyph; g < base.firstGlyph; ++g) {
                out[at] = glyphs->glyphs[g];
                out[at++].geometry.x_offset -= width;
            }
            for (; m <= letter; ++m) {
                word.start = std::min(word.start, clusters[m].start);
                word.end = std::max(word.end, clusters[m].end);
            }
        }
        word.glyphCount = at - word.firstGlyph;
        units.push_back(word);
        k = end;
    }

    std::string ordered;
    ordered.reserve(std::size_t(item->length));
    int offset = 0;
    for (const GlyphCluster& c : units) {
        std::vector<std::string> letters;
        for (const char* p = itemText + c.start; p < itemText + c.end; p = g_utf8_next_char(p))
            letters.emplace_back(p, static_cast<const char*>(g_utf8_next_char(p)));
        if (rightToLeft) std::reverse(letters.begin(), letters.end());
        if (!spaceAfterMark(c)) offset = int(ordered.size());
        for (int g = c.firstGlyph; g < c.firstGlyph + c.glyphCount; ++g)
            forward->glyphs->log_clusters[g] = offset;
        for (const std::string& letter : letters) ordered += letter;
    }
    forward->item->offset = 0;
    forward->item->length = int(ordered.size());
    forward->item->analysis.level = guint8(item->analysis.level & ~1u);
    pango_cairo_show_glyph_item(cr, ordered.c_str(), forward);
    pango_glyph_item_free(forward);
}

// An opaque image as JPEG (quality 94, as QPdfWriter stored images), encoded once per process:
// cairo then writes those bytes as they are instead of compressing the pixels again for every
// document, which would cost more time than the rest of a list. Empty when it cannot be encoded.
const QByteArray& jpegOf(const QImage& image) {
    static std::mutex mutex;
    static std::map<qint64, QByteArray> encoded;
    const std::lock_guard lock(mutex);
    auto it = encoded.find(image.cacheKey());
    if (it == encoded.end()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG", 94)) bytes.clear();
        it = encoded.emplace(image.cacheKey(), std::move(bytes)).first;
    }
    return it->second;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct TextBlock::Impl {
    TextStyle style;
    QByteArray utf8;
    PangoLayout* layout = nullptr;
    LineMetrics line;
    double natural = -1;
    double width = -1;
    double height = 0;
    int lines = 1;

    ~Impl() {
        if (layout) g_object_unref(layout);
    }

    void applyWidth(double w) {
        if (style.wrap && w >= 0) {
            pango_layout_set_width(layout, int(std::floor(w * PANGO_SCALE)));
        } else {
            pango_layout_set_width(layout, -1);
        }
    }

    // The layout's text and the faces of its scripts.
    void setText(QByteArray text) {
        utf8 = std::move(text);
        pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
        PangoAttrList* attributes = pango_attr_list_new();
        // A word broken across lines is broken as it is, without a hyphen of Pango's: names and
        // ids are not words of a language.
        pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
        // Malayalam and Arabic in their own faces, at the size of the text: their letters' ink
        // (at 12 pt some 13 pt for Malayalam, 16 pt for Arabic) stays within a row's line and
        // insets, though the faces' own lines are 1.25 and 2.1 em tall (room for marks stacked
        // on marks).
        for (const ScriptRun& run : scriptRuns(utf8)) {
            const bool malayalam = run.script == G_UNICODE_SCRIPT_MALAYALAM;
            const QByteArray own = malayalam ? kMalayalamFamily : kArabicFamily;
            PangoAttribute* family = pango_attr_family_new(own.constData());
            family->start_index = run.start;
            family->end_index = run.end;
            pango_attr_list_insert(attributes, family);
        }
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
        natural = -1;
    }
};

TextBlock::TextBlock(const QString& text, const TextStyle& style)
    : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.style = style;
    QString shown = withVisibleNul(text);
    shown.replace(QChar::LineSeparator, QLatin1Char('\n'));
    d.line = faceLine(style.face, style.size, style.bold);
    d.layout = pango_layout_new(pangoContext());
    const QByteArray family = familyOf(style.face);
    PangoFontDescription* desc = description(family, style.size, style.bold);
    pango_layout_set_font_description(d.layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_auto_dir(d.layout, TRUE);
    pango_layout_set_wrap(d.layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(d.layout, PANGO_ALIGN_LEFT);
    d.setText(shown.toUtf8());
}

TextBlock::TextBlock(TextBlock&&) noexcept = default;
TextBlock& TextBlock::operator=(TextBlock&&) noexcept = default;
TextBlock::~TextBlock() = default;

double TextBlock::naturalWidth() const {
    Impl& d = *impl_;
    if (d.natural < 0) {
        if (d.utf8.isEmpty()) {
            d.natural = 0;
        } else {
            // Measured unwrapped, then laid out again in the width it was fitted to: drawing
            // aligns the lines within that width.
            pango_layout_set_width(d.layout, -1);
            PangoRectangle logical;
            pango_layout_get_extents(d.layout, nullptr, &logical);
            d.natural = logical.width / double(PANGO_SCALE);
            d.applyWidth(d.width);
        }
    }
    return d.natural;
}

double TextBlock::fit(double width) {
    Impl& d = *impl_;
    if (width == d.width) return d.height;
    d.width = width;
    d.applyWidth(width);
    d.lines = d.utf8.isEmpty() ? 1 : std::max(1, pango_layout_get_line_count(d.layout));
    d.height = d.lines * lineHeight();
    return d.height;
}

void TextBlock::cutAfterLines(int lines) {
    Impl& d = *impl_;
    if (lines < 1 || d.width < 0 || d.lines <= lines) return;
    const double width = d.width;
    const PangoLayoutLine* last = pango_layout_get_line_readonly(d.layout, lines - 1);
    if (!last) return;
    const char* text = d.utf8.constData();
    const glong kept = g_utf8_pointer_to_offset(text, text + last->start_index + last->length);
    // The places a cut may fall, from the cursor positions of the text as it is now.
    int attributeCount = 0;
    const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(d.layout, &attributeCount);
    auto cutBefore = [&](glong chars) {
        chars = std::clamp<glong>(chars, 0, attributeCount - 1);
        while (chars > 0 && !attributes[chars].is_cursor_position) --chars;
        return chars;
    };
    std::vector<glong> cuts;
    for (glong dropped = 1; dropped < kept; dropped *= 2) cuts.push_back(cutBefore(kept - dropped));
    cuts.push_back(0);
    const QByteArray full = d.utf8;
    const QByteArray ellipsis = QStringLiteral("\u2026").toUtf8();
    // As few characters dropped as make room for the ellipsis on the last line.
    for (const glong cut : cuts) {
        const char* end = g_utf8_offset_to_pointer(full.constData(), cut);
        QByteArray shown = full.left(end - full.constData());
        while (shown.endsWith(' ')) shown.chop(1);
        d.setText(shown + ellipsis);
        d.width = -1;
        fit(width);
        if (d.lines <= lines) return;
    }
}

void TextBlock::cutToArea(double width, double height) {
    Impl& d = *impl_;
    if (!d.style.wrap || width <= 0 || d.utf8.size() < 256) return;
    const glong chars = g_utf8_strlen(d.utf8.constData(), d.utf8.size());
    const double natural = naturalWidth();
    if (chars < 256 || natural <= 0) return;
    const double advance = natural / double(chars);
    const double lines = std::floor(std::max(0.0, height) / lineHeight()) + 1;
    const glong most = glong(1.5 * lines * (width / advance + 1)) + 16;
    if (chars <= most) return;
    // At a cursor position, so that a letter and its marks stay together.
    int attributeCount = 0;
    const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(d.layout, &attributeCount);
    glong cut = std::min<glong>(most, attributeCount - 1);
    while (cut > 0 && !attributes[cut].is_cursor_position) --cut;
    const char* end = g_utf8_offset_to_pointer(d.utf8.constData(), cut);
    const QByteArray shown = d.utf8.left(end - d.utf8.constData());
    d.setText(shown + QStringLiteral("\u2026").toUtf8());
    d.width = -1;
}

double TextBlock::lineHeight() const { return impl_->line.ascent + impl_->line.descent; }
int TextBlock::lineCount() const { return impl_->lines; }
const TextStyle& TextBlock::style() const { return impl_->style; }

// ---------------------------------------------------------------------------------------------

struct PdfCanvas::Impl {
    DocumentInfo info;
    QByteArray bytes;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int pages = 0;
    bool finished = false;
    QString error;
    struct StoredImage {
        QImage pixels;  // keeps the pixels cairo reads alive until the document ends
        cairo_surface_t* surface = nullptr;
    };
    std::map<qint64, StoredImage> images;

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data),
                                                  qsizetype(length));
        return CAIRO_STATUS_SUCCESS;
    }

    void start(double width, double height) {
        surface = cairo_pdf_surface_create_for_stream(&Impl::write, &bytes, width, height);
        const QByteArray created = info.created.toUTC().toString(Qt::ISODate).toUtf8();
        auto set = [&](cairo_pdf_metadata_t key, const QString& value) {
            if (!value.isEmpty())
                cairo_pdf_surface_set_metadata(surface, key, withVisibleNul(value).toUtf8());
        };
        set(CAIRO_PDF_METADATA_TITLE, info.title);
        set(CAIRO_PDF_METADATA_AUTHOR, info.author);
        set(CAIRO_PDF_METADATA_SUBJECT, info.subject);
        set(CAIRO_PDF_METADATA_CREATOR, QStringLiteral("Zelvari Software"));
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, created);
        cr = cairo_create(surface);
        // One Document element holds the structure of every page.
        cairo_tag_begin(cr, "Document", "");
    }

    void setColour(const QColor& colour) {
        cairo_set_source_rgba(cr, colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF());
    }

    ~Impl() {
        if (cr) cairo_destroy(cr);
        for (auto& [key, image] : images) cairo_surface_destroy(image.surface);
        if (surface) cairo_surface_destroy(surface);
    }
};

PdfCanvas::PdfCanvas(const DocumentInfo& info) : impl_(std::make_unique<Impl>()) {
    impl_->info = info;
}

PdfCanvas::~PdfCanvas() = default;

void PdfCanvas::beginPage(double width, double height) {
    Impl& d = *impl_;
    if (d.finished) return;
    if (!d.surface) {
        d.start(width, height);
    } else {
        cairo_show_page(d.cr);
        cairo_pdf_surface_set_size(d.surface, width, height);
    }
    ++d.pages;
}

void PdfCanvas::drawText(const TextBlock& text, QPointF topLeft) {
    Impl& d = *impl_;
    if (!d.cr) return;
    TextBlock::Impl& t = *text.impl_;
    if (t.utf8.isEmpty()) return;
    if (t.width < 0 && t.natural < 0) const_cast<TextBlock&>(text).fit(-1);
    cairo_save(d.cr);
    d.setColour(t.style.colour);
    const char* all = pango_layout_get_text(t.layout);
    const double boxWidth = t.width >= 0 ? t.width : text.naturalWidth();
    double baseline = topLeft.y() + t.line.ascent;
    for (GSList* l = pango_layout_get_lines_readonly(t.layout); l; l = l->next) {
        PangoLayoutLine* line = static_cast<PangoLayoutLine*>(l->data);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        const double lineWidth = logical.width / double(PANGO_SCALE);
        const double shift = t.style.align == Align::Left     ? 0
                             : t.style.align == Align::Centre ? (boxWidth - lineWidth) / 2
                                                              : boxWidth - lineWidth;
        double x = topLeft.x() + shift - logical.x / double(PANGO_SCALE);
        for (GSList* r = line->runs; r; r = r->next) {
            PangoGlyphItem* run = static_cast<PangoGlyphItem*>(r->data);
            cairo_move_to(d.cr, x, baseline);
            showRun(d.cr, all, run);
            x += pango_glyph_string_get_width(run->glyphs) / double(PANGO_SCALE);
        }
        baseline += text.lineHeight();
    }
    cairo_restore(d.cr);
}

double PdfCanvas::drawText(const QRectF& box, const QString& text, TextStyle style, bool fit) {
    const double smallest = fit ? style.size / 2 : style.size;
    // A text longer than the box could show at the smallest size it may take (as many lines as
    // the box is high, each as wide as the box in the narrowest letters, twice over for marks)
    // is cut first, with an ellipsis, so that a name of a megabyte costs what the box shows.
    const double lines = std::ceil(std::max(0.0, box.height()) / (0.925 * smallest)) + 1;
    const double perLine = std::ceil(std::max(0.0, box.width()) / (0.19 * smallest)) + 1;
    const qsizetype longest = qsizetype(2 * lines * perLine);
    QString shown = text;
    if (shown.size() > longest) {
        qsizetype cut = longest;
        if (shown[cut - 1].isHighSurrogate()) --cut;
        shown = shown.left(cut) + QChar(0x2026);
    }
    auto laidOut = [&] {
        TextBlock block(shown, style);
        block.cutToArea(box.width(), box.height());
        return block;
    };
    TextBlock block = laidOut();
    double height = block.fit(box.width());
    if (fit) {
        auto tooBig = [&] {
            return height > box.height() + 1e-6 ||
                   (!style.wrap && block.naturalWidth() > box.width() + 1e-6);
        };
        while (tooBig() && style.size > smallest) {
            style.size = std::max(smallest, style.size * 0.95);
            block = laidOut();
            height = block.fit(box.width());
        }
        // Still too tall at the smallest size: the lines the box holds, ending in an ellipsis.
        if (style.wrap && height > box.height() + 1e-6) {
            block.cutAfterLines(std::max(1, int(box.height() / block.lineHeight() + 1e-9)));
            height = block.fit(box.width());
        }
    }
    drawText(block, box.topLeft());
    return height;
}

void PdfCanvas::drawImage(const QRectF& rect, const QImage& image) {
    Impl& d = *impl_;
    if (!d.cr || image.isNull()) return;
    auto it = d.images.find(image.cacheKey());
    if (it == d.images.end()) {
        Impl::StoredImage stored;
        const bool alpha = image.hasAlphaChannel();
        stored.pixels = image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
        stored.surface = cairo_image_surface_create_for_data(
            const_cast<uchar*>(stored.pixels.constBits()),
            alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, stored.pixels.width(),
            stored.pixels.height(), int(stored.pixels.bytesPerLine()));
        if (!alpha) {
            const QByteArray& jpeg = jpegOf(image);
            // The cache keeps the bytes for the life of the process.
            if (!jpeg.isEmpty())
                cairo_surface_set_mime_data(
                    stored.surface, CAIRO_MIME_TYPE_JPEG,
                    reinterpret_cast<const unsigned char*>(jpeg.constData()),
                    static_cast<unsigned long>(jpeg.size()), nullptr, nullptr);
        }
        it = d.images.emplace(image.cacheKey(), std::move(stored)).first;
    }
    cairo_surface_t* surface = it->second.surface;
    cairo_save(d.cr);
    cairo_translate(d.cr, rect.x(), rect.y());
    cairo_scale(d.cr, rect.width() / image.width(), rect.height() / image.height());
    cairo_set_source_surface(d.cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(d.cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(d.cr, 0, 0, image.width(), image.height());
    cairo_fill(d.cr);
    cairo_restore(d.cr);
}

void PdfCanvas::drawLine(QPointF from, QPointF to, double width, const QColor& colour) {
    Impl& d = *impl_;
    if (!d.cr) return;
    cairo_save(d.cr);
    d.setColour(colour);
    cairo_set_line_width(d.cr, width);
    cairo_set_line_cap(d.cr, CAIRO_LINE_CAP_SQUARE);
    cairo_move_to(d.cr, from.x(), from.y());
    cairo_line_to(d.cr, to.x(), to.y());
    cairo_stroke(d.cr);
    cairo_restore(d.cr);
}

void PdfCanvas::fillRect(const QRectF& rect, const QColor& colour) {
    Impl& d = *impl_;
    if (!d.cr) return;
    cairo_save(d.cr);
    d.setColour(colour);
    cairo_rectangle(d.cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_fill(d.cr);
    cairo_restore(d.cr);
}

void PdfCanvas::strokeRect(const QRectF& rect, double width, const QColor& colour) {
    Impl& d = *impl_;
    if (!d.cr) return;
    cairo_save(d.cr);
    d.setColour(colour);
    cairo_set_line_width(d.cr, width);
    cairo_set_line_join(d.cr, CAIRO_LINE_JOIN_MITER);
    cairo_rectangle(d.cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_stroke(d.cr);
    cairo_restore(d.cr);
}

namespace {
const char* tagName(Tag tag) {
    switch (tag) {
        case Tag::Heading:
            return "H1";
        case Tag::Paragraph:
            return "P";
        case Tag::Figure:
            return "Figure";
        case Tag::Table:
            return "Table";
        case Tag::TableRow:
            return "TR";
        case Tag::TableHeader:
            return "TH";
        case Tag::TableCell:
            return "TD";
    }
    return "P";
}
}  // namespace

void PdfCanvas::beginTag(Tag tag) {
    if (impl_->cr) cairo_tag_begin(impl_->cr, tagName(tag), "");
}

void PdfCanvas::endTag(Tag tag) {
    if (impl_->cr) cairo_tag_end(impl_->cr, tagName(tag));
}

int PdfCanvas::pageCount() const { return impl_->pages; }

QByteArray PdfCanvas::finish() {
    Impl& d = *impl_;
    if (d.finished) return d.error.isEmpty() ? d.bytes : QByteArray();
    if (!d.surface) beginPage(595.275590551181, 841.8897637795275);
    d.finished = true;
    cairo_tag_end(d.cr, "Document");
    cairo_destroy(d.cr);
    d.cr = nullptr;
    cairo_surface_finish(d.surface);
    const cairo_status_t status = cairo_surface_status(d.surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        d.error = QStringLiteral("The PDF cannot be written: %1")
                      .arg(QString::fromUtf8(cairo_status_to_string(status)));
        d.bytes.clear();
        return {};
    }
    d.bytes = withLanguage(d.bytes, d.info.language);
    return d.bytes;
}

QString PdfCanvas::error() const { return impl_->error; }

}  // namespace print
