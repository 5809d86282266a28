#pragma once

// What an access rule sees of one request: who asks, and the stored records
// as they are (not filtered by any rule). One context lives for one request,
// so what a rule works out about the caller (its profile, its groups) can be
// remembered and reused for every row the request touches. A read may be
// handed what an earlier read of the same caller remembered, when nothing has
// been written since: what is remembered depends on the caller and the
// stored data only.

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "backend/ServiceTypes.h"

namespace backend {

class RuleContext {
public:
    using Lookup = std::function<std::optional<StoredRecord>(const QString& className, const QString& objectId)>;
    // The records of `className` whose `key` equals `value` (stored form).
    using FindEqual =
        std::function<QList<StoredRecord>(const QString& className, const QString& key, const QJsonValue& value)>;

    // What the rules worked out, by key.
    using Memo = std::map<QString, std::any>;

    RuleContext(const Actor& actor, Lookup lookup, FindEqual findEqual, std::shared_ptr<Memo> memo = nullptr)
        : actor_(actor),
          lookup_(std::move(lookup)),
          findEqual_(std::move(findEqual)),
          memo_(memo ? std::move(memo) : std::make_shared<Memo>()) {}

    const Actor& actor() const { return actor_; }
    bool isService() const { return actor_.kind == Actor::Kind::Service; }
    bool isSignedIn() const { return actor_.kind == Actor::Kind::User && !actor_.userId.isEmpty(); }
    QString userId() const { return isSignedIn() ? actor_.userId : QString(); }

    std::optional<StoredRecord> lookup(const QString& className, const QString& objectId) const;
    // The record a stored pointer names, when it is one.
    std::optional<StoredRecord> follow(const QJsonValue& pointer) const;
    QList<StoredRecord> findEqual(const QString& className, const QString& key, const QJsonValue& value) const;

    // Works `make` out once per request under `key`.
    template <typename T, typename Make>
    const T& remember(const QString& key, Make make) const {
        auto it = memo_->find(key);
        if (it == memo_->end()) it = memo_->emplace(key, std::any(T(make()))).first;
        return *std::any_cast<T>(&it->second);
    }

    static QJsonObject pointer(const QString& className, const QString& objectId);
    // Whether `value` is a pointer to `className`/`objectId` (any class when empty).
    static bool isPointerTo(const QJsonValue& value, const QString& className, const QString& objectId);
    static QString pointedId(const QJsonValue& value, const QString& className);

private:
    Actor actor_;
    Lookup lookup_;
    FindEqual findEqual_;
    // Node-based: what `remember` hands out stays put while more is added.
    std::shared_ptr<Memo> memo_;
};

}  // namespace backend
