#include "AdminTool.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QSaveFile>
#include <QUrl>
#include <QRegularExpression>

#include "backend/ServiceEngine.h"
#include "realtime/OperatorConversations.h"
#include "records/RecordKeys.h"
#include "setup/ServiceFolderSetup.h"

namespace mirvale::admin {

using backend::Actor;
using backend::Error;
using backend::StoredQuery;
using backend::SaveOp;
using backend::SaveResult;
using backend::ServiceEngine;
using backend::StoredRecord;

namespace {

constexpr char kUsageHead[] =
    "usage: mirvale-admin [--data DIR] COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  paths                         print the service folder, the device folder and the web host\n"
    "  init                          create the service: account pair and catalogues\n"
    "  seed-demo [--password P]      add demo doctors, patients, records and news (password default demo1234)\n"
    "  doctors                       list doctors: phone, name, status\n"
    "  approve PHONE                 set a doctor's status to approved\n"
    "  refuse PHONE                  set a doctor's status to refused\n"
    "  pending PHONE                 clear a doctor's status (pending)\n"
    "  sms [PHONE]                   show the SMS outbox: number, code, time, purpose\n"
    "  patient add PHONE NAME        add a patient account (prints its password)\n"
    "  group add DOCTOR_PHONE PATIENT_PHONE\n"
    "                                put a patient into the doctor's chat group\n"
    "  flag-new MEMBER_OR_PATIENT    mark a new record for a family member (id or phone) or a patient (phone)\n"
    "  push PHONE --href URL [--title T]\n"
    "  push PHONE --text T           send a remote notification to the doctor's installations\n";
constexpr char kUsageTail[] =
    "\n"
    "--data DIR (or MIRVALE_DATA) names the service folder; every command takes it.\n";

QJsonObject pointer(const QString& cls, const QString& id) {
    return {{"__type", "Pointer"}, {"className", cls}, {"objectId", id}};
}

QJsonObject date(const QDateTime& d) {
    return {{"__type", "Date"}, {"iso", d.toUTC().toString("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")}};
}

QJsonObject fileJson(const backend::StoredFile& f) {
    return {{"__type", "File"}, {"id", f.objectId}, {"name", f.name}, {"url", f.url}, {"mime_type", f.mimeType}};
}

// A plain picture for demo records: a coloured card with a few shapes.
QByteArray demoPicture(const QColor& colour, int seed) {
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 180));
    p.drawEllipse(QPoint(120, 95), 45, 45);
    p.drawRoundedRect(QRect(50, 150, 140, 60), 20, 20);
    p.setBrush(colour.darker(130));
    p.drawRect(QRect(20 + (seed * 37) % 160, 20, 30, 8));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An 18-character resident identity number with a valid check character.
QString demoIdNumber(const QString& first17) {
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += first17[i].digitValue() * weights[i];
    return first17 + QChar(checks[sum % 11]);
}

QString statusText(const QJsonValue& v) {
    const QString s = v.toString();
    return s == keys::doctor::kApproved || s == keys::doctor::kRefused ? s : QString::fromUtf8(keys::doctor::kPending);
}

}  // namespace

AdminTool::AdminTool(const QString& dataDir, const QString& applicationId, const QString& clientKey,
                     QTextStream& out, QTextStream& err, const QString& usage)
    : dataDir_(dataDir), applicationId_(applicationId), clientKey_(clientKey), out_(out), err_(err),
      usage_(usage) {}

QString AdminTool::usage(const QString& moreCommands) {
    return QString::fromUtf8(kUsageHead) + moreCommands + QString::fromUtf8(kUsageTail);
}

int AdminTool::fail(const QString& message, int code) {
    err_ << "mirvale-admin: " << message << "\n";
    return code;
}

int AdminTool::failWith(const Error& error) {
    return fail(QStringLiteral("%1 (%2)").arg(error.localizedDescription).arg(int(error.code)));
}

bool AdminTool::openService(bool mustBeInitialised) {
    // Only init may create a service folder.
    if (mustBeInitialised && !QFileInfo::exists(QDir(dataDir_).filePath("service.db"))) {
        fail(QStringLiteral("the service folder %1 is not initialised; run 'mirvale-admin init' first").arg(dataDir_));
        return false;
    }
    Error error;
    engine_ = ServiceEngine::open(dataDir_, &error);
    if (!engine_) {
        fail(QStringLiteral("cannot open the service folder %1: %2").arg(dataDir_, error.localizedDescription));
        return false;
    }
    bool initialised = false;
    if (mustBeInitialised && (error = engine_->isInitialised(&initialised))) {
        failWith(error);
        return false;
    }
    if (mustBeInitialised && !initialised) {
        fail(QStringLiteral("the service folder %1 is not initialised; run 'mirvale-admin init' first").arg(dataDir_));
        return false;
    }
    return true;
}

int AdminTool::run(const QStringList& arguments) {
    const QString command = arguments.value(0);
    const QStringList args = arguments.mid(1);
    auto expect = [&](int count) {
        if (args.size() == count) return true;
        fail(QStringLiteral("'%1' takes %2 argument(s)\n\n%3").arg(command).arg(count).arg(usage_), 2);
        return false;
    };
    if (command == "init") return expect(0) ? init() : 2;
    if (command == "seed-demo") return seedDemo(args);
    if (command == "doctors") return expect(0) ? doctors() : 2;
    if (command == "approve") return expect(1) ? setStatus(args, keys::doctor::kApproved) : 2;
    if (command == "refuse") return expect(1) ? setStatus(args, keys::doctor::kRefused) : 2;
    if (command == "pending") return expect(1) ? setStatus(args, QString()) : 2;
    if (command == "sms") return args.size() <= 1 ? sms(args) : expect(1) ? 0 : 2;
    if (command == "patient") return patient(args);
    if (command == "group") return group(args);
    if (command == "flag-new") return expect(1) ? flagNew(args) : 2;
    if (command == "push") return push(args);
    return fail(QStringLiteral("unknown command '%1'\n\n%2").arg(command, usage_), 2);
}

// ---------------------------------------------------------------------------
// Helpers

std::optional<StoredRecord> AdminTool::findOne(const QString& cls, const QString& key, const QJsonValue& value) {
    StoredQuery q;
    q.className = cls;
    q.conditions << StoredQuery::Condition{key, StoredQuery::Condition::Op::Equal, value, nullptr};
    q.limit = 1;
    backend::QueryResult result;
    if (engine_->find(q, &result) || result.rows.isEmpty()) return std::nullopt;
    return result.rows.first();
}

Error AdminTool::findAll(QList<StoredRecord>* rows, const QString& cls, const QString& key,
                         const QJsonValue& value) {
    StoredQuery q;
    q.className = cls;
    if (!key.isEmpty()) q.conditions << StoredQuery::Condition{key, StoredQuery::Condition::Op::Equal, value, nullptr};
    q.limit = StoredQuery::kMaximumLimit;
    backend::QueryResult result;
    const Error e = engine_->find(q, &result);
    *rows = result.rows;
    return e;
}

Error AdminTool::create(const QString& cls, const QJsonObject& data, QString* id) {
    const QString newId = ServiceEngine::newObjectId();
    QList<SaveResult> results;
    const Error e = engine_->save(Actor::service(), {SaveOp{cls, newId, true, data, {}}}, &results);
    if (!e && id) *id = newId;
    return e;
}

Error AdminTool::update(const QString& cls, const QString& id, const QJsonObject& set, const QStringList& removed) {
    QList<SaveResult> results;
    return engine_->save(Actor::service(), {SaveOp{cls, id, false, set, removed}}, &results);
}

Error AdminTool::createPatient(const QString& phone, const QString& name, const QString& password,
                               QString* userInformationId) {
    StoredRecord user;
    if (Error e = engine_->createUserAsService(phone, password, phone, &user)) return e;
    return create(keys::patient::kClass,
                  {{keys::patient::kUserObject, pointer(keys::kUserClass, user.objectId)}, {"name", name}, {"patientName", name},
                   {keys::patient::kPatientPhoneNumber, phone}, {keys::patient::kNewDocument, 0}},
                  userInformationId);
}

Error AdminTool::addToGroup(const StoredRecord& doctor, const QString& userInformationId, QString* conversationId) {
    const QString groupId = doctor.data.value(keys::doctor::kInChatGroup).toObject().value("objectId").toString();
    StoredRecord group;
    if (groupId.isEmpty()) {
        // The group's conversation belongs to the realtime service; its id is made here.
        const QString conversation = ServiceEngine::newObjectId();
        QString newGroup;
        if (Error e = create(keys::chatgroup::kClass,
                             {{keys::chatgroup::kHasUsers, QJsonArray{pointer(keys::patient::kClass, userInformationId)}},
                              {keys::chatgroup::kConversation, pointer("_Conversation", conversation)}},
                             &newGroup))
            return e;
        if (conversationId) *conversationId = conversation;
        return update(keys::doctor::kClass, doctor.objectId, {{keys::doctor::kInChatGroup, pointer(keys::chatgroup::kClass, newGroup)}});
    }
    if (Error e = engine_->get(keys::chatgroup::kClass, groupId, &group)) return e;
    QJsonArray users = group.data.value(keys::chatgroup::kHasUsers).toArray();
    const QJsonObject member = pointer(keys::patient::kClass, userInformationId);
    if (!users.contains(member)) users.append(member);
    if (conversationId) *conversationId = group.data.value(keys::chatgroup::kConversation).toObject().value("objectId").toString();
    return update(keys::chatgroup::kClass, groupId, {{keys::chatgroup::kHasUsers, users}});
}

int AdminTool::syncConversations() {
    const Error e = ServiceFolderSetup::syncConversations(*engine_, dataDir_);
    return e ? fail(e.localizedDescription) : 0;
}

// ---------------------------------------------------------------------------
// Commands

int AdminTool::init() {
    if (!openService(false)) return 1;
    ServiceFolderSetup::Summary summary;
    const Error e = ServiceFolderSetup::initialise(*engine_, dataDir_, applicationId_, clientKey_, &summary);
    if (e.code == Error::BadCredentials)
        return fail("the service folder is already initialised with another application identifier or client key");
    if (e) return failWith(e);
    if (summary.alreadyInitialised) {
        out_ << "already initialised: " << dataDir_ << "\n";
    } else {
        out_ << "initialised " << dataDir_ << ": " << summary.departments << " departments, "
             << summary.hospitals << " hospitals, " << summary.bookableDepartments
             << " bookable departments\n";
    }
    return 0;
}

int AdminTool::seedDemo(const QStringList& args) {
    QString password = QStringLiteral("demo1234");
    if (args.size() == 2 && args[0] == "--password") password = args[1];
    else if (!args.isEmpty()) return fail(QStringLiteral("usage: mirvale-admin seed-demo [--password P]"), 2);
    if (password.size() < 6 || password.size() > 10)
        return fail("the demo password must have 6 to 10 characters", 2);
    if (!openService(true)) return 1;

    struct DoctorSeed {
        const char* phone;
        const char* name;
        const char* status;  // nullptr: pending
    };
    const DoctorSeed doctors[] = {{"13800000001", "张明", keys::doctor::kApproved},
                                  {"13800000002", "李华", keys::doctor::kApproved},
                                  {"13800000003", "王芳", nullptr},
                                  {"13800000004", "赵强", keys::doctor::kRefused}};
    struct PatientSeed {
        const char* phone;
        const char* name;
        const char* sex;
        const char* idStem;
    };
    const PatientSeed patients[] = {{"13900000001", "陈静", "女", "11010119850315002"},
                                    {"13900000002", "刘洋", "男", "11010119780922003"}};
    for (const auto& d : doctors)
        if (findOne(keys::kUserClass, "username", QString::fromUtf8(d.phone)))
            return fail(QStringLiteral("demo data is already there (account %1 exists)").arg(d.phone));
    for (const auto& p : patients)
        if (findOne(keys::kUserClass, "username", QString::fromUtf8(p.phone)))
            return fail(QStringLiteral("demo data is already there (account %1 exists)").arg(p.phone));

    const auto department = findOne(keys::department::kClass, "name", QStringLiteral("内科"));
    const auto hospital = findOne(keys::hospital::kClass, "name", ServiceFolderSetup::hospitalName(0));
    if (!department || !hospital) return fail("the catalogues are missing; was the folder initialised by this tool?");

    // The articles' pages live with the service's other web pages.
    const char* const titles[] = {"高血压患者的日常饮食", "冬季如何预防感冒", "糖尿病的早期信号"};
    const QDir web(QDir(dataDir_).filePath("web/news"));
    auto articleUrl = [&](int i) {
        return QUrl::fromLocalFile(web.absoluteFilePath(QStringLiteral("article%1.html").arg(i + 1))).toString();
    };
    QString groupConversation;
    const Error e = engine_->runInTransaction([&]() -> Error {
        QStringList doctorIds;
        for (const DoctorSeed& d : doctors) {
            StoredRecord user;
            const QString phone = QString::fromUtf8(d.phone);
            if (Error e = engine_->createUserAsService(phone, password, phone, &user)) return e;
            QJsonObject record{{keys::patient::kUserObject, pointer(keys::kUserClass, user.objectId)}, {"name", QString::fromUtf8(d.name)},
                               {keys::doctor::kPhoneNumber, phone},
                               {keys::doctor::kInDepartment, pointer(keys::department::kClass, department->objectId)},
                               {"level", "主治医师"}, {"description", "从事内科临床工作十余年"}};
            if (d.status) record.insert(keys::doctor::kApprovalStatus, QString::fromUtf8(d.status));
            QString id;
            if (Error e = create(keys::doctor::kClass, record, &id)) return e;
            doctorIds << id;
        }
        // The first doctor: head image, hospital, specialities and a chat group.
        backend::StoredFile head;
        if (Error e = engine_->saveFile(demoPicture(QColor(76, 155, 255), 1), "userheadimage.png", &head)) return e;
        if (Error e = update(keys::doctor::kClass, doctorIds[0],
                             {{keys::doctor::kHeadImage, fileJson(head)}, {keys::doctor::kInHospital, pointer(keys::hospital::kClass, hospital->objectId)},
                              {"specialize", "高血压、糖尿病等慢性病管理"}, {"education", "医学博士"},
                              {"achievement", "发表论文二十余篇"}}))
            return e;
        const char* const relations[] = {"自己", "母亲", "儿子"};
        int picture = 0;
        for (const PatientSeed& p : patients) {
            const QString phone = QString::fromUtf8(p.phone);
            QString info;
            if (Error e = createPatient(phone, QString::fromUtf8(p.name), password, &info)) return e;
            const auto user = findOne(keys::kUserClass, "username", phone);
            if (Error e = update(keys::patient::kClass, info,
                                 {{"sex", QString::fromUtf8(p.sex)},
                                  {"birthday", date(QDateTime::fromString(QString(p.idStem).mid(6, 8), "yyyyMMdd"))},
                                  {"isMarried", "已婚"}, {"medicalRecord", "无重大疾病史"},
                                  {keys::patient::kPatientIDNumber, demoIdNumber(QString::fromUtf8(p.idStem))},
                                  {keys::patient::kNewDocument, 1}}))
                return e;
            // Read again each time: the first patient's group is new.
            StoredRecord firstDoctor;
            if (Error e = engine_->get(keys::doctor::kClass, doctorIds[0], &firstDoctor)) return e;
            if (Error e = addToGroup(firstDoctor, info, &groupConversation)) return e;
            // Each patient's family, each member with one record written by the doctor.
            for (int m = 0; m < 2; ++m) {
                const QString memberName = m == 0 ? QString::fromUtf8(p.name) : QString::fromUtf8(p.name).left(1) + "小宝";
                QString member;
                if (Error e = create(keys::member::kClass,
                                     {{keys::patient::kUserObject, pointer(keys::kUserClass, user->objectId)}, {"patientName", memberName},
                                      {keys::member::kPatientRelationship, QString::fromUtf8(m == 0 ? relations[0] : relations[2])},
                                      {keys::patient::kPatientPhoneNumber, phone},
                                      {keys::patient::kPatientIDNumber, demoIdNumber(QString("1101012010060100%1").arg(m + 1))},
                                      {keys::patient::kNewDocument, m == 0 ? 1 : 0}},
                                     &member))
                    return e;
                QJsonArray files;
                for (int f = 0; f < 2; ++f) {
                    backend::StoredFile photo;
                    if (Error e = engine_->saveFile(demoPicture(QColor::fromHsv((picture * 47) % 360, 90, 230), picture),
                                                    "document", &photo))
                        return e;
                    ++picture;
                    files.append(fileJson(photo));
                }
                if (Error e = create(keys::document::kClass, {{"type", "血常规检查"}, {keys::document::kDescriptionRemark, "各项指标基本正常，建议定期复查。"},
                                                  {"department", "内科"}, {"files", files},
                                                  {"owner", pointer(keys::patient::kClass, info)},
                                                  {"patient", pointer(keys::member::kClass, member)},
                                                  {"doctor", pointer(keys::doctor::kClass, doctorIds[0])}}))
                    return e;
                if (Error e = create(keys::document::kClass, {{"type", "病例"}, {keys::document::kDescriptionRemark, "患者自行上传的既往病历"},
                                                  {"owner", pointer(keys::patient::kClass, info)},
                                                  {"patient", pointer(keys::member::kClass, member)}}))
                    return e;
            }
        }
        // Articles under the first doctor's name.
    
        for (int i = 0; i < 3; ++i) {
            backend::StoredFile cover;
            if (Error e = engine_->saveFile(demoPicture(QColor::fromHsv(30 + i * 90, 120, 220), 100 + i), "cover.png", &cover))
                return e;
            const QJsonObject article{{keys::news::kDoctorId, doctorIds[0]}, {"title", QString::fromUtf8(titles[i])},
                                      {"desc", "医生为您解读常见健康问题"}, {keys::news::kCoverImage, fileJson(cover)},
                                      {keys::news::kUrl, articleUrl(i)}};
            if (Error e = create(keys::news::kClass, article)) return e;
            if (i == 0)
                if (Error e = create("RecommendNews", article)) return e;
        }
        return {};
    });
    if (e) return failWith(e);
    QDir().mkpath(web.absolutePath());
    for (int i = 0; i < 3; ++i) {
        QSaveFile page(QUrl(articleUrl(i)).toLocalFile());
        const QString title = QString::fromUtf8(titles[i]);
        const QString html = QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
            "<body><h1>%1</h1><p>这是一篇示例文章，供演示使用。</p></body></html>\n").arg(title.toHtmlEscaped());
        if (!page.open(QIODevice::WriteOnly) || page.write(html.toUtf8()) < 0 || !page.commit())
            err_ << "mirvale-admin: could not write the article page " << page.fileName() << "\n";
    }

    out_ << "demo data added to " << dataDir_ << "\n\n"
         << "doctors (sign in with the phone number as user name and the password " << password << "):\n";
    for (const auto& d : doctors)
        out_ << "  " << d.phone << "  " << QString::fromUtf8(d.name) << "  "
             << (d.status ? QString::fromUtf8(d.status) : QString::fromUtf8(keys::doctor::kPending)) << "\n";
    out_ << "patients (same password), in the chat group of " << doctors[0].phone << ":\n";
    for (const auto& p : patients) out_ << "  " << p.phone << "  " << QString::fromUtf8(p.name) << "\n";
    out_ << "chat group conversation id: " << groupConversation << "\n";
    return syncConversations();
}

int AdminTool::doctors() {
    if (!openService(true)) return 1;
    QList<StoredRecord> rows;
    if (const Error e = findAll(&rows, keys::doctor::kClass)) return failWith(e);
    for (const StoredRecord& r : rows)
        out_ << r.data.value(keys::doctor::kPhoneNumber).toString() << "\t" << r.data.value("name").toString() << "\t"
             << statusText(r.data.value(keys::doctor::kApprovalStatus)) << "\n";
    if (rows.isEmpty()) out_ << "no doctors\n";
    return 0;
}

int AdminTool::setStatus(const QStringList& args, const QString& status) {
    if (!openService(true)) return 1;
    const auto doctor = findOne(keys::doctor::kClass, keys::doctor::kPhoneNumber, args[0]);
    if (!doctor) return fail(QStringLiteral("no doctor with the phone number %1").arg(args[0]));
    const Error e = status.isEmpty() ? update(keys::doctor::kClass, doctor->objectId, {}, {keys::doctor::kApprovalStatus})
                                     : update(keys::doctor::kClass, doctor->objectId, {{keys::doctor::kApprovalStatus, status}});
    if (e) return failWith(e);
    out_ << args[0] << "\t" << doctor->data.value("name").toString() << "\t"
         << (status.isEmpty() ? QString::fromUtf8(keys::doctor::kPending) : status) << "\n";
    return 0;
}

int AdminTool::sms(const QStringList& args) {
    if (!openService(true)) return 1;
    QList<backend::SmsMessage> messages;
    if (const Error e = engine_->smsOutbox(args.value(0), &messages)) return failWith(e);
    for (const auto& m : messages)
        out_ << m.phone << "\t" << m.code << "\t"
             << QDateTime::fromMSecsSinceEpoch(m.sentMs).toString("yyyy-MM-dd HH:mm:ss") << "\t"
             << (m.purpose == "reset" ? "password reset" : "verification") << "\n";
    if (messages.isEmpty()) out_ << "no messages\n";
    return 0;
}

int AdminTool::patient(const QStringList& args) {
    if (args.size() != 3 || args[0] != "add")
        return fail("usage: mirvale-admin patient add PHONE NAME", 2);
    if (!QRegularExpression("^1[0-9]{10}$").match(args[1]).hasMatch())
        return fail(QStringLiteral("'%1' is not a mobile number").arg(args[1]), 2);
    if (!openService(true)) return 1;
    // A random first password: the patient resets it by SMS.
    const QString password = ServiceEngine::newObjectId().left(10);
    QString info;
    const Error e = engine_->runInTransaction([&] { return createPatient(args[1], args[2], password, &info); });
    if (e) return failWith(e);
    out_ << "patient " << args[2] << " (" << args[1] << ") added; password: " << password << "\n";
    return 0;
}

int AdminTool::group(const QStringList& args) {
    if (args.size() != 3 || args[0] != "add")
        return fail("usage: mirvale-admin group add DOCTOR_PHONE PATIENT_PHONE", 2);
    if (!openService(true)) return 1;
    const auto doctor = findOne(keys::doctor::kClass, keys::doctor::kPhoneNumber, args[1]);
    if (!doctor) return fail(QStringLiteral("no doctor with the phone number %1").arg(args[1]));
    const auto info = findOne(keys::patient::kClass, keys::patient::kPatientPhoneNumber, args[2]);
    if (!info) return fail(QStringLiteral("no patient with the phone number %1").arg(args[2]));
    QString conversation;
    const Error e = engine_->runInTransaction([&] { return addToGroup(*doctor, info->objectId, &conversation); });
    if (e) return failWith(e);
    out_ << "patient " << args[2] << " is in the chat group of " << args[1] << " (conversation " << conversation << ")\n";
    return syncConversations();
}

int AdminTool::flagNew(const QStringList& args) {
    if (!openService(true)) return 1;
    const QString target = args[0];
    std::optional<StoredRecord> member;
    if (ServiceEngine::isValidName(target)) {
        StoredRecord r;
        if (!engine_->get(keys::member::kClass, target, &r)) member = r;
    }
    if (!member) member = findOne(keys::member::kClass, keys::patient::kPatientPhoneNumber, target);
    std::optional<StoredRecord> patient = findOne(keys::patient::kClass, keys::patient::kPatientPhoneNumber, target);
    if (!member && !patient) return fail(QStringLiteral("no family member or patient '%1'").arg(target));
    const Error e = engine_->runInTransaction([&]() -> Error {
        if (member) {
            if (Error e = update(keys::member::kClass, member->objectId, {{keys::patient::kNewDocument, 1}})) return e;
            // The member's patient shows the flag too.
            const auto owner = findOne(keys::patient::kClass, keys::patient::kUserObject, member->data.value(keys::patient::kUserObject));
            if (owner && !patient) patient = owner;
        }
        if (patient)
            if (Error e = update(keys::patient::kClass, patient->objectId, {{keys::patient::kNewDocument, 1}})) return e;
        return {};
    });
    if (e) return failWith(e);
    if (member) out_ << "flagged member " << member->data.value("patientName").toString() << "\n";
    if (patient) out_ << "flagged patient " << patient->data.value("name").toString() << "\n";
    return 0;
}

int AdminTool::push(const QStringList& args) {
    if (args.isEmpty()) return fail("usage: mirvale-admin push PHONE (--href URL [--title T] | --text T)", 2);
    QVariantMap payload;
    for (int i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return fail(QStringLiteral("'%1' needs a value").arg(args[i]), 2);
        if (args[i] == "--href") payload.insert("href", args[i + 1]);
        else if (args[i] == "--title") payload.insert("title", args[i + 1]);
        else if (args[i] == "--text") payload.insert("alert", args[i + 1]);
        else return fail(QStringLiteral("unknown option '%1'").arg(args[i]), 2);
    }
    if (payload.contains("href") == payload.contains("alert"))
        return fail("give either --href URL or --text T", 2);
    if (payload.contains("title") && !payload.contains("href")) return fail("--title goes with --href", 2);
    if (!openService(true)) return 1;
    const auto doctor = findOne(keys::doctor::kClass, keys::doctor::kPhoneNumber, args[0]);
    if (!doctor) return fail(QStringLiteral("no doctor with the phone number %1").arg(args[0]));
    QList<StoredRecord> installations;
    if (const Error e = findAll(&installations, keys::kInstallationClass, "doctor",
                                pointer(keys::doctor::kClass, doctor->objectId)))
        return failWith(e);
    if (installations.isEmpty())
        return fail(QStringLiteral("the doctor %1 has no installation to notify (not signed in on any device)").arg(args[0]));
    const Error e = engine_->runInTransaction([&]() -> Error {
        for (const StoredRecord& i : installations)
            if (Error e = engine_->enqueuePush(i.objectId, payload)) return e;
        return {};
    });
    if (e) return failWith(e);
    out_ << "queued for " << installations.size() << " installation(s)\n";
    return 0;
}

}  // namespace mirvale::admin
