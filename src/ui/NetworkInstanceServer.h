#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace ui {

// The socket side of InstanceChannel, in the network module: the toolkit
// loads it only when a running instance may be there to talk to, or once the
// first frame is on screen, so Qt Network is not mapped at start-up.
class NetworkInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit NetworkInstanceServer(QObject* parent = nullptr);
    ~NetworkInstanceServer() override;

    static bool forward(const QString& serverName, const QStringList& links, int timeoutMs);

    Q_INVOKABLE bool listen(const QString& serverName);
    Q_INVOKABLE QString serverName() const;

Q_SIGNALS:
    void linksReceived(const QStringList& links);

private:
    QLocalServer* server_ = nullptr;
};

}  // namespace ui
