#pragma once
// The first screen: shows the dashboard at once and downloads all fest data in the background.
// Created at start-up and again each time the menu title is tapped.

#include <QWidget>
#include <functional>

// The four downloads one after another, each started when the previous one has returned
// (programs, students, teams, participations); `step`, when given, runs as each one starts with
// its number (1 to 4), and `done` after the last has returned. A failed download reports itself
// and does not stop the next.
void initFunctions(std::function<void()> done = {}, std::function<void(int step)> step = {});

class Index : public QWidget {
    Q_OBJECT
public:
    // Starts initFunctions() without waiting for it.
    explicit Index(QWidget* parent = nullptr);
};
