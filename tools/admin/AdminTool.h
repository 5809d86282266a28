#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <optional>

#include "backend/ServiceEngine.h"

namespace mirvale::admin {

// The service's own side: every command of mirvale-admin over one service
// folder, writing as the service (not as a client). Each command returns the
// process exit code; a command that fails writes nothing.
class AdminTool {
public:
    // `usage` is the whole usage text, shown with argument errors.
    AdminTool(const QString& dataDir, const QString& applicationId, const QString& clientKey,
              QTextStream& out, QTextStream& err, const QString& usage);

    int run(const QStringList& arguments);

    // The usage text, with the lines of commands served elsewhere added.
    static QString usage(const QString& moreCommands = {});

private:
    int init();
    int seedDemo(const QStringList& args);
    int doctors();
    int setStatus(const QStringList& args, const QString& status);
    int sms(const QStringList& args);
    int patient(const QStringList& args);
    int group(const QStringList& args);
    int flagNew(const QStringList& args);
    int push(const QStringList& args);

    bool openService(bool mustBeInitialised);
    int fail(const QString& message, int code = 1);
    // Makes the realtime service hold the conversations the records name: one
    // per department (`gid`) and one per chat group, with the group's doctor
    // and patients as members. Safe to run again.
    int syncConversations();
    int failWith(const backend::Error& error);

    // Service-side record helpers.
    std::optional<backend::StoredRecord> findOne(const QString& cls, const QString& key, const QJsonValue& value);
    backend::Error findAll(QList<backend::StoredRecord>* rows, const QString& cls, const QString& key = {},
                           const QJsonValue& value = {});
    backend::Error create(const QString& cls, const QJsonObject& data, QString* id = nullptr);
    backend::Error update(const QString& cls, const QString& id, const QJsonObject& set,
                          const QStringList& removed = {});
    backend::Error createPatient(const QString& phone, const QString& name, const QString& password,
                                 QString* userInformationId);
    backend::Error addToGroup(const backend::StoredRecord& doctor, const QString& userInformationId,
                              QString* conversationId);

    QString dataDir_;
    QString applicationId_;
    QString clientKey_;
    QTextStream& out_;
    QTextStream& err_;
    QString usage_;
    std::unique_ptr<backend::ServiceEngine> engine_;
};

}  // namespace mirvale::admin
