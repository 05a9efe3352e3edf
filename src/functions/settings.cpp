/*
 * Holds one settings object for the whole process, overwritten in place, so references handed out
 * earlier see new values.
 */
#include "functions/settings.h"

namespace {
AppSettings& current() {
    static AppSettings s;
    return s;
}
}  // namespace

const AppSettings& appSettings() { return current(); }

void setAppSettings(const AppSettings& settings) { current() = settings; }
