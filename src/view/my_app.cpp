#include "view/my_app.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>

#include "components/common/navigation.h"
#include "components/common/theme.h"
#include "view/configs/configs.h"
#include "view/home/home.h"
#include "view/index.h"
#include "view/students/students.h"

void registerPages(Navigator& navigator) {
    navigator.registerPage(PageKind::Index, [] { return new Index; });
    navigator.registerPage(PageKind::Home, [] { return new Home; });
    navigator.registerPage(PageKind::Students, [] { return new Students; });
    navigator.registerPage(PageKind::Settings, [] { return new Settings; });
}

MyApp::MyApp(QWidget* parent) : QWidget(parent) {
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
        size = size.boundedTo(avail.size());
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
