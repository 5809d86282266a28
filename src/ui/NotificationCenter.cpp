#include "ui/NotificationCenter.h"

#include <algorithm>

namespace ui {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const void* observer, const QString& name,
                                                          const void* object, Handler handler) {
    const Token token = nextToken_++;
    entries_.push_back({token, observer, name, object, std::move(handler)});
    return token;
}

void NotificationCenter::removeObserver(const void* observer) {
    std::erase_if(entries_, [observer](const Entry& e) { return e.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const QString& name,
                                        const void* object) {
    std::erase_if(entries_, [&](const Entry& e) {
        return e.observer == observer && (name.isEmpty() || e.name == name) &&
               (!object || e.object == object);
    });
}

void NotificationCenter::removeToken(Token token) {
    std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo) {
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<Token> matching;
    for (const auto& e : entries_) {
        if ((e.name.isEmpty() || e.name == notification.name) &&
            (!e.object || e.object == notification.object))
            matching.push_back(e.token);
    }
    for (Token token : matching) {
        auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [token](const Entry& e) { return e.token == token; });
        if (found == entries_.end()) continue;
        // Copied: the handler may remove its own registration.
        Handler handler = found->handler;
        handler(notification);
    }
}

}  // namespace ui
