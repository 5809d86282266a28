#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace ui {

// A notification: a name, the object that sent it (or nothing) and details.
struct Notification {
    QString name;
    const void* object = nullptr;
    QVariantMap userInfo;
};

// Process-wide broadcast of named notifications on the GUI thread.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = quint64;

    static NotificationCenter& defaultCenter();

    // `observer` identifies the registration for removal. An empty `name`
    // receives every name; a null `object` every sender.
    Token addObserver(const void* observer, const QString& name, const void* object,
                      Handler handler);
    // Every registration of the observer.
    void removeObserver(const void* observer);
    // The observer's registrations for that name (empty: any) and sender
    // (null: any).
    void removeObserver(const void* observer, const QString& name, const void* object = nullptr);
    void removeToken(Token token);

    // Delivers to the observers registered when the post starts, in the order
    // they registered; one removed meanwhile is skipped.
    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});
    void post(const Notification& notification);

    int observerCount() const { return static_cast<int>(entries_.size()); }

private:
    struct Entry {
        Token token;
        const void* observer;
        QString name;
        const void* object;
        Handler handler;
    };
    std::vector<Entry> entries_;
    Token nextToken_ = 1;
};

}  // namespace ui
