/*
 * Seeds a fresh service store and brings an existing one's side files into line with its records.
 * initialise either checks the credentials of an engine that is already initialised, or, inside
 * one runInTransaction call, creates the department, hospital and per-hospital bookable department
 * records and then initialises the engine with the given credentials. Both paths then write any
 * missing web pages under the data folder and make sure each department's and each doctor's chat
 * conversation exists with its members. initialiseFolderIfNeeded opens the engine in the folder
 * and calls initialise only for an engine that is not yet initialised.
 */
#include "records/ServiceSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>

#include "backend/ServiceEngine.h"
#include "realtime/ServiceConversations.h"
#include "records/RecordKeys.h"

namespace mirvale {

using backend::Actor;
using backend::SaveOp;
using backend::SaveResult;
using backend::ServiceEngine;
using backend::StoredQuery;
using backend::StoredRecord;

namespace {

// Each name becomes one department record with a fresh id in its gid field; syncConversations
// later uses that gid as the department's conversation id.
const char* const kDepartments[] = {"妇科", "儿科", "皮肤性病科", "内科", "男科", "产科", "外科", "中医科",
                                    "骨伤科", "精神心理科", "口腔颌面科", "眼科", "耳鼻咽喉科",
                                    "肿瘤及防治科", "整形美容科"};

struct HospitalSeed {
    const char* name;
    const char* area;
    const char* level;
};
// hospitalName indexes this table. Every hospital gets its own copy of each kBookable entry, so
// these four hospitals and four bookable entries give sixteen bookable records.
const HospitalSeed kHospitals[] = {{"市第一人民医院", "城东区", "三级甲等"},
                                   {"市中医医院", "城西区", "三级甲等"},
                                   {"市妇幼保健院", "城南区", "三级乙等"},
                                   {"市儿童医院", "城北区", "三级甲等"}};

struct BookableSeed {
    const char* name;
    QStringList subDepartments;
};
// subDepartments is stored as a JSON string array on each bookable record, next to a pointer to
// its hospital and a hit count of 0.
const BookableSeed kBookable[] = {{"内科", {"心血管内科", "消化内科", "呼吸内科", "神经内科"}},
                                  {"外科", {"普通外科", "骨科", "泌尿外科"}},
                                  {"妇产科", {"妇科", "产科"}},
                                  {"儿科", {"小儿内科", "小儿外科"}}};

struct PageSeed {
    const char* file;
    const char* title;
    const char* body;
};
// The title fills both the page's <title> and its heading; the body is placed after the heading.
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

// A link to another record in the backend's Pointer form; here it links a bookable department to
// its hospital.
QJsonObject pointer(const QString& cls, const QString& id) {
    return {{"__type", "Pointer"}, {"className", cls}, {"objectId", id}};
}

// Saves one new record with a fresh id as the service actor, in a single SaveOp. The id is written
// to *id only when the save succeeds. The per-record results are not read.
backend::Error create(ServiceEngine& engine, const QString& cls, const QJsonObject& data, QString* id = nullptr) {
    const QString newId = ServiceEngine::newObjectId();
    QList<SaveResult> results;
    const backend::Error e = engine.save(Actor::service(), {SaveOp{cls, newId, true, data, {}}}, &results);
    if (!e && id) *id = newId;
    return e;
}

// Returns at most StoredQuery::kMaximumLimit rows of the class; any rows past that limit are not
// seen.
QList<StoredRecord> findAll(ServiceEngine& engine, const QString& cls) {
    StoredQuery q;
    q.className = cls;
    q.limit = StoredQuery::kMaximumLimit;
    backend::QueryResult result;
    engine.find(q, &result);
    return result.rows;
}

}  // namespace

// An index outside the table gives an empty name. For example, index 4 with four hospitals gives
// an empty string.
QString ServiceSetup::hospitalName(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kHospitals))) return {};
    return QString::fromUtf8(kHospitals[index].name);
}

bool ServiceSetup::writeWebPages(const QString& dataDir) {
    const QDir web(QDir(dataDir).filePath(QStringLiteral("web")));
    if (!QDir().mkpath(web.path())) return false;
    bool ok = true;
    for (const PageSeed& page : kPages) {
        const QString path = web.filePath(QString::fromLatin1(page.file));
        if (QFileInfo::exists(path)) continue;  // an operator's own page stays
        const QString html =
            QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width\"><title>%1</title>"
                           "</head><body><h2>%1</h2>%2</body></html>\n")
                .arg(QString::fromUtf8(page.title), QString::fromUtf8(page.body));
        QSaveFile file(path);
        // The open, write and commit run before `&& ok`, so pages after a failed one are still
        // attempted, and one failure still makes the result false. QSaveFile puts the page in
        // place only on commit.
        ok = file.open(QIODevice::WriteOnly) && file.write(html.toUtf8()) >= 0 && file.commit() && ok;
    }
    return ok;
}

// Returns an empty string on success, or the message of the first realtime error; the sync stops
// at that error.
QString ServiceSetup::syncConversations(ServiceEngine& engine, const QString& dataDir) {
    const auto failure = [](const realtime::Error& e) {
        return QStringLiteral("realtime service: %1").arg(e.localizedDescription);
    };
    for (const StoredRecord& department : findAll(engine, keys::department::kClass)) {
        const QString gid = department.data.value(keys::department::kGid).toString();
        // A department without a gid gets no conversation.
        if (gid.isEmpty()) continue;
        const auto e = realtime::ServiceConversations::ensureConversation(
            dataDir, gid, department.data.value(keys::department::kName).toString());
        if (e.isError()) return failure(e);
    }
    for (const StoredRecord& doctor : findAll(engine, keys::doctor::kClass)) {
        const QString groupId =
            doctor.data.value(keys::doctor::kInChatGroup).toObject().value("objectId").toString();
        StoredRecord group;
        // engine.get returning an error (a group that is not stored) skips the doctor, as does a
        // missing group pointer.
        if (groupId.isEmpty() || engine.get(keys::chatgroup::kClass, groupId, &group)) continue;
        const QString conversation =
            group.data.value(keys::chatgroup::kConversation).toObject().value("objectId").toString();
        if (conversation.isEmpty()) continue;
        // Chat client ids: a doctor's phone number, a patient's patientPhoneNumber.
        QStringList members{doctor.data.value(keys::doctor::kPhoneNumber).toString()};
        // Each hasUsers entry is looked up by its objectId in the patient class; entries with no
        // stored patient, or with an empty phone, add no member.
        for (const QJsonValue& user : group.data.value(keys::chatgroup::kHasUsers).toArray()) {
            StoredRecord info;
            if (engine.get(keys::patient::kClass, user.toObject().value("objectId").toString(), &info))
                continue;
            const QString phone = info.data.value(keys::patient::kPatientPhoneNumber).toString();
            if (!phone.isEmpty()) members << phone;
        }
        // Removes an empty doctor phone number, so no empty client id is added.
        members.removeAll(QString());
        const QString name =
            QStringLiteral("%1的患者").arg(doctor.data.value(keys::doctor::kName).toString());
        auto e = realtime::ServiceConversations::ensureConversation(dataDir, conversation, name);
        // Members are added only once ensureConversation has succeeded.
        if (!e.isError()) e = realtime::ServiceConversations::addMembers(dataDir, conversation, members);
        if (e.isError()) return failure(e);
    }
    return {};
}

// Returns the first error met. The counts in done grow only when seeding; on the
// already-initialised path they stay at their starting values and only alreadyInitialised is set.
backend::Error ServiceSetup::initialise(ServiceEngine& engine, const QString& dataDir,
                                        const QString& applicationId, const QString& clientKey,
                                        Summary* summary) {
    Summary done;
    if (engine.isInitialised()) {
        if (backend::Error e = engine.checkCredentials(applicationId, clientKey)) return e;
        done.alreadyInitialised = true;
    } else {
        // The lambda returns on the first failed create, and engine.initialise runs last, so the
        // engine is initialised only after every seed record was saved.
        const backend::Error e = engine.runInTransaction([&]() -> backend::Error {
            for (const char* name : kDepartments) {
                const QString n = QString::fromUtf8(name);
                if (backend::Error e = create(
                        engine, keys::department::kClass,
                        {{keys::department::kName, n},
                         {keys::department::kDesc, QStringLiteral("%1疾病的咨询与诊疗").arg(n)},
                         {keys::department::kGid, ServiceEngine::newObjectId()}}))
                    return e;
                ++done.departments;
            }
            for (const HospitalSeed& h : kHospitals) {
                QString hospitalId;
                if (backend::Error e = create(engine, keys::hospital::kClass,
                                              {{keys::hospital::kName, QString::fromUtf8(h.name)},
                                               {keys::hospital::kArea, QString::fromUtf8(h.area)},
                                               {keys::hospital::kLevel, QString::fromUtf8(h.level)}},
                                              &hospitalId))
                    return e;
                ++done.hospitals;
                for (const BookableSeed& d : kBookable) {
                    if (backend::Error e = create(
                            engine, keys::bookable::kClass,
                            {{keys::bookable::kName, QString::fromUtf8(d.name)},
                             {keys::bookable::kSubDepartments, QJsonArray::fromStringList(d.subDepartments)},
                             {keys::bookable::kInHospital, pointer(keys::hospital::kClass, hospitalId)},
                             {keys::bookable::kHits, 0}}))
                        return e;
                    ++done.bookableDepartments;
                }
            }
            return engine.initialise(applicationId, clientKey);
        });
        if (e) return e;
    }
    // The summary is written before the web pages and conversations, so the caller gets the counts
    // even when a later step fails.
    if (summary) *summary = done;
    if (!writeWebPages(dataDir)) {
        return backend::Error(backend::Error::ServiceError,
                              QStringLiteral("cannot write the service's web pages in %1").arg(dataDir));
    }
    const QString conversations = syncConversations(engine, dataDir);
    if (!conversations.isEmpty()) return backend::Error(backend::Error::ServiceError, conversations);
    return {};
}

// For an engine that is already initialised this returns at once: it checks no credentials, writes
// no pages and syncs no conversations, unlike initialise.
backend::Error ServiceSetup::initialiseFolderIfNeeded(const QString& dataDir, const QString& applicationId,
                                                      const QString& clientKey) {
    if (!QDir().mkpath(dataDir)) {
        return backend::Error(backend::Error::ServiceError, QStringLiteral("cannot create %1").arg(dataDir));
    }
    backend::Error error;
    auto engine = ServiceEngine::open(dataDir, &error);
    if (!engine) return error;
    if (engine->isInitialised()) return {};
    return initialise(*engine, dataDir, applicationId, clientKey);
}

}  // namespace mirvale
