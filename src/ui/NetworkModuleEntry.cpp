#include "ui/NetworkImageFetcher.h"
#include "ui/NetworkInstanceServer.h"

// The network module's entry points.
extern "C" Q_DECL_EXPORT QObject* mirvale_create_image_fetcher(QObject* parent) {
    return new ui::NetworkImageFetcher(parent);
}

extern "C" Q_DECL_EXPORT QObject* mirvale_create_instance_server(QObject* parent) {
    return new ui::NetworkInstanceServer(parent);
}

extern "C" Q_DECL_EXPORT bool mirvale_forward_links(const QString& serverName, const QStringList& links,
                                                    int timeoutMs) {
    return ui::NetworkInstanceServer::forward(serverName, links, timeoutMs);
}
