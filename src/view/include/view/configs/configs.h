#pragma once
// The settings screen (menu entry "Configs"): the heading "Settings", two cards side by side and
// under them a third. "Configure Points" opens the point configuration over the page; "Configure"
// only ripples; "Point Table File" holds "Export…" and "Import…" (view/configs/point_file.h).
// Object names: "configurePointsCard", "configureCard", "pointTableFileCard", "exportPointTable",
// "importPointTable".

#include <QWidget>

class Settings : public QWidget {
    Q_OBJECT
public:
    explicit Settings(QWidget* parent = nullptr);
};
