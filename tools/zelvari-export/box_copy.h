#pragma once
// The boxes of a store directory read without touching them: their data files are copied into a
// temporary folder and opened there, so the application's locks are neither needed nor taken and
// nothing is ever written beside the application's files.

#include <boxstore/store.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>

class BoxCopies {
public:
    // Copies the data files of the five boxes DB holds out of `dataDir`, opens the copies and
    // points DB at them. On failure returns false with the reason in `error`.
    bool open(const QString& dataDir, QString& error);
    ~BoxCopies();

private:
    QTemporaryDir copies_;
    std::unique_ptr<boxstore::Store> store_;
};
