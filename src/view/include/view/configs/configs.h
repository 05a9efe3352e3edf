#pragma once
// The settings screen (menu entry "Configs"): the heading "Settings" and two cards side by side.
// "Configure Points" opens the point configuration over the page; "Configure" only ripples.
// Object names: "configurePointsCard", "configureCard".

#include <QWidget>

class Settings : public QWidget {
    Q_OBJECT
public:
    explicit Settings(QWidget* parent = nullptr);
};
