#pragma once
// One running application per data folder. The instance that holds a data folder's boxes listens
// on a local socket (a named pipe on Windows) whose name is derived from that folder; a later
// start with the same folder asks it to bring its window forward and then ends, instead of
// stopping on the boxes' locks. Different folders give different names, so instances with
// different data folders run side by side.
//
// The exchange is one line each way: the later start sends "show", the running instance emits
// showRequested() and answers "shown".

#include <QLocalServer>
#include <QObject>
#include <QString>

// The socket name for `dataDir`: "zelvari-" and a hash of its canonical absolute path, so that
// one folder spelt two ways ("a/../a", a trailing slash, a symbolic link) gives one name. The
// folder need not exist yet; on Windows the path's letter case does not count.
QString instanceServerName(const QString& dataDir);

// Asks the instance running with `dataDir` to bring its window forward, waiting at most
// `timeoutMs` for its answer. True when it answered; false when nobody listens or the answer did
// not come in time. Blocks: made before the event loop runs.
bool askRunningInstanceToShow(const QString& dataDir, int timeoutMs = 3000);

// Listens for later starts with the data folder `dataDir` while it lives. Construct it only
// while holding that folder's boxes: a name left behind by an instance that ended without
// closing it is removed first, which would cut off a live instance of the same folder.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(const QString& dataDir, QObject* parent = nullptr);

    bool listening() const { return server_.isListening(); }
    // Why listening failed; empty while listening.
    QString errorString() const;

signals:
    // A later start with this data folder asks for the window; answered once this returns.
    void showRequested();

private:
    void answer(QLocalSocket* socket);

    QLocalServer server_;
};
