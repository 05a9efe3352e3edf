#include "functions/settings.h"

#include "models/console.h"

namespace {
AppSettings& current() {
    static AppSettings s;
    return s;
}
}  // namespace

const AppSettings& appSettings() { return current(); }

void setAppSettings(const AppSettings& settings) {
    current() = settings;
    // From now on no console line can show the key.
    setConsoleSecret(settings.apiKey);
}
