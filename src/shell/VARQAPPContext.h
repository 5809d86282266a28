#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <functional>

#include "backend/Value.h"

namespace mirvale {

class RDataBaseAgent;

// The one shared application context: the signed-in backend user and the
// signed-in doctor's DoctorInformation record, kept in step with the local
// store, refreshed from the service, joined to the doctor's group chats and
// bound to this device's push installation. GUI thread only.
class VARQAPPContext : public QObject {
    Q_OBJECT
public:
    // `store` null: the process store.
    explicit VARQAPPContext(RDataBaseAgent* store = nullptr, QObject* parent = nullptr);
    ~VARQAPPContext() override;

    static VARQAPPContext& sharedAppContext();

    // The signed-in user; filled from the backend client's persisted user
    // when empty.
    backend::ObjectPtr currentUser();
    // Plain setter; the local store is not touched.
    void setCurrentUser(const backend::ObjectPtr& user);

    backend::ObjectPtr currentUserInformation() const { return currentUserInformation_; }
    // Stores the record, then writes it to the local store.
    void setCurrentUserInformation(const backend::ObjectPtr& record);

    // Background refresh of the record (the doctor row of the current user,
    // with department, hospital and chat group included). The completion
    // gets true once the first row found is the context's record; false on
    // an error or no row, the record unchanged.
    void syncUserInformationFromNetwork(std::function<void(bool succeeded)> completion = {});
    // Reads the current user's stored record (nothing for another user's
    // row) into the context.
    void syncUserInformationFromDB();
    // Writes the record for the current user; refused by the store when
    // either is missing.
    void syncUserInformationToDB();

    // After a chat sign-in: brings the department's and the patient group's
    // conversations into the chat session, each when the record names it.
    void joinGroupChat();
    void fetchConversation(const QString& conversationId);

    // Points this device's installation, and only it, at the doctor.
    void saveInstallationInfo();

    bool isBasicHeathInformationCompleted() const;
    bool isPainterInformationCompleted() const;

signals:
    void currentUserInformationChanged();

private:
    // What the local store keeps of a record: its snapshot without secrets,
    // with the chat group reduced to what a start needs (its id and its
    // conversation), not the list of its patients, which would make every
    // start read, decode and compare the whole group. The patients' screens
    // ask the service for the group themselves.
    static QJsonObject storedFormOf(const backend::ObjectPtr& record);
    // The same reduction of a snapshot read back (a store written by an
    // earlier version may hold the group's patients, or secrets).
    static QJsonObject storedFormOf(QJsonObject snapshot);
    // Secrets never go into the local file, at whatever depth a user record sits.
    static QJsonValue withoutSecrets(const QJsonValue& value);
    static QJsonObject withoutSecrets(QJsonObject object);
    static backend::ObjectPtr pointedRecord(const backend::ObjectPtr& record, const char* key);
    // `record` itself, or when its chat group holds the patients' list, a
    // throwaway copy whose group does not (the record and its group stay as
    // they are: others share them).
    static backend::ObjectPtr withoutGroupPatients(const backend::ObjectPtr& record);

    RDataBaseAgent& store();

    RDataBaseAgent* store_ = nullptr;
    // What the store holds as far as this context knows, so that setting the
    // record it just read (or just wrote) does not rewrite the same row.
    QString storedUserId_;
    QJsonObject storedSnapshot_;
    backend::ObjectPtr currentUser_;
    backend::ObjectPtr currentUserInformation_;
};

}  // namespace mirvale
