/*
 * Builds the application's root window: it sets the process-wide accessibility factory, locale and
 * theme, fits itself to the primary screen, then leaves its content to a Navigator. The navigator
 * gets one factory per page kind before it is restarted, so that it has pages to build from.
 */
#include "view/my_app.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLocale>
#include <QScreen>

#include "components/common/navigation.h"
#include "components/common/theme.h"
#include "view/champions/champions.h"
#include "view/configs/configs.h"
#include "view/home/home.h"
#include "view/index.h"
#include "view/programs/programs.h"
#include "view/results/results.h"
#include "view/students/students.h"
#include "view/teams/teams.h"

namespace {

// Assistive technology sees the root as the application's window (a frame), not as the filler a
// plain widget is taken for.
QAccessibleInterface* windowAccessible(const QString& className, QObject* object) {
    // Null leaves the object to Qt's other factories. The name is compared as text, so renaming
    // the class without this string would lose the window role.
    if (className != QLatin1String("MyApp") || !object || !object->isWidgetType()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

void registerPages(Navigator& navigator) {
    navigator.registerPage(PageKind::Index, [] { return new Index; });
    navigator.registerPage(PageKind::Home, [] { return new Home; });
    navigator.registerPage(PageKind::Programs, [] { return new Programs; });
    navigator.registerPage(PageKind::Students, [] { return new Students; });
    navigator.registerPage(PageKind::Settings, [] { return new Settings; });
    navigator.registerPage(PageKind::Teams, [] { return new Teams; });
    navigator.registerPage(PageKind::Results, [] { return new Results; });
    navigator.registerPage(PageKind::Champions, [] { return new Champions; });
}

MyApp::MyApp(QWidget* parent) : QWidget(parent) {
    // A static initialiser runs once per process, so a second window does not install the factory
    // again; the comma expression only supplies the bool.
    [[maybe_unused]] static const bool accessible =
        (QAccessible::installFactory(windowAccessible), true);
    QLocale::setDefault(
        QLocale(QLocale::English, QLocale::UnitedStates));  // the only one supported
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
    setObjectName(QStringLiteral("myApp"));
    setWindowTitle(QStringLiteral("Zelvari Software"));
    setAutoFillBackground(true);

    // 1280 x 760 suits a 1366 x 768 laptop; smaller screens get their available area.
    QSize size(1280, 760);
    QSize minimum(900, 560);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // An available area of 1366 x 728 gives 1280 x 728.
        size = size.boundedTo(avail.size());
        // The minimum is bounded as well, since resize() cannot go below it: on an 800 pixel wide
        // screen, 900 would push the window past the edge.
        setMinimumSize(minimum.boundedTo(avail.size()));
        resize(size);
        move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
    } else {
        setMinimumSize(minimum);
        resize(size);
    }

    navigator_ = new Navigator(this);
    registerPages(*navigator_);
    navigator_->restart();
}

void MyApp::bringForward() {
    // Un-minimised keeping maximised or full screen as they were.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    // Shown before it is raised and activated, as a hidden window cannot take the focus.
    show();
    raise();
    activateWindow();
}
