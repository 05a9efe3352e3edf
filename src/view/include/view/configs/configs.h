#pragma once
// The settings screen (menu entry "Configs"): the heading "Settings" and two rows of two cards.
// "Configure Points" opens the point configuration over the page; "Configure" only ripples; "Point
// Table File" holds "Export…" and "Import…" (view/configs/point_file.h); "Certificates" opens the
// certificate settings (view/configs/certificates.h).
// Object names: "configurePointsCard", "configureCard", "pointTableFileCard", "exportPointTable",
// "importPointTable", "certificatesCard".

#include <QWidget>

class Settings : public QWidget {
    Q_OBJECT
public:
    explicit Settings(QWidget* parent = nullptr);
};
