/*
 * Builds the form body by appending to one byte array: each name and value goes through
 * appendEncoded, so the "=" and "&" that encodeForm writes itself are the only bare ones.
 */
#include "http/form.h"

namespace http {

namespace {

void appendEncoded(QByteArray& out, const QString& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    for (char ch : utf8) {
        // Unsigned, because a negative char would give an index outside kHex; "é" is the bytes C3
        // A9 and becomes "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out.append(ch);
        } else if (c == ' ') {
            out.append('+');
        } else {
            out.append('%');
            out.append(kHex[c >> 4]);
            out.append(kHex[c & 0x0F]);
        }
    }
}

}  // namespace

QByteArray encodeForm(const FormFields& fields) {
    QByteArray out;
    bool first = true;
    for (const auto& [name, value] : fields) {
        if (!first) out.append('&');
        first = false;
        appendEncoded(out, name);
        out.append('=');
        appendEncoded(out, value);
    }
    return out;
}

}  // namespace http
