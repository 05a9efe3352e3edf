/*
 * Converts a reply's bytes to UTF-8 in two steps: charsetOf picks one of three character sets from
 * the header, and decodeBody checks or converts the body accordingly. UTF-8 and US-ASCII bodies
 * are only validated, since ASCII is already UTF-8, while ISO-8859-1 gives each byte a character
 * and so cannot fail. On failure the error gives the zero-based offset of the offending byte and
 * the text stays empty.
 */
#include "http/text_decoding.h"

#include <QList>
#include <array>
#include <string_view>

namespace http {

namespace {

// IANA character set registry: the preferred MIME name, the registered name and every alias.
constexpr std::array<std::string_view, 2> kUtf8Names = {"utf-8", "csutf8"};
constexpr std::array<std::string_view, 9> kLatin1Names = {
    "iso-8859-1", "iso_8859-1:1987", "iso-ir-100", "iso_8859-1", "latin1",
    "l1",         "ibm819",          "cp819",      "csisolatin1"};
constexpr std::array<std::string_view, 10> kAsciiNames = {
    "us-ascii",  "iso-ir-6", "ansi_x3.4-1968", "ansi_x3.4-1986", "iso_646.irv:1991",
    "iso646-us", "us",       "ibm367",         "cp367",          "csascii"};

// Compares exactly, so the caller must pass the name already in lower case, as the tables are.
template <std::size_t N>
bool named(const std::array<std::string_view, N>& names, const QByteArray& lower) {
    const std::string_view name(lower.constData(), static_cast<std::size_t>(lower.size()));
    for (std::string_view n : names) {
        if (n == name) return true;
    }
    return false;
}

// Offset of the first byte that does not belong to a well-formed UTF-8 sequence (overlong forms,
// surrogates and code points above U+10FFFF are ill-formed), or -1 when all bytes are valid.
qsizetype firstInvalidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        // Only the second byte's range depends on the lead byte. E0 needs A0 or more, since E0 80
        // 80 would be an overlong form; ED stops at 9F, since ED A0 80 would be the surrogate
        // U+D800; F0 needs 90 or more, again against overlong forms; F4 stops at 8F, since F4 90
        // 80 80 would be U+110000.
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c == 0xE0) {
            extra = 2, lo = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            extra = 2;
        } else if (c == 0xED) {
            extra = 2, hi = 0x9F;
        } else if (c == 0xF0) {
            extra = 3, lo = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            extra = 3;
        } else if (c == 0xF4) {
            extra = 3, hi = 0x8F;
        } else {
            // A stray continuation byte (80 to BF), or C0, C1 and F5 to FF, which start no
            // well-formed sequence.
            return i;
        }
        // Must come before the reads below. With a body of just E2 82, i is 0, extra is 2 and n is
        // 2, so offset 0 is returned.
        if (i + extra >= n) return i;  // cut off by the end of the body
        if (p[i + 1] < lo || p[i + 1] > hi) return i;
        for (int k = 2; k <= extra; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return i;
        }
        i += extra + 1;
    }
    return -1;
}

}  // namespace

Charset charsetOf(const QByteArray& contentType) {
    // type/subtype *( ";" name "=" value ), value possibly quoted.
    const QList<QByteArray> parts = contentType.split(';');
    // Part 0 is the media type. The first charset parameter decides, even when its name is
    // unknown; later ones are not looked at.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0) continue;
        if (param.left(eq).trimmed().toLower() != "charset") continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            value = value.mid(1, value.size() - 2).trimmed();
        }
        value = value.toLower();
        if (named(kUtf8Names, value)) return Charset::Utf8;
        if (named(kAsciiNames, value)) return Charset::Ascii;
        return Charset::Latin1;  // ISO-8859-1 by name, or a charset we do not know
    }
    return Charset::Latin1;
}

DecodedText decodeBody(const QByteArray& body, Charset charset) {
    DecodedText out;
    switch (charset) {
        case Charset::Utf8: {
            const qsizetype bad = firstInvalidUtf8(body);
            if (bad >= 0) {
                out.error = QStringLiteral("The response is not valid UTF-8 (byte %1)").arg(bad);
            } else {
                out.utf8 = body;
            }
            break;
        }
        case Charset::Ascii: {
            for (qsizetype i = 0; i < body.size(); ++i) {
                const auto c = static_cast<unsigned char>(body[i]);
                if (c > 127) {
                    out.error =
                        QStringLiteral("The response is not valid US-ASCII (byte %1 is 0x%2)")
                            .arg(i)
                            .arg(QString::number(c, 16).toUpper());
                    return out;
                }
            }
            out.utf8 = body;
            break;
        }
        case Charset::Latin1: {
            // Counts the bytes above 127: with none the body is already UTF-8 and is used as it
            // is, otherwise each one grows to two bytes, which gives the exact size to reserve.
            qsizetype high = 0;
            for (char ch : body) high += static_cast<unsigned char>(ch) > 127 ? 1 : 0;
            if (high == 0) {
                out.utf8 = body;
                break;
            }
            QByteArray utf8;
            utf8.reserve(body.size() + high);
            for (char ch : body) {
                const auto c = static_cast<unsigned char>(ch);
                if (c < 0x80) {
                    utf8.append(ch);
                } else {
                    // The top two bits go into the lead byte and the low six into the continuation
                    // byte: E9 ("é") gives C0|3 = C3 and 80|29 = A9.
                    utf8.append(static_cast<char>(0xC0 | (c >> 6)));
                    utf8.append(static_cast<char>(0x80 | (c & 0x3F)));
                }
            }
            out.utf8 = std::move(utf8);
            break;
        }
    }
    return out;
}

}  // namespace http
