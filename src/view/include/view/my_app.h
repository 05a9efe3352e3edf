#pragma once
// The root of the application: the one window, titled "Zelvari Software", with the theme applied,
// the navigation service installed, every screen registered with it, and the first screen shown.

#include <QWidget>

class Navigator;

class MyApp : public QWidget {
    Q_OBJECT
public:
    // Applies the theme to the running QApplication, registers the pages and shows a new Index.
    // The window is sized for a laptop screen and up and centred; show() is left to the caller.
    explicit MyApp(QWidget* parent = nullptr);
    Navigator& navigator() const { return *navigator_; }
    // Puts the window before the user: shown, no longer minimised, raised and active. A later
    // start with the same data folder asks for this instead of starting a second window.
    void bringForward();

private:
    Navigator* navigator_;
};

// Registers the constructor of every screen that exists with `navigator`. A screen joins the
// menu by adding its line here.
void registerPages(Navigator& navigator);
