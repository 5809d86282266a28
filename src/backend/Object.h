#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "backend/Error.h"
#include "backend/Value.h"

namespace backend {

using BoolCallback = std::function<void(bool succeeded, const Error& error)>;
using ObjectCallback = std::function<void(const ObjectPtr& object, const Error& error)>;

// One record of a named class. Records are shared: everyone who holds the
// pointer sees every change. Keys changed since the last save or fetch are
// remembered so a save writes only those.
//
// The user class "_user" keeps its password apart from the fields: it is sent
// with a sign-up and never appears in a field dictionary or a snapshot.
class Object : public std::enable_shared_from_this<Object> {
public:
    static constexpr char kUserClassName[] = "_user";
    static constexpr char kInstallationClassName[] = "_installation";

    static ObjectPtr objectWithClassName(const QString& className);
    // A record known only by class and id (as a pointer refers to one).
    static ObjectPtr objectWithoutDataWithClassName(const QString& className,
                                                    const QString& objectId);

    QString className() const;
    QString objectId() const;
    QDateTime createdAt() const;
    QDateTime updatedAt() const;
    std::optional<Acl> acl() const;
    void setAcl(const std::optional<Acl>& acl);

    // The value at key; Undefined when the record has none.
    Value objectForKey(const QString& key) const;
    // Stores the value; an Undefined value removes the key.
    void setObject(const Value& value, const QString& key);
    void removeObjectForKey(const QString& key);
    bool containsKey(const QString& key) const;
    QStringList allKeys() const;
    // The field dictionary (without objectId, dates, ACL or password).
    ValueMap dictionary() const;
    // True when the record holds data beyond class and id (fetched or set).
    bool isDataAvailable() const;

    // User class only.
    void setPassword(const QString& password);
    QString password() const;

    // The local snapshot: a self-describing JSON object, and back.
    QJsonObject dictionaryForObject() const;
    static ObjectPtr objectWithDictionary(const QJsonObject& snapshot);

    // Operations through the default client (see Client).
    void saveInBackground(BoolCallback callback = {});
    void deleteInBackground(BoolCallback callback = {});
    void fetchInBackground(ObjectCallback callback = {});
    static void saveAllInBackground(const QList<ObjectPtr>& objects, BoolCallback callback = {});

    // Bookkeeping used by the client: which keys are pending, and the result of
    // a save or a fetch. Not for screens.
    struct PendingChanges {
        ValueMap set;
        QStringList removed;
        bool aclChanged = false;
        quint64 generation = 0;
    };
    PendingChanges pendingChanges() const;
    void markSaved(const QString& objectId, const QDateTime& createdAt, const QDateTime& updatedAt,
                   quint64 generation);
    void applyServerData(const QString& objectId, const QDateTime& createdAt,
                         const QDateTime& updatedAt, const ValueMap& fields,
                         const std::optional<Acl>& acl);
    void setServerIdentity(const QString& objectId, const QDateTime& createdAt,
                           const QDateTime& updatedAt);
    bool isNew() const;
    // The id a save sends: the record's own, or one reserved when its first
    // save was sent, so that a second save queued behind it changes the same
    // record instead of creating another. `creating` tells which.
    QString idForSave(bool* creating);
    // The creating save failed: the next save creates the record afresh.
    void creationFailed(const QString& reservedId);

    explicit Object(const QString& className);

private:
    mutable std::recursive_mutex mutex_;
    QString className_;
    QString objectId_;
    QDateTime createdAt_;
    QDateTime updatedAt_;
    ValueMap fields_;
    std::optional<Acl> acl_;
    QString password_;
    QString reservedId_;
    bool hasData_ = false;
    // key -> generation of its last change; removed keys are in fields_ as absent.
    QMap<QString, quint64> dirty_;
    bool aclDirty_ = false;
    quint64 generation_ = 0;
};

}  // namespace backend
