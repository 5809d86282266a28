#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace ui {

// One running instance per device folder: a later launch on the same folder
// hands its links to the running one through a local socket and leaves.
// The socket is reachable by the same user only. The socket code sits in the
// network module, loaded only when there is a socket to talk to or to open.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The socket's path, derived from the folder: the same for every spelling
    // of the same folder and different for different folders.
    static QString serverNameFor(const QString& folder);

    // True when an instance listens on `serverName` and took the links
    // (possibly none: then it only comes to the front). Without a socket
    // file nobody listens, and the answer is at once.
    static bool forward(const QString& serverName, const QStringList& links, int timeoutMs = 3000);

    // Starts listening; false when the name cannot be taken.
    bool listen(const QString& serverName);
    QString serverName() const;

signals:
    void linksReceived(const QStringList& links);

private:
    using CreateServerFn = QObject* (*)(QObject*);
    using ForwardFn = bool (*)(const QString&, const QStringList&, int);

    QPointer<QObject> server_;
};

}  // namespace ui
