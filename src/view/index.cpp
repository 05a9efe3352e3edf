/*
 * Shows Home edge to edge and loads programs, students, campuses and participations one after
 * another, each request made in the callback of the one before.
 */
#include "view/index.h"

#include <QVBoxLayout>

#include "api/api.h"
#include "view/home/home.h"

void initFunctions(std::function<void()> done, std::function<void(int step)> step) {
    // Captures `step` by value, so the callbacks can still report 2 to 4 after this function has
    // returned.
    const auto starting = [step](int n) {
        if (step) step(n);
    };
    starting(1);
    // `mutable` lets each callback move `done` on to the next.
    getPrograms([done = std::move(done), starting]() mutable {
        starting(2);
        getStudents([done = std::move(done), starting]() mutable {
            starting(3);
            getCampuses([done = std::move(done), starting]() mutable {
                starting(4);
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
