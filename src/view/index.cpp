/*
 * Puts the home screen up at once and starts four fetches behind it, each begun from the callback
 * of the one before.
 */
#include "view/index.h"

#include <QVBoxLayout>

#include "api/api.h"
#include "view/home/home.h"

// `done` is moved from callback to callback and runs after the last one; it may be empty.
void initFunctions(std::function<void()> done) {
    getPrograms([done = std::move(done)]() mutable {
        getStudents([done = std::move(done)]() mutable {
            getCampuses([done = std::move(done)]() mutable {
                getParticipation([done = std::move(done)] {
                    if (done) done();
                });
            });
        });
    });
}

Index::Index(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("index"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Home);
    initFunctions();
}
