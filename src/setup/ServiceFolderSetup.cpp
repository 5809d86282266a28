#include "setup/ServiceFolderSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>

#include "backend/ServiceEngine.h"
#include "realtime/OperatorConversations.h"
#include "records/RecordKeys.h"
#include "setup/ServiceRecordWriter.h"

namespace mirvale {

using backend::ServiceEngine;
using backend::StoredRecord;

namespace {

const char* const kDepartments[] = {"妇科", "儿科", "皮肤性病科", "内科", "男科", "产科", "外科", "中医科",
                                    "骨伤科", "精神心理科", "口腔颌面科", "眼科", "耳鼻咽喉科",
                                    "肿瘤及防治科", "整形美容科"};

struct HospitalSeed {
    const char* name;
    const char* area;
    const char* level;
};
const HospitalSeed kHospitals[] = {{"市第一人民医院", "城东区", "三级甲等"},
                                   {"市中医医院", "城西区", "三级甲等"},
                                   {"市妇幼保健院", "城南区", "三级乙等"},
                                   {"市儿童医院", "城北区", "三级甲等"}};

struct BookableSeed {
    const char* name;
    QStringList subDepartments;
};
const BookableSeed kBookable[] = {{"内科", {"心血管内科", "消化内科", "呼吸内科", "神经内科"}},
                                  {"外科", {"普通外科", "骨科", "泌尿外科"}},
                                  {"妇产科", {"妇科", "产科"}},
                                  {"儿科", {"小儿内科", "小儿外科"}}};

struct PageSeed {
    const char* file;
    const char* title;
    const char* body;
};
const PageSeed kPages[] = {
    {"consultingrules.html", "咨询规则",
     "<p>请如实描述病情，医生将在工作时间内尽快答复。</p>"
     "<p>线上咨询仅供参考，不能代替面诊；急症请立即就医。</p>"},
    {"appointmentrules.html", "预约规则",
     "<p>预约成功后请按时就诊，如需取消请提前一天办理。</p>"
     "<p>就诊时请携带本人有效证件。</p>"},
    {"apply.html", "申请会员",
     "<p>会员可享受优先咨询与预约服务。</p>"
     "<p>请联系客服办理会员申请。</p>"},
};

}  // namespace

QString ServiceFolderSetup::hospitalName(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kHospitals))) return {};
    return QString::fromUtf8(kHospitals[index].name);
}

bool ServiceFolderSetup::writeWebPages(const QString& dataDir) {
    const QDir web(QDir(dataDir).filePath(QStringLiteral("web")));
    if (!web.exists() && !(QDir().mkpath(web.path()) &&
                           QFile::setPermissions(web.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                 QFileDevice::ExeOwner)))
        return false;
    bool ok = true;
    for (const PageSeed& page : kPages) {
        const QString path = web.filePath(QString::fromUtf8(page.file));
        if (QFileInfo::exists(path)) continue;  // an operator's own page stays
        const QString html =
            QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width\"><title>%1</title>"
                           "</head><body><h2>%1</h2>%2</body></html>\n")
                .arg(QString::fromUtf8(page.title), QString::fromUtf8(page.body));
        QSaveFile file(path);
        ok = file.open(QIODevice::WriteOnly) && file.write(html.toUtf8()) >= 0 && file.commit() &&
             QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner) && ok;
    }
    return ok;
}

QHash<QString, QStringList> ServiceFolderSetup::listsKeptApart() {
    return {{QString::fromUtf8(keys::chatgroup::kClass), {QString::fromUtf8(keys::chatgroup::kHasUsers)}}};
}

ServiceEngine::Options ServiceFolderSetup::engineOptions() {
    ServiceEngine::Options options;
    options.listsApart = listsKeptApart();
    // A sign-out ends the chat sessions its session opened, and a password
    // reset every chat session of the account (its chat id is its user
    // name), in their own transaction: whoever resets, the former holders'
    // chats end with it, those opened by a session already signed out too.
    options.sessionsEnded = [](SQLite::Database& transaction, const backend::UserAccounts::EndedSessions& ended) {
        const QStringList chatIds = ended.accountName.isEmpty() ? QStringList() : QStringList{ended.accountName};
        const realtime::Error revoked = realtime::Store::revokeCredentials(transaction, ended.credentials, chatIds);
        if (!revoked.isError()) return backend::Error();
        backend::Error error = backend::Error::make(backend::Error::ServiceError);
        error.cause = revoked.localizedDescription;
        return error;
    };
    return options;
}

backend::Error ServiceFolderSetup::syncGroupOf(ServiceEngine& engine, const QString& dataDir,
                                               const StoredRecord& doctor, int memberLimit) {
    ServiceRecordWriter records(engine);
    const QString groupId = ServiceRecordWriter::pointedId(doctor.data.value(keys::doctor::kInChatGroup));
    if (groupId.isEmpty()) return {};
    StoredRecord group;
    if (backend::Error e = records.get(keys::chatgroup::kClass, groupId, &group)) {
        if (e.code == backend::Error::ObjectNotFound) return {};  // a dangling pointer names no group
        return e;
    }
    const QString conversation = ServiceRecordWriter::pointedId(group.data.value(keys::chatgroup::kConversation));
    if (conversation.isEmpty()) return {};
    // Chat client ids are the accounts' user names: the numbers in the records
    // are their owners' to write.
    QStringList members;
    QString chatId;
    if (backend::Error e = records.chatIdOf(doctor, keys::doctor::kPhoneNumber, &chatId)) return e;
    members << chatId;
    for (const QJsonValue& user : group.data.value(keys::chatgroup::kHasUsers).toArray()) {
        StoredRecord info;
        if (backend::Error e = records.get(keys::patient::kClass, ServiceRecordWriter::pointedId(user), &info)) {
            if (e.code == backend::Error::ObjectNotFound) continue;
            return e;
        }
        if (backend::Error e = records.chatIdOf(info, keys::patient::kPatientPhoneNumber, &chatId)) return e;
        members << chatId;
    }
    members.removeAll(QString());
    const QString name = QStringLiteral("%1的患者").arg(doctor.data.value(keys::doctor::kName).toString());
    const realtime::Error e = realtime::OperatorConversations::ensureGroupWithin(engine.database(), dataDir,
                                                                              conversation, name, members, memberLimit);
    if (!e.isError()) return {};
    return backend::Error(backend::Error::ServiceError,
                          QStringLiteral("realtime service: %1").arg(e.localizedDescription));
}

backend::Error ServiceFolderSetup::syncConversations(ServiceEngine& engine, const QString& dataDir, int memberLimit) {
    ServiceRecordWriter records(engine);
    QStringList failures;
    const backend::Error e = engine.runInTransaction([&]() -> backend::Error {
        // The conversations are written on the records' own connection, so a
        // failure leaves neither half behind.
        QList<StoredRecord> departments;
        if (backend::Error e = records.findAll(keys::department::kClass, &departments)) return e;
        for (const StoredRecord& department : departments) {
            const QString gid = department.data.value(keys::department::kGid).toString();
            if (gid.isEmpty()) continue;
            const realtime::Error e = realtime::OperatorConversations::ensureGroupWithin(
                engine.database(), dataDir, gid, department.data.value(keys::department::kName).toString(), {});
            if (e.isError())
                return backend::Error(backend::Error::ServiceError,
                                      QStringLiteral("realtime service: %1").arg(e.localizedDescription));
        }
        QList<StoredRecord> doctors;
        if (backend::Error e = records.findAll(keys::doctor::kClass, &doctors)) return e;
        // Each group is written whole or not at all: one that cannot be
        // stays as it was and the other doctors' groups still sync.
        for (const StoredRecord& doctor : doctors)
            if (backend::Error e = syncGroupOf(engine, dataDir, doctor, memberLimit))
                failures << QStringLiteral("%1: %2").arg(doctor.data.value(keys::doctor::kPhoneNumber).toString(),
                                                         e.cause.isEmpty() ? e.localizedDescription : e.cause);
        return {};
    });
    if (e || failures.isEmpty()) return e;
    return backend::Error(backend::Error::ServiceError,
                          QStringLiteral("the chat groups of %1 doctor(s) did not sync: %2")
                              .arg(failures.size())
                              .arg(failures.join(QStringLiteral("; "))));
}

backend::Error ServiceFolderSetup::initialise(ServiceEngine& engine, const QString& dataDir,
                                              const QString& applicationId, const QString& clientKey,
                                              Summary* summary) {
    Summary done;
    bool initialised = false;
    if (backend::Error e = engine.isInitialised(&initialised)) return e;
    if (initialised) {
        if (backend::Error e = engine.checkCredentials(applicationId, clientKey)) return e;
        done.alreadyInitialised = true;
    } else {
        ServiceRecordWriter records(engine);
        const backend::Error e = engine.runInTransaction([&]() -> backend::Error {
            for (const char* name : kDepartments) {
                const QString n = QString::fromUtf8(name);
                if (backend::Error e = records.create(
                        keys::department::kClass,
                        {{keys::department::kName, n},
                         {keys::department::kDesc, QStringLiteral("%1疾病的咨询与诊疗").arg(n)},
                         {keys::department::kGid, ServiceEngine::newObjectId()}}))
                    return e;
                ++done.departments;
            }
            for (const HospitalSeed& h : kHospitals) {
                QString hospitalId;
                if (backend::Error e = records.create(keys::hospital::kClass,
                                                      {{keys::hospital::kName, QString::fromUtf8(h.name)},
                                                       {keys::hospital::kArea, QString::fromUtf8(h.area)},
                                                       {keys::hospital::kLevel, QString::fromUtf8(h.level)}},
                                                      &hospitalId))
                    return e;
                ++done.hospitals;
                for (const BookableSeed& d : kBookable) {
                    if (backend::Error e = records.create(
                            keys::bookable::kClass,
                            {{keys::bookable::kName, QString::fromUtf8(d.name)},
                             {keys::bookable::kSubDepartments, QJsonArray::fromStringList(d.subDepartments)},
                             {keys::bookable::kInHospital,
                              ServiceRecordWriter::pointer(keys::hospital::kClass, hospitalId)},
                             {keys::bookable::kHits, 0}}))
                        return e;
                    ++done.bookableDepartments;
                }
            }
            return engine.initialise(applicationId, clientKey);
        });
        if (e) return e;
    }
    if (summary) *summary = done;
    if (!writeWebPages(dataDir)) {
        return backend::Error(backend::Error::ServiceError,
                              QStringLiteral("cannot write the service's web pages in %1").arg(dataDir));
    }
    return syncConversations(engine, dataDir);
}

backend::Error ServiceFolderSetup::initialiseFolderIfNeeded(const QString& dataDir,
                                                            const QString& applicationId,
                                                            const QString& clientKey) {
    backend::Error error;
    auto engine = ServiceEngine::open(dataDir, engineOptions(), &error);
    if (!engine) return error;
    bool initialised = false;
    if (backend::Error e = engine->isInitialised(&initialised)) return e;
    if (initialised) return {};
    return initialise(*engine, dataDir, applicationId, clientKey);
}

}  // namespace mirvale
