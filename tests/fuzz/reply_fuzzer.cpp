// Any bytes as a server reply body: the first byte picks the Content-Type's charset, the rest is
// decoded and parsed as a download does it, streaming the records of "data". Decoding or parsing
// may fail with a text; nothing may crash, hang or throw.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "http/json_values.h"
#include "http/text_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kTypes[] = {
        "application/json", "application/json; charset=utf-8", "text/json; charset=\"latin1\"",
        "text/plain; charset=us-ascii", "application/json; charset=koi8-r"};
    const QByteArray contentType(kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])]);
    const QByteArray body(reinterpret_cast<const char*>(data + 1),
                          static_cast<qsizetype>(size - 1));

    const http::DecodedText text = http::decodeBody(body, http::charsetOf(contentType));
    if (!text.error.isEmpty()) return 0;
    std::size_t records = 0;
    const http::ArrayStream stream{"data", [&records] { records = 0; },
                                   [&records](const boxstore::Value& item) {
                                       (void)item.kind();
                                       ++records;
                                   }};
    const http::ParsedJson json = http::parseJsonObject(text.utf8, stream);
    if (json.error.isEmpty() && !json.object.isMap()) __builtin_trap();
    return 0;
}
