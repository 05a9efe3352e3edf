/*
 * Appends an incremental update to a finished PDF: a second copy of the catalog object with extra
 * entries, a cross-reference section for that one object and a new trailer. The original bytes
 * stay as they are, so the offsets recorded in them stay valid. Each lookup that fails returns the
 * input unchanged.
 */
#include "pdf_info.h"

#include <QRegularExpression>

namespace print {

QByteArray withLanguage(const QByteArray& pdf, const QString& language) {
    if (language.isEmpty()) return pdf;
    // The last trailer names the catalog and the last cross-reference section.
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    // A missing startxref gives -1 and is caught by the same comparison.
    if (trailer < 0 || startxref < trailer) return pdf;
    const qsizetype dictStart = pdf.indexOf("<<", trailer);
    const qsizetype dictEnd = pdf.lastIndexOf(">>", startxref);
    if (dictStart < 0 || dictEnd < dictStart) return pdf;
    const QByteArray dict = pdf.mid(dictStart + 2, dictEnd - dictStart - 2);
    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R"));
    const auto rootMatch = root.match(QString::fromLatin1(dict));
    bool ok = false;
    // Skips the nine letters of the keyword and reads the first line after it: "\n5120\n%%EOF"
    // gives 5120.
    const qlonglong previous =
        pdf.mid(startxref + 9, 24).trimmed().split('\n').value(0).toLongLong(&ok);
    if (!rootMatch.hasMatch() || !ok) return pdf;
    const QByteArray number = rootMatch.captured(1).toLatin1();

    // The leading line break keeps object 2 from matching inside "12 0 obj".
    const QByteArray header = "\n" + number + " 0 obj";
    const qsizetype object = pdf.lastIndexOf(header);
    if (object < 0) return pdf;
    const qsizetype endobj = pdf.indexOf("endobj", object);
    const qsizetype close = endobj < 0 ? -1 : pdf.lastIndexOf(">>", endobj);
    const qsizetype open = pdf.indexOf("<<", object);
    if (close < 0 || open < 0 || open > close) return pdf;

    QByteArray out = pdf;
    if (!out.endsWith('\n')) out += '\n';
    const qsizetype offset = out.size();
    // Stops short of the closing ">>", so that further entries can be appended before it is
    // written again.
    const QByteArray catalog = pdf.mid(open, close - open);
    // A file with a structure tree says that its content is marked for it, which cairo leaves
    // out; readers look for this before they read the structure.
    const QByteArray marked = catalog.contains("/StructTreeRoot") && !catalog.contains("/MarkInfo")
                                  ? QByteArray("/MarkInfo << /Marked true >>\n")
                                  : QByteArray();
    out += number + " 0 obj\n" + catalog + marked + "/Lang (" + language.toLatin1() +
           ")\n>>\nendobj\n";
    const qsizetype xref = out.size();
    // An entry is exactly 20 bytes, with the offset padded to ten digits: 5120 becomes 0000005120.
    out += "xref\n" + number + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') +
           " 00000 n \n";
    // /Prev leads readers to the older section for every object not replaced here.
    out += "trailer\n<<" + dict + " /Prev " + QByteArray::number(previous) + " >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace print
