#pragma once
// The dashboard: one centred button that downloads the participations again.

#include <QWidget>

class Home : public QWidget {
    Q_OBJECT
public:
    explicit Home(QWidget* parent = nullptr);
};
