/*
 * Gives the whole application its look through a style, a palette, a default font and one
 * stylesheet. apply() sets them on the application object in that order, and styleSheet() builds
 * the text for the last step. The rules pick widgets by class, object name or the textButton
 * property, so renaming one of these in a widget silently drops its look. A build switch decides
 * whether the fonts and the arrow icon come through the assets header.
 */
#include "components/common/theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>
#include <QtGlobal>
#include <cstdio>

#include "functions/font_warnings.h"

#ifdef ZELVARI_HAVE_ASSETS
#include "assets.h"
#endif

namespace theme {

namespace {

// The drop-down arrow of the outlined fields, as the stylesheet names it.
QString arrowIcon() {
#ifdef ZELVARI_HAVE_ASSETS
    return iconPath(QStringLiteral("arrow_drop_down"));
#else
    // The leading colon makes this a path into Qt's resource system, not a file on disk.
    return QStringLiteral(":/icons/arrow_drop_down.svg");
#endif
}

}  // namespace

// Focus rules that add a border of 2px take the same off the padding, as 10px 35px becomes 8px
// 33px, so that the text does not shift when focus arrives; change both together. The close button
// gets this from a border that is transparent until it has focus. The arrow's path is put in at
// the end.
QString styleSheet() {
    // Colours are spelled out: a stylesheet has no variables.
    return QStringLiteral(R"(
QToolTip {
    color: white; background-color: rgba(97, 97, 97, 235); border: none;
    border-radius: 4px; padding: 4px 8px;
}
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: rgba(0, 0, 0, 90); border-radius: 3px; min-height: 32px; }
QScrollBar::handle:vertical:hover { background: rgba(0, 0, 0, 130); }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: rgba(0, 0, 0, 90); border-radius: 3px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QAbstractScrollArea { border: none; }
QScrollArea { background: transparent; }
QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }

#navMenu { background-color: #62948B; }
#navMenu QPushButton#navTitle {
    color: white; background: transparent; border: none; padding: 10px 35px; text-align: left;
}
#navMenu QPushButton#navTitle:focus {
    border: 2px solid white; border-radius: 4px; padding: 8px 33px;
}
#navMenu QLabel#navFooter { color: white; }

#dialogScrim { background-color: rgba(0, 0, 0, 138); }
#dialogCard { background-color: white; border-radius: 4px; }
QPushButton#viewItemClose {
    color: #C62828; background: #FFEBEE; border: 2px solid transparent; border-radius: 4px;
    padding: 6px 14px; font-weight: 600; outline: none;
}
QPushButton#viewItemClose:hover { background: #FFCDD2; }
QPushButton#viewItemClose:pressed { background: #EF9A9A; }
QPushButton#viewItemClose:focus { border-color: #C62828; }

OutlinedField QLineEdit, OutlinedField QComboBox {
    border: none; background: transparent; padding: 0; selection-background-color: #62948B;
}
OutlinedField QComboBox::drop-down { border: none; width: 24px; }
OutlinedField QComboBox::down-arrow { image: url(%ARROW%); width: 24px; height: 24px; }
QComboBox QAbstractItemView {
    background: white; border: 1px solid rgba(0, 0, 0, 90); padding: 4px 0; outline: none;
    selection-background-color: rgba(98, 148, 139, 40); selection-color: black;
}

QPushButton[textButton="true"] {
    background: transparent; border: none; border-radius: 4px; padding: 8px 12px;
    color: #62948B; font-weight: 600;
}
QPushButton[textButton="true"]:hover { background: rgba(98, 148, 139, 20); }
QPushButton[textButton="true"]:focus { border: 2px solid #62948B; padding: 6px 10px; }
QPushButton[textButton="true"]:disabled { color: rgba(0, 0, 0, 97); }
)")
        .replace(QStringLiteral("%ARROW%"), arrowIcon());
}

void apply(QApplication& app) {
    silenceFontFallbackWarnings();
#ifdef ZELVARI_HAVE_ASSETS
    // Comes before the font is chosen by family name below, so that a family loaded here can be
    // found.
    loadAppFonts();
#endif
    // Fusion draws from the palette on each platform, whereas a native style may pass over some of
    // the colours set below.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // Starts from the palette in force, so that roles not named here keep their colours.
    QPalette p = app.palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, onBackground);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
    p.setColor(QPalette::Text, onBackground);
    p.setColor(QPalette::Button, background);
    p.setColor(QPalette::ButtonText, onBackground);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::ToolTipBase, QColor(0x61, 0x61, 0x61));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::PlaceholderText, secondaryText);
    // Must follow the general colours: setColor() without a group sets the role for the disabled
    // group too and would overwrite these. An alpha of 97 out of 255 is about 38 % black, as for
    // disabled text buttons in the stylesheet.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0, 0, 0, 97));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 0, 0, 97));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 0, 0, 97));
    app.setPalette(p);

    QFont font(QString::fromLatin1(kFontFamily));
    // A size in pixels does not grow with the screen's dots per inch, as one in points would.
    font.setPixelSize(kFontPixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    app.setFont(font);

    app.setStyleSheet(styleSheet());
}

}  // namespace theme
