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
    // Copies the data files of the five boxes DB holds out of `dataDir`, and of
    // "announcementLogBox", "certificateLayoutBox" and "certificateNumberBox" when they are there,
    // opens the copies and points DB at them (a missing one leaves its handle null). On failure
    // returns false with the reason in `error`.
    bool open(const QString& dataDir, QString& error);
    ~BoxCopies();

private:
    bool copyAndOpen(const boxstore::Store& source, const char* name, bool required,
                     boxstore::Box*& handle, QString& error);

    QTemporaryDir copies_;
    std::unique_ptr<boxstore::Store> store_;
};
