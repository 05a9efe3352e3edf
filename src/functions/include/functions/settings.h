#pragma once
// The three server settings, the participation refresh and the scoreboard's rotation. Build-time
// defaults come from CMake cache variables, overridden by zelvari.ini beside the executable,
// overridden by --settings FILE. The key is never printed, shown or written anywhere but the
// settings file.

#include <QString>
#include <QUrl>

struct AppSettings {
    QUrl baseUrl;    // absolute, ends in "/"; https (http only for a loopback host)
    QString apiKey;  // 32 lowercase hexadecimal characters
    QUrl probeUrl;   // absolute; https (http only for a loopback host)
    // [sync] participation_refresh_minutes: download the participations again every this many
    // minutes; 0 (the default) never.
    int participationRefreshMinutes = 0;
    // [scoreboard] rotate_seconds: the scoreboard shows each page this many seconds before the
    // next; 0 keeps it on Total.
    int scoreboardRotateSeconds = 15;
};

// The settings in force for this run. Start-up sets them once after checking them; tests may set
// their own. Setting them registers the key with the console (models/console.h), which hides it
// in every line.
const AppSettings& appSettings();
void setAppSettings(const AppSettings& settings);
