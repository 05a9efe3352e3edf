// Any bytes as a settings file: it is read or refused with a text, and whatever it sets is then
// checked; nothing may crash or hang.

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "functions/settings_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelvari.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    RawSettings raw = builtInSettings();
    const QString error = overlaySettingsFile(path, raw);
    AppSettings checked;
    const QString problem = checkSettings(raw, checked);
    // An accepted key is always 32 lowercase hexadecimal characters.
    if (error.isEmpty() && problem.isEmpty() && checked.apiKey.size() != 32) __builtin_trap();
    return 0;
}
