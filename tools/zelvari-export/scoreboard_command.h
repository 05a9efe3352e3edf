#pragma once
// zelvari-export scoreboard: the hall's scoreboard as a PNG, drawn by the window's own code.

#include <QByteArray>
#include <QSize>
#include <QString>

// The default picture size, and the largest side accepted.
inline constexpr QSize kDefaultBoardSize{1920, 1080};
inline constexpr int kMaxBoardSide = 16384;

// Reads "WxH" (two whole numbers from 1 to kMaxBoardSide, "x" between them). Returns an error
// text for anything else.
QString parseBoardSize(const QString& text, QSize& size);

// The first page of `section` (a key of kStandingKeys) with the latest results, from the boxes DB
// points at, as PNG bytes of `size`. Returns an empty array with `error` set when the picture
// cannot be made.
QByteArray scoreboardPng(const QString& section, const QSize& size, QString& error);
