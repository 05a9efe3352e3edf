#pragma once
// Turning a response body into UTF-8 text by the character set its "Content-Type" names.
// Only UTF-8, ISO-8859-1 and US-ASCII are understood, by their IANA registered names and aliases
// (case-insensitive); a header without a charset, or with any other one, means ISO-8859-1.
// Decoding is strict: a byte sequence that is not valid in the character set is an error.

#include <QByteArray>
#include <QString>
#include <optional>

namespace http {

enum class Charset { Utf8, Latin1, Ascii };

// The charset named by the "charset" parameter of a Content-Type value (quotes allowed).
Charset charsetOf(const QByteArray& contentType);

struct DecodedText {
    QByteArray utf8;  // the text as UTF-8; shares the body's bytes when no conversion was needed
    QString error;    // set when the body is not valid in its character set
};

DecodedText decodeBody(const QByteArray& body, Charset charset);

}  // namespace http
