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
#include <QStringList>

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
    // Which of `elements` the array under `key` of one record holds.
    using ListHolds = std::function<QList<bool>(const QString& className, const QString& objectId, const QString& key,
                                                const QList<QJsonValue>& elements)>;
    // One field of each of the records of `className` named by `objectIds`,
    // by id (undefined when a record lacks it); a record that is not there is
    // left out.
    using FieldOfEach = std::function<QHash<QString, QJsonValue>(const QString& className,
                                                                 const QStringList& objectIds, const QString& key)>;

    // What the rules worked out, by key.
    using Memo = std::map<QString, std::any>;

    RuleContext(const Actor& actor, Lookup lookup, FindEqual findEqual, ListHolds listHolds,
                FieldOfEach fieldOfEach = nullptr, std::shared_ptr<Memo> memo = nullptr)
        : actor_(actor),
          lookup_(std::move(lookup)),
          findEqual_(std::move(findEqual)),
          listHolds_(std::move(listHolds)),
          fieldOfEach_(std::move(fieldOfEach)),
          memo_(memo ? std::move(memo) : std::make_shared<Memo>()),
          notes_(std::make_shared<Memo>()) {}

    const Actor& actor() const { return actor_; }
    bool isService() const { return actor_.kind == Actor::Kind::Service; }
    bool isSignedIn() const { return actor_.kind == Actor::Kind::User && !actor_.userId.isEmpty(); }
    QString userId() const { return isSignedIn() ? actor_.userId : QString(); }

    std::optional<StoredRecord> lookup(const QString& className, const QString& objectId) const;
    // The record a stored pointer names, when it is one.
    std::optional<StoredRecord> follow(const QJsonValue& pointer) const;
    QList<StoredRecord> findEqual(const QString& className, const QString& key, const QJsonValue& value) const;
    // Asks about elements of a long array (a group's members) by index,
    // without reading the array: whether it holds `element`, and which of
    // `elements` it holds.
    bool listHolds(const QString& className, const QString& objectId, const QString& key,
                   const QJsonValue& element) const;
    QList<bool> listHoldsEach(const QString& className, const QString& objectId, const QString& key,
                              const QList<QJsonValue>& elements) const;
    // One field of many records at once, without reading their other fields:
    // what a rule that checks one field of each row's owner asks for a batch.
    QHash<QString, QJsonValue> fieldOfEach(const QString& className, const QStringList& objectIds,
                                           const QString& key) const;

    // Works `make` out once per request under `key`.
    template <typename T, typename Make>
    const T& remember(const QString& key, Make make) const {
        auto it = memo_->find(key);
        if (it == memo_->end()) it = memo_->emplace(key, std::any(T(make()))).first;
        return *std::any_cast<T>(&it->second);
    }

    // What a rule notes for this request alone (answers about the rows it
    // reads), under `key`; never kept for the caller's later requests.
    template <typename T>
    T& note(const QString& key) const {
        auto it = notes_->find(key);
        if (it == notes_->end()) it = notes_->emplace(key, std::any(T())).first;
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
    ListHolds listHolds_;
    FieldOfEach fieldOfEach_;
    // Node-based: what `remember` hands out stays put while more is added.
    std::shared_ptr<Memo> memo_;
    std::shared_ptr<Memo> notes_;
};

}  // namespace backend
