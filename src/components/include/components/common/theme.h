#pragma once
// The window's theme: the colours that carry meaning, the application font and the one
// application stylesheet that gives the widgets their material look.

#include <QColor>
#include <QString>

class QApplication;

namespace theme {

inline const QColor primary{0x62, 0x94, 0x8B};     // menu panel, default button colour
inline const QColor accent{0xC2, 0x43, 0x32};      // highlights, the dashboard's button
inline const QColor progress{0x38, 0x8E, 0x3C};    // default message bar: progress notes
inline const QColor failure{0xC6, 0x28, 0x28};     // failures, not announced, not synced
inline const QColor confirmed{0x2E, 0x7D, 0x32};   // announced, synced, recorded; rank badges
inline const QColor background{0xFA, 0xFA, 0xFA};  // page ground
inline const QColor onBackground{0, 0, 0, 222};    // body text (87 % black)
inline const QColor secondaryText{0, 0, 0, 153};   // hints, floating labels (60 % black)

inline constexpr char kFontFamily[] = "Nunito";
inline constexpr int kFontPixelSize = 14;  // the default text size of the window

// The application stylesheet. Fonts are not set here: a stylesheet font would override the
// explicit fonts that text() and the controls set.
QString styleSheet();

// Registers the bundled fonts (when the assets are linked), and sets style, palette, font and
// stylesheet on the application. Called once, before the first window is built.
void apply(QApplication& app);

}  // namespace theme
