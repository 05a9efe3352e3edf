#pragma once
// The application's compiled-in assets: fonts, Material icons and the header image of printed
// documents, all under the resource prefix ":/" (listed in zelvari.qrc). Linking the
// zelvari_assets target is enough to have them; nobody calls Q_INIT_RESOURCE.

class QPainter;
class QRectF;

#include <QString>
#include <QStringList>

// Family names of the bundled fonts, as QFontDatabase reports them after loadAppFonts().
inline constexpr char kAppFontFamily[] = "Nunito";                // all text of the window
inline constexpr char kTitleFontFamily[] = "Playfair Display";    // titles of printed documents
inline constexpr char kDocumentFontFamily[] = "Liberation Sans";  // Helvetica-metric body text

// The banner at the top of every printed document (2480 x 496 px).
inline constexpr char kHeaderImagePath[] = ":/images/head.png";

// Resource path of a bundled icon by its Material name: iconPath("dashboard") is
// ":/icons/dashboard.svg", or ":/icons/dashboard.png" in a build without Qt Svg (the Windows
// build), whose icons are drawn to 256 px PNGs from the same SVGs when it is built. The icons are
// black shapes on a transparent ground; whoever draws one tints it. Only the icons listed in
// zelvari.qrc exist.
QString iconPath(const QString& materialName);

// Draws the icon `materialName` untinted into `target` of `painter`. Returns false, drawing
// nothing, when there is no such icon.
bool paintIcon(QPainter& painter, const QString& materialName, const QRectF& target);

// Registers every font under ":/fonts" with QFontDatabase so that widgets and documents can ask
// for the families above by name. Needs a QGuiApplication. The first call does the work; later
// calls register nothing again and return the first call's answer. Returns the resource paths
// that could not be registered (empty when all were, ":/fonts" itself when the resources are not
// linked in); each failure is also logged as a warning.
QStringList loadAppFonts();
