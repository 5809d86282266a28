#include "AdminTool.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

#include "records/RecordKeys.h"
#include "realtime/OperatorConversations.h"
#include "servicewatch/ServiceText.h"
#include "setup/ServiceFolderSetup.h"

namespace mirvale::admin {

using backend::Error;
using backend::ServiceEngine;
using backend::StoredRecord;

const AdminTool::Command AdminTool::kCommands[] = {
    {"help", "", "show this text", Access::None, &AdminTool::help},
    {"paths", "", "print the service folder, the device folder and the web host", Access::None,
     &AdminTool::paths},
    {"init", "", "create the service: account pair and catalogues", Access::Create, &AdminTool::init},
    {"seed-demo", "[--password P]",
     "add demo doctors, patients, records and news (password default demo1234);\n"
     "initialises the folder first when needed",
     Access::Create, &AdminTool::seedDemo},
    {"seed-scale", "DOCTOR_PHONE [--patients N] [--conversations N] [--messages N]",
     "give a doctor N more patients in the chat group (records without accounts),\n"
     "N one-to-one conversations and N messages among them, for measuring\n"
     "the app at scale; one transaction per 1,000",
     Access::Write, &AdminTool::seedScale},
    {"doctors", "", "list doctors: phone, name, status", Access::Read, &AdminTool::doctors},
    {"approve", "PHONE", "set a doctor's status to approved", Access::Write, &AdminTool::approve},
    {"refuse", "PHONE", "set a doctor's status to refused", Access::Write, &AdminTool::refuse},
    {"pending", "PHONE", "clear a doctor's status (pending)", Access::Write, &AdminTool::pending},
    {"sms", "[PHONE]", "show the SMS outbox: number, code, time, purpose", Access::Read, &AdminTool::sms},
    {"unlock", "PHONE",
     "let the account of PHONE back in: clear its sign-in delays and\n"
     "lock, and take the number's SMS codes of the last 24 hours off\n"
     "its count; prints what it cleared",
     Access::Write, &AdminTool::unlock},
    {"patient", "add PHONE NAME", "add a patient account (prints its password)", Access::Write,
     &AdminTool::patient},
    {"group", "add DOCTOR_PHONE PATIENT_PHONE", "put a patient into the doctor's chat group", Access::Write,
     &AdminTool::group},
    {"flag-new", "MEMBER_OR_PATIENT",
     "mark a new record for a family member (record id) or a patient (phone)", Access::Write,
     &AdminTool::flagNew},
    {"push", "PHONE (--href URL [--title T] | --text T)",
     "send a remote notification to the doctor's installations (URL: http or https)", Access::Write,
     &AdminTool::push},
    {"say", "--from CLIENT_ID (--peer CLIENT_ID | --conversation ID) (--text T | --image FILE)",
     "post a message as CLIENT_ID (to the one-to-one chat with a peer, or\n"
     "into a conversation CLIENT_ID belongs to)",
     Access::Write, &AdminTool::say},
    {"conversations", "CLIENT_ID", "list CLIENT_ID's conversations: id, name, members, last message, unread",
     Access::Read, &AdminTool::conversations},
};

AdminTool::AdminTool(const AppSettings& settings, QTextStream& out, QTextStream& err)
    : settings_(settings), out_(out), err_(err) {}

QString AdminTool::usage() {
    constexpr int kColumn = 32;
    QString text = QStringLiteral("usage: mirvale-admin [--data DIR] COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& c : kCommands) {
        QString head = QStringLiteral("  %1").arg(QString::fromUtf8(c.name));
        if (*c.arguments) head += QStringLiteral(" %1").arg(QString::fromUtf8(c.arguments));
        const QStringList lines = QString::fromUtf8(c.summary).split('\n');
        if (head.size() < kColumn) text += head.leftJustified(kColumn) + lines[0] + "\n";
        else text += head + "\n" + QString(kColumn, ' ') + lines[0] + "\n";
        for (qsizetype i = 1; i < lines.size(); ++i) text += QString(kColumn, ' ') + lines[i] + "\n";
    }
    text += QStringLiteral("\n--data DIR (or MIRVALE_DATA) names the service folder; every command takes it.\n"
                           "A mobile number (a PHONE, or a CLIENT_ID with a digit and no letter) is written\n"
                           "as its 11 digits alone or after +86, 86, 0086 or 0: each means the one number,\n"
                           "and any other spelling is refused. Any other CLIENT_ID is a chat id, taken as\n"
                           "written: it needs a letter, and may not begin or end with a blank or hold a\n"
                           "line break, a control or direction character or bytes that are not UTF-8.\n"
                           "Exit status: 0 done, 1 failed, 2 refused input.\n");
    return text;
}

int AdminTool::run(const QStringList& arguments) {
    if (arguments.isEmpty()) {
        err_ << usage();
        return 2;
    }
    QString name = arguments[0];
    if (name == "--help" || name == "-h") name = QStringLiteral("help");
    for (const Command& c : kCommands) {
        if (name != QLatin1String(c.name)) continue;
        current_ = &c;
        return (this->*c.run)(arguments.mid(1));
    }
    return fail(QStringLiteral("unknown command '%1'\n\n%2").arg(arguments[0], usage()), 2);
}

int AdminTool::fail(const QString& message, int code) {
    err_ << "mirvale-admin: " << message << "\n";
    return code;
}

int AdminTool::failWith(const Error& error) {
    // The app's words for a storage failure ("网络错误") would mislead here.
    if (!error.cause.isEmpty()) return fail(error.cause);
    return fail(QStringLiteral("%1 (%2)").arg(error.localizedDescription).arg(int(error.code)));
}

int AdminTool::usageError(const QString& message) {
    QString line = QStringLiteral("usage: mirvale-admin %1").arg(QString::fromUtf8(current_->name));
    if (*current_->arguments) line += QStringLiteral(" %1").arg(QString::fromUtf8(current_->arguments));
    return fail(message.isEmpty() ? line : message + "\n" + line, 2);
}

bool AdminTool::checkText(const QString& what, const QString& text, int maximum, bool multiLine) {
    if (text.trimmed().isEmpty()) {
        usageError(QStringLiteral("%1 is empty").arg(what));
        return false;
    }
    if (text.size() > maximum) {
        usageError(QStringLiteral("%1 is longer than %2 characters").arg(what).arg(maximum));
        return false;
    }
    if (const QString problem = textProblem(text, multiLine); !problem.isEmpty()) {
        usageError(QStringLiteral("%1 %2").arg(what, problem));
        return false;
    }
    return true;
}

QString AdminTool::textProblem(const QString& text, bool multiLine) {
    const auto code = [](char16_t u) { return QStringLiteral("%1").arg(quint32(u), 4, 16, QLatin1Char('0')).toUpper(); };
    bool visible = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The arguments' bytes were read as UTF-8: what was not became U+FFFD.
        if (c == QChar::ReplacementCharacter) return QStringLiteral("is not valid UTF-8");
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            visible = true;
            ++i;
            continue;
        }
        if (c.isSurrogate()) return QStringLiteral("is not valid UTF-8");
        if (multiLine && c == QLatin1Char('\n')) continue;
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return QStringLiteral("holds a control character or a line break (U+%1)").arg(code(c.unicode()));
        const char16_t u = c.unicode();
        if (servicewatch::ServiceText::isDirectionControl(u))
            return QStringLiteral("holds a direction control (U+%1)").arg(code(u));
        if (!c.isSpace() && category != QChar::Other_Format) visible = true;
    }
    if (!visible) return QStringLiteral("holds nothing visible");
    return {};
}

QString AdminTool::shown(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text[i + 1]);
            if (QChar::isPrint(code)) out += text.mid(i, 2);
            else out += QStringLiteral("\\u{%1}").arg(quint32(code), 0, 16);
            ++i;
            continue;
        }
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); continue;
        case u'\t': out += QStringLiteral("\\t"); continue;
        case u'\n': out += QStringLiteral("\\n"); continue;
        case u'\r': out += QStringLiteral("\\r"); continue;
        default: break;
        }
        // Printable: letters, marks, numbers, punctuation, symbols and spaces;
        // not controls, format characters (direction controls, zero-width
        // ones), line or paragraph separators, surrogates or unassigned codes.
        if (c.isPrint() && !c.isSurrogate()) out += c;
        else out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
    }
    return out;
}

bool AdminTool::openService() {
    const QString& dir = settings_.dataDir;
    const auto notInitialised = [&] {
        fail(QStringLiteral("the service folder %1 is not initialised; run 'mirvale-admin init' first").arg(dir));
        return false;
    };
    const Access access = current_->access;
    // Only init and seed-demo may create a service folder.
    if (access != Access::Create && !QFileInfo::exists(QDir(dir).filePath("service.db"))) return notInitialised();
    ServiceEngine::Options options = ServiceFolderSetup::engineOptions();
    options.readOnly = access == Access::Read;
    Error error;
    engine_ = ServiceEngine::open(dir, options, &error);
    if (!engine_) {
        fail(QStringLiteral("cannot open the service folder %1: %2")
                 .arg(dir, error.cause.isEmpty() ? error.localizedDescription : error.cause));
        return false;
    }
    records_.emplace(*engine_);
    if (access == Access::Create) return true;
    bool initialised = false;
    if (const Error e = engine_->isInitialised(&initialised)) {
        fail(QStringLiteral("cannot read the service folder %1: %2")
                 .arg(dir, e.cause.isEmpty() ? e.localizedDescription : e.cause));
        return false;
    }
    return initialised || notInitialised();
}

// ---------------------------------------------------------------------------
// Helpers

Error AdminTool::createPatient(const QString& phone, const QString& name, const QString& password,
                               QString* userInformationId) {
    StoredRecord user;
    if (Error e = records_->createUser(phone, password, phone, &user)) return e;
    return records_->create(keys::patient::kClass,
                            {{keys::patient::kUserObject, ServiceRecordWriter::pointer(keys::kUserClass, user.objectId)},
                             {keys::patient::kName, name},
                             {keys::patient::kPatientName, name},
                             {keys::patient::kPatientPhoneNumber, phone},
                             {keys::patient::kNewDocument, 0}},
                            userInformationId);
}

Error AdminTool::addToGroup(ServiceRecordWriter& records, const StoredRecord& doctor, const QString& userInformationId,
                            QString* conversationId) {
    const QJsonObject member = ServiceRecordWriter::pointer(keys::patient::kClass, userInformationId);
    const QString groupId = ServiceRecordWriter::pointedId(doctor.data.value(keys::doctor::kInChatGroup));
    if (groupId.isEmpty()) {
        // The group's conversation belongs to the realtime service; its id is made here.
        const QString conversation = ServiceEngine::newObjectId();
        QString newGroup;
        if (Error e = records.create(keys::chatgroup::kClass,
                                     {{keys::chatgroup::kHasUsers, QJsonArray{member}},
                                      {keys::chatgroup::kConversation,
                                       ServiceRecordWriter::pointer("_Conversation", conversation)}},
                                     &newGroup))
            return e;
        if (conversationId) *conversationId = conversation;
        return records.update(keys::doctor::kClass, doctor.objectId,
                              {{keys::doctor::kInChatGroup, ServiceRecordWriter::pointer(keys::chatgroup::kClass, newGroup)}});
    }
    // Neither the read nor the append goes through the group's other members.
    QJsonValue conversation;
    if (Error e = records.field(keys::chatgroup::kClass, groupId, keys::chatgroup::kConversation, &conversation))
        return e;
    if (conversationId) *conversationId = ServiceRecordWriter::pointedId(conversation);
    return records.append(keys::chatgroup::kClass, groupId, keys::chatgroup::kHasUsers, member);
}

QString AdminTool::mobileNumberOf(const QString& given) {
    // The service's own reading, less the blanks and dashes it strips for
    // its caps: an argument is a number as typed, not a phrase.
    const QString number = backend::UserAccounts::countedNumber(given);
    const QStringList spellings = backend::UserAccounts::spellingsOf(number);
    return spellings.size() > 1 && spellings.contains(given) ? number : QString();
}

QStringList AdminTool::spellingsOfGiven(const QString& given) {
    const QString number = mobileNumberOf(given);
    return number.isEmpty() ? QStringList{given} : backend::UserAccounts::spellingsOf(number);
}

bool AdminTool::checkPhone(const QString& given) {
    if (!mobileNumberOf(given).isEmpty()) return true;
    usageError(QStringLiteral("'%1' is not a mobile number").arg(shown(given)));
    return false;
}

bool AdminTool::meantAsNumber(const QString& clientId) {
    // No letter and a digit (of any script, full-width ones too): nothing but
    // a number written some other way, which would start a chat with nobody.
    const QList<uint> points = clientId.toUcs4();
    return std::none_of(points.begin(), points.end(), [](uint u) { return QChar::isLetter(char32_t(u)); }) &&
           std::any_of(points.begin(), points.end(), [](uint u) { return QChar::isDigit(char32_t(u)); });
}

bool AdminTool::checkClientId(const QString& given) {
    if (meantAsNumber(given)) return checkPhone(given);
    const QString problem = chatIdProblem(given);
    if (problem.isEmpty()) return true;
    usageError(QStringLiteral("'%1' is not a chat id: it %2").arg(shown(given), problem));
    return false;
}

QString AdminTool::chatIdProblem(const QString& chatId) {
    if (chatId.isEmpty()) return QStringLiteral("is empty");
    // Controls, line ends and bytes that were not UTF-8 first: they say more
    // than "a blank" about a typed id that ends in a line break.
    if (const QString problem = textProblem(chatId, false); !problem.isEmpty()) return problem;
    if (chatId.front().isSpace() || chatId.back().isSpace()) return QStringLiteral("begins or ends with a blank");
    // With no letter (nor a digit: a number is checked apart) it is no
    // account's user name and none of the service's ids.
    const QList<uint> points = chatId.toUcs4();
    if (std::none_of(points.begin(), points.end(), [](uint u) { return QChar::isLetter(char32_t(u)); }))
        return QStringLiteral("has no letter");
    return {};
}

int AdminTool::chatIdOf(QString given, QString* chatId) {
    *chatId = given;
    const QString number = mobileNumberOf(given);
    if (number.isEmpty()) return 0;
    *chatId = number;
    QStringList names;
    for (const QString& spelling : spellingsOfGiven(given)) {
        std::optional<StoredRecord> user;
        if (Error e = records_->findOne(keys::kUserClass, keys::user::kUsername, spelling, &user)) return failWith(e);
        if (user) names << spelling;
    }
    if (names.size() > 1)
        return fail(QStringLiteral("accounts %1 all have the number %2; give the one meant as it is written there")
                        .arg(names.join(QStringLiteral(", ")), number),
                    2);
    if (!names.isEmpty()) *chatId = names.first();
    return 0;
}

int AdminTool::pickRecordOf(const char* className, const char* numberKey, const QString& number, const QString& what,
                            StoredRecord* picked, const QString& notFound, QString* heldAs) {
    QList<StoredRecord> rows;
    QStringList heldUnder;
    for (const QString& spelling : spellingsOfGiven(number)) {
        QList<StoredRecord> found;
        if (Error e = records_->recordsOfPerson(className, numberKey, spelling, &found)) return failWith(e);
        for (const StoredRecord& r : found) {
            if (std::any_of(rows.begin(), rows.end(), [&](const StoredRecord& o) { return o.objectId == r.objectId; }))
                continue;
            rows << r;
            heldUnder << spelling;
        }
    }
    if (rows.isEmpty())
        return fail(notFound.isEmpty() ? QStringLiteral("no %1 with the phone number %2").arg(what, number) : notFound);
    if (rows.size() > 1) {
        QString list = QStringLiteral("%1 %2 records belong to %3; nothing was changed:").arg(rows.size()).arg(what, number);
        for (const StoredRecord& r : rows)
            list += QStringLiteral("\n  %1\t%2\t%3")
                        .arg(r.objectId, r.data.value(keys::doctor::kName).toString(),
                             QDateTime::fromMSecsSinceEpoch(r.createdMs).toString("yyyy-MM-dd HH:mm:ss"));
        return fail(list, 2);
    }
    *picked = rows.first();
    if (heldAs) *heldAs = heldUnder.first();
    return 0;
}

// A plain picture for demo records: a coloured card with a few shapes.
QByteArray AdminTool::demoPicture(const QColor& colour, int seed) {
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
QString AdminTool::demoIdNumber(const QString& first17) {
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += first17[i].digitValue() * weights[i];
    return first17 + QChar(checks[sum % 11]);
}

// ---------------------------------------------------------------------------
// Commands

int AdminTool::help(const QStringList&) {
    out_ << usage();
    return 0;
}

int AdminTool::paths(const QStringList& args) {
    if (!args.isEmpty()) return usageError(QStringLiteral("'paths' takes no arguments"));
    out_ << "service folder: " << settings_.dataDir << "\n"
         << "device folder:  " << settings_.deviceDir << "\n"
         << "web host:       " << settings_.webHost << "\n";
    return 0;
}

int AdminTool::init(const QStringList& args) {
    if (!args.isEmpty()) return usageError(QStringLiteral("'init' takes no arguments"));
    if (!openService()) return 1;
    ServiceFolderSetup::Summary summary;
    const Error e = ServiceFolderSetup::initialise(*engine_, settings_.dataDir, settings_.applicationId,
                                                   settings_.clientKey, &summary);
    if (e.code == Error::BadCredentials)
        return fail("the service folder is already initialised with another application identifier or client key");
    if (e) return failWith(e);
    if (summary.alreadyInitialised) {
        out_ << "already initialised: " << settings_.dataDir << "\n";
    } else {
        out_ << "initialised " << settings_.dataDir << ": " << summary.departments << " departments, "
             << summary.hospitals << " hospitals, " << summary.bookableDepartments << " bookable departments\n";
    }
    return 0;
}

// A consultation of `patient` with the expert group, answered, as the app
// leaves it once the answer has arrived.
realtime::Error AdminTool::seedConsultation(const QString& conversationId, const QString& patient) {
    const QString expert = QString::fromUtf8(keys::serviceid::kConsultant);
    const QString question = QStringLiteral("最近早上起床后头晕，量血压 150/95，需要调整用药吗？");
    const QString answer = QStringLiteral("建议连续一周早晚各量一次血压并记录，复诊时带上记录，暂不要自行加药。");
    const QJsonObject attributes{{"department", QStringLiteral("心血管内科")},
                                 {"myQuestion", question},
                                 {"lastMessageContent", answer},
                                 {"lastMessageTime", double(QDateTime::currentMSecsSinceEpoch())},
                                 {"status", QStringLiteral("有新答复")}};
    if (realtime::Error e = realtime::OperatorConversations::ensureConversation(
            settings_.dataDir, conversationId, QStringLiteral("咨询"), {patient, expert}, attributes);
        e.isError())
        return e;
    if (realtime::Error e = realtime::OperatorConversations::say(settings_.dataDir, patient, {}, conversationId,
                                                                 realtime::Message::textMessage(question));
        e.isError())
        return e;
    return realtime::OperatorConversations::say(settings_.dataDir, expert, {}, conversationId,
                                                realtime::Message::textMessage(answer));
}

int AdminTool::seedDemo(const QStringList& args) {
    QString password = QStringLiteral("demo1234");
    if (args.size() == 2 && args[0] == "--password") password = args[1];
    else if (!args.isEmpty()) return usageError({});
    if (password.size() < 6 || password.size() > 10)
        return usageError(QStringLiteral("the demo password must have 6 to 10 characters"));
    if (!openService()) return 1;
    bool initialised = false;
    if (Error e = engine_->isInitialised(&initialised)) return failWith(e);
    if (!initialised) {
        ServiceFolderSetup::Summary summary;
        if (Error e = ServiceFolderSetup::initialise(*engine_, settings_.dataDir, settings_.applicationId,
                                                     settings_.clientKey, &summary))
            return failWith(e);
        out_ << "initialised " << settings_.dataDir << ": " << summary.departments << " departments, "
             << summary.hospitals << " hospitals, " << summary.bookableDepartments << " bookable departments\n";
    }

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
    QStringList phones;
    for (const auto& d : doctors) phones << QString::fromUtf8(d.phone);
    for (const auto& p : patients) phones << QString::fromUtf8(p.phone);
    for (const QString& phone : phones) {
        // One number, one account, in whichever spelling an account holds it.
        bool taken = false;
        if (Error e = engine_->numberHasAccountAsService(phone, &taken)) return failWith(e);
        if (taken) return fail(QStringLiteral("demo data is already there (account %1 exists)").arg(phone));
    }

    std::optional<StoredRecord> department, hospital;
    if (Error e = records_->findOne(keys::department::kClass, keys::department::kName, QStringLiteral("内科"), &department))
        return failWith(e);
    if (Error e = records_->findOne(keys::hospital::kClass, keys::hospital::kName, ServiceFolderSetup::hospitalName(0), &hospital))
        return failWith(e);
    if (!department || !hospital) return fail("the catalogues are missing; was the folder initialised by this tool?");

    // What this command puts on disk besides the records; removed again when
    // the records are not kept, so a failed seed leaves no orphan files.
    QStringList written;
    const auto saveFile = [&](const QByteArray& bytes, const QString& name, backend::StoredFile* file) {
        const Error e = engine_->saveFile(bytes, name, file);
        if (!e) written << QUrl(file->url).toLocalFile();
        return e;
    };
    // The articles' pages live with the service's other web pages.
    const char* const titles[] = {"高血压患者的日常饮食", "冬季如何预防感冒", "糖尿病的早期信号"};
    const QDir web(QDir(settings_.dataDir).filePath("web/news"));
    const auto articleUrl = [&](int i) {
        return QUrl::fromLocalFile(web.absoluteFilePath(QStringLiteral("article%1.html").arg(i + 1))).toString();
    };
    const auto pointer = &ServiceRecordWriter::pointer;
    QString groupConversation;
    const Error e = engine_->runInTransaction([&]() -> Error {
        QStringList doctorIds;
        for (const DoctorSeed& d : doctors) {
            StoredRecord user;
            const QString phone = QString::fromUtf8(d.phone);
            if (Error e = records_->createUser(phone, password, phone, &user)) return e;
            QJsonObject record{{keys::doctor::kUserObject, pointer(keys::kUserClass, user.objectId)},
                               {keys::doctor::kName, QString::fromUtf8(d.name)},
                               {keys::doctor::kPhoneNumber, phone},
                               {keys::doctor::kInDepartment, pointer(keys::department::kClass, department->objectId)},
                               {keys::doctor::kLevel, "主治医师"},
                               {keys::doctor::kDescription, "从事内科临床工作十余年"}};
            if (d.status) record.insert(keys::doctor::kApprovalStatus, QString::fromUtf8(d.status));
            QString id;
            if (Error e = records_->create(keys::doctor::kClass, record, &id)) return e;
            doctorIds << id;
        }
        // The first doctor: head image, hospital, specialities and a chat group.
        backend::StoredFile head;
        if (Error e = saveFile(demoPicture(QColor(76, 155, 255), 1), "userheadimage.png", &head)) return e;
        if (Error e = records_->update(keys::doctor::kClass, doctorIds[0],
                                       {{keys::doctor::kHeadImage, ServiceRecordWriter::file(head)},
                                        {keys::doctor::kAvatar, ServiceRecordWriter::file(head)},
                                        // A member, as the patient-side screens read the record.
                                        {keys::patient::kType, "VIP1"},
                                        {keys::doctor::kInHospital, pointer(keys::hospital::kClass, hospital->objectId)},
                                        {keys::doctor::kSpecialize, "高血压、糖尿病等慢性病管理"},
                                        {keys::doctor::kEducation, "医学博士"},
                                        {keys::doctor::kAchievement, "发表论文二十余篇"}}))
            return e;
        if (Error e = seedPatientSide(doctorIds[0], *hospital)) return e;
        int picture = 0;
        for (const PatientSeed& p : patients) {
            const QString phone = QString::fromUtf8(p.phone);
            QString info;
            if (Error e = createPatient(phone, QString::fromUtf8(p.name), password, &info)) return e;
            std::optional<StoredRecord> user;
            if (Error e = records_->findOne(keys::kUserClass, keys::user::kUsername, phone, &user)) return e;
            if (!user) return Error::make(Error::ObjectNotFound);
            if (Error e = records_->update(
                    keys::patient::kClass, info,
                    {{keys::patient::kSex, QString::fromUtf8(p.sex)},
                     {keys::patient::kBirthday,
                      ServiceRecordWriter::date(QDateTime::fromString(QString(p.idStem).mid(6, 8), "yyyyMMdd"))},
                     {keys::patient::kIsMarried, "已婚"},
                     {keys::patient::kMedicalRecord, "无重大疾病史"},
                     {keys::patient::kPatientIDNumber, demoIdNumber(QString::fromUtf8(p.idStem))},
                     {keys::patient::kNewDocument, 1}}))
                return e;
            // Read again each time: the first patient's group is new.
            StoredRecord firstDoctor;
            if (Error e = records_->get(keys::doctor::kClass, doctorIds[0], &firstDoctor)) return e;
            if (Error e = addToGroup(*records_, firstDoctor, info, &groupConversation)) return e;
            // Each patient's family, each member with one record written by the doctor.
            for (int m = 0; m < 2; ++m) {
                const QString name = QString::fromUtf8(p.name);
                QString member;
                if (Error e = records_->create(
                        keys::member::kClass,
                        {{keys::member::kUserObject, pointer(keys::kUserClass, user->objectId)},
                         {keys::member::kPatientName, m == 0 ? name : name.left(1) + "小宝"},
                         {keys::member::kPatientRelationship, m == 0 ? "自己" : "儿子"},
                         {keys::member::kPatientPhoneNumber, phone},
                         {keys::member::kPatientIDNumber, demoIdNumber(QString("1101012010060100%1").arg(m + 1))},
                         {keys::member::kNewDocument, m == 0 ? 1 : 0}},
                        &member))
                    return e;
                QJsonArray files;
                for (int f = 0; f < 2; ++f) {
                    backend::StoredFile photo;
                    if (Error e = saveFile(demoPicture(QColor::fromHsv((picture * 47) % 360, 90, 230), picture),
                                           "document", &photo))
                        return e;
                    ++picture;
                    files.append(ServiceRecordWriter::file(photo));
                }
                if (Error e = records_->create(keys::document::kClass,
                                               {{keys::document::kType, "血常规检查"},
                                                {keys::document::kDescriptionRemark, "各项指标基本正常，建议定期复查。"},
                                                {keys::document::kDepartment, "内科"},
                                                {keys::document::kFiles, files},
                                                {keys::document::kOwner, pointer(keys::patient::kClass, info)},
                                                {keys::document::kPatient, pointer(keys::member::kClass, member)},
                                                {keys::document::kDoctor, pointer(keys::doctor::kClass, doctorIds[0])}}))
                    return e;
                if (Error e = records_->create(keys::document::kClass,
                                               {{keys::document::kType, "病例"},
                                                {keys::document::kDescriptionRemark, "患者自行上传的既往病历"},
                                                {keys::document::kOwner, pointer(keys::patient::kClass, info)},
                                                {keys::document::kPatient, pointer(keys::member::kClass, member)}}))
                    return e;
            }
        }
        // The first doctor's own archive, as the patient-side user: records
        // of one photo each, owned by the doctor's record.
        const char* const ownArchive[][2] = {{"体检报告", "年度体检，各项指标正常。"}, {"病例", ""}};
        for (const auto& [type, remark] : ownArchive) {
            backend::StoredFile photo;
            if (Error e = saveFile(demoPicture(QColor::fromHsv((picture * 47) % 360, 90, 230), picture), QString(), &photo))
                return e;
            ++picture;
            QJsonObject record{{keys::document::kType, QString::fromUtf8(type)},
                               {keys::document::kFile, ServiceRecordWriter::file(photo)},
                               {keys::document::kOwner, pointer(keys::doctor::kClass, doctorIds[0])}};
            if (*remark) record.insert(keys::document::kDescriptionRemark, QString::fromUtf8(remark));
            if (Error e = records_->create(keys::document::kClass, record)) return e;
        }
        // Articles under the first doctor's name.
        for (int i = 0; i < 3; ++i) {
            backend::StoredFile cover;
            if (Error e = saveFile(demoPicture(QColor::fromHsv(30 + i * 90, 120, 220), 100 + i), "cover.png", &cover))
                return e;
            const QJsonObject article{{keys::news::kDoctorId, doctorIds[0]},
                                      {keys::news::kTitle, QString::fromUtf8(titles[i])},
                                      {keys::news::kDesc, "医生为您解读常见健康问题"},
                                      {keys::news::kCoverImage, ServiceRecordWriter::file(cover)},
                                      {keys::news::kUrl, articleUrl(i)}};
            QString articleId;
            if (Error e = records_->create(keys::news::kClass, article, &articleId)) return e;
            // Each article also has a banner entry of the news centre, in the articles' order.
            backend::StoredFile slider;
            if (Error e = saveFile(demoPicture(QColor::fromHsv(200 + i * 40, 110, 230), 200 + i), "slider.png", &slider))
                return e;
            if (Error e = records_->create(keys::recommendnews::kClass,
                                           {{keys::recommendnews::kNews, pointer(keys::news::kClass, articleId)},
                                            {keys::recommendnews::kPos, i + 1},
                                            {keys::recommendnews::kSliderImage, ServiceRecordWriter::file(slider)}}))
                return e;
        }
        // Membership agencies: the membership page starts with the one of 北京.
        struct AgencySeed {
            const char* area;
            const char* name;
            const char* phone;
        };
        const AgencySeed agencies[] = {{"北京", "北京会员服务中心", "010-65001234"},
                                       {"上海", "上海会员服务中心", "021-63005678"},
                                       {"广州", "广州会员服务中心", "020-83004321"},
                                       {"深圳", "深圳会员服务中心", "0755-82008765"}};
        for (const AgencySeed& a : agencies)
            if (Error e = records_->create(keys::agency::kClass, {{keys::agency::kArea, QString::fromUtf8(a.area)},
                                                                  {keys::agency::kName, QString::fromUtf8(a.name)},
                                                                  {keys::agency::kPhoneNumber, QString::fromUtf8(a.phone)}}))
                return e;
        // The pages the articles link to, before the records that name them are kept.
        if (!QDir().mkpath(web.absolutePath()))
            return Error(Error::FileFailed, QStringLiteral("cannot create the folder %1").arg(web.absolutePath()));
        for (int i = 0; i < 3; ++i) {
            const QString path = QUrl(articleUrl(i)).toLocalFile();
            const bool existed = QFileInfo::exists(path);
            QSaveFile page(path);
            const QString title = QString::fromUtf8(titles[i]).toHtmlEscaped();
            const QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                                "<body><h1>%1</h1><p>这是一篇示例文章，供演示使用。</p></body></html>\n")
                                     .arg(title);
            if (!page.open(QIODevice::WriteOnly) || page.write(html.toUtf8()) < 0 || !page.commit())
                return Error(Error::FileFailed, QStringLiteral("cannot write the article page %1").arg(path));
            if (!existed) written << path;
        }
        return ServiceFolderSetup::syncConversations(*engine_, settings_.dataDir);
    });
    if (e) {
        for (const QString& path : written) QFile::remove(path);
        return failWith(e);
    }
    const QString consultation = QStringLiteral("consult-") + doctors[0].phone;
    if (const realtime::Error e = seedConsultation(consultation, QString::fromUtf8(doctors[0].phone)); e.isError())
        return fail(e.localizedDescription);

    out_ << "demo data added to " << settings_.dataDir << "\n\n"
         << "doctors (sign in with the phone number as user name and the password " << password << "):\n";
    for (const auto& d : doctors)
        out_ << "  " << d.phone << "  " << QString::fromUtf8(d.name) << "  "
             << QString::fromUtf8(d.status ? d.status : keys::doctor::kPending) << "\n";
    out_ << "patients (same password), in the chat group of " << doctors[0].phone << ":\n";
    for (const auto& p : patients) out_ << "  " << p.phone << "  " << QString::fromUtf8(p.name) << "\n";
    out_ << "consultation of " << doctors[0].phone << " with doctor001: " << consultation << "\n"
         << "chat group conversation id: " << groupConversation << "\n";
    return 0;
}

// The first doctor as a patient-side user (its record serves as the user's
// own): membership, the visiting person, basic health information, two
// family members and two orders at the first hospital, one booked and
// numbered, one still pending.
Error AdminTool::seedPatientSide(const QString& doctorId, const StoredRecord& hospital) {
    const auto pointer = &ServiceRecordWriter::pointer;
    StoredRecord doctor;
    if (Error e = records_->get(keys::doctor::kClass, doctorId, &doctor)) return e;
    const QJsonValue user = doctor.data.value(keys::doctor::kUserObject);
    const QString phone = doctor.data.value(keys::doctor::kPhoneNumber).toString();
    const QString name = doctor.data.value(keys::doctor::kName).toString();
    const QString ownId = demoIdNumber(QStringLiteral("11010519800101123"));
    if (Error e = records_->update(keys::doctor::kClass, doctorId,
                                   {{keys::patient::kType, "VIP1"},
                                    {keys::patient::kPatientName, name},
                                    {keys::patient::kPatientPhoneNumber, phone},
                                    {keys::patient::kPatientIDNumber, ownId},
                                    {keys::patient::kSex, QStringLiteral("男")},
                                    {keys::patient::kBirthday,
                                     ServiceRecordWriter::date(QDateTime(QDate(1980, 1, 1), QTime(8, 0)))},
                                    {keys::patient::kIsMarried, QStringLiteral("已婚")},
                                    {keys::patient::kMedicalRecord, QStringLiteral("无")}}))
        return e;
    struct MemberSeed {
        const char* name;
        const char* relationship;
        const char* phone;
        const char* idStem;
    };
    const MemberSeed members[] = {{"张明", "自己", nullptr, "11010519800101123"},
                                  {"张小雨", "女儿", "13800000011", "11010520120705002"}};
    QJsonObject firstMember;
    for (const MemberSeed& m : members) {
        const QJsonObject member{{keys::member::kUserObject, user},
                                 {keys::member::kPatientName, QString::fromUtf8(m.name)},
                                 {keys::member::kPatientRelationship, QString::fromUtf8(m.relationship)},
                                 {keys::member::kPatientPhoneNumber, m.phone ? QString::fromUtf8(m.phone) : phone},
                                 {keys::member::kPatientIDNumber, demoIdNumber(QString::fromUtf8(m.idStem))}};
        if (Error e = records_->create(keys::member::kClass, member)) return e;
        if (firstMember.isEmpty()) firstMember = member;
    }
    std::optional<StoredRecord> department;
    if (Error e = records_->findOne(keys::bookable::kClass, keys::bookable::kInHospital,
                                    pointer(keys::hospital::kClass, hospital.objectId), &department))
        return e;
    struct OrderSeed {
        int daysAhead;
        const char* doctorName;
        const char* status;  // nullptr: not handled yet
        qint64 orderId;
    };
    const OrderSeed orders[] = {{3, "王主任", keys::order::kStatusBooked, 2016030500001LL},
                                {10, "李医生", keys::order::kStatusPending, 2016030500002LL}};
    for (const OrderSeed& o : orders) {
        // A day is stored as its midnight, as the booking form stores it.
        const QDateTime day(QDate::currentDate().addDays(o.daysAhead), QTime(0, 0));
        QJsonObject order{{keys::order::kOwner, pointer(keys::doctor::kClass, doctorId)},
                          {keys::order::kExpectedTime, ServiceRecordWriter::date(day)},
                          {keys::order::kExpectedDoctor, QString::fromUtf8(o.doctorName)},
                          {keys::order::kHospital, pointer(keys::hospital::kClass, hospital.objectId)},
                          {keys::order::kPatientName, firstMember.value(keys::member::kPatientName)},
                          {keys::order::kIdNumber, firstMember.value(keys::member::kPatientIDNumber)},
                          {keys::order::kPhoneNumber, firstMember.value(keys::member::kPatientPhoneNumber)},
                          {keys::order::kIllnessInfo, "反复头痛一周"},
                          {keys::order::kSeeDoctorPhone, phone},
                          {keys::order::kSeeDoctorNumber, "0012345"},
                          {keys::order::kOrderId, o.orderId}};
        if (department) order.insert(keys::order::kDepartment, pointer(keys::bookable::kClass, department->objectId));
        if (o.status) order.insert(keys::order::kStatus, QString::fromUtf8(o.status));
        if (Error e = records_->create(keys::order::kClass, order)) return e;
    }
    return {};
}

int AdminTool::doctors(const QStringList& args) {
    if (!args.isEmpty()) return usageError(QStringLiteral("'doctors' takes no arguments"));
    if (!openService()) return 1;
    QList<StoredRecord> rows;
    if (Error e = records_->findAll(keys::doctor::kClass, &rows)) return failWith(e);
    for (const StoredRecord& r : rows) {
        const QString status = r.data.value(keys::doctor::kApprovalStatus).toString();
        const bool known = status == keys::doctor::kApproved || status == keys::doctor::kRefused;
        out_ << shown(r.data.value(keys::doctor::kPhoneNumber).toString()) << "\t"
             << shown(r.data.value(keys::doctor::kName).toString()) << "\t"
             << (known ? status : QString::fromUtf8(keys::doctor::kPending)) << "\n";
    }
    if (rows.isEmpty()) out_ << "no doctors\n";
    return 0;
}

int AdminTool::approve(const QStringList& args) { return setStatus(args, keys::doctor::kApproved); }

int AdminTool::refuse(const QStringList& args) { return setStatus(args, keys::doctor::kRefused); }

int AdminTool::pending(const QStringList& args) { return setStatus(args, QString()); }

int AdminTool::setStatus(const QStringList& args, const QString& status) {
    if (args.size() != 1) return usageError(QStringLiteral("'%1' takes 1 argument").arg(current_->name));
    if (!checkPhone(args[0])) return 2;
    if (!openService()) return 1;
    StoredRecord doctor;
    QString number;
    if (int code = pickRecordOf(keys::doctor::kClass, keys::doctor::kPhoneNumber, args[0], "doctor", &doctor, {}, &number))
        return code;
    const Error e = status.isEmpty()
                        ? records_->update(keys::doctor::kClass, doctor.objectId, {}, {keys::doctor::kApprovalStatus})
                        : records_->update(keys::doctor::kClass, doctor.objectId, {{keys::doctor::kApprovalStatus, status}});
    if (e) return failWith(e);
    out_ << shown(number) << "\t" << shown(doctor.data.value(keys::doctor::kName).toString()) << "\t"
         << (status.isEmpty() ? QString::fromUtf8(keys::doctor::kPending) : status) << "\n";
    return 0;
}

int AdminTool::sms(const QStringList& args) {
    if (args.size() > 1) return usageError(QStringLiteral("'sms' takes at most 1 argument"));
    // Only no argument lists every number's codes; an empty one is no number.
    if (!args.isEmpty() && !checkPhone(args[0])) return 2;
    if (!openService()) return 1;
    QList<backend::SmsMessage> messages;
    if (Error e = engine_->smsOutbox(args.value(0), &messages)) return failWith(e);
    for (const auto& m : messages)
        out_ << shown(m.phone) << "\t" << shown(m.code) << "\t"
             << QDateTime::fromMSecsSinceEpoch(m.sentMs).toString("yyyy-MM-dd HH:mm:ss") << "\t"
             << (m.purpose == "reset" ? "password reset" : "verification") << "\n";
    if (messages.isEmpty()) out_ << "no messages\n";
    return 0;
}

int AdminTool::unlock(const QStringList& args) {
    if (args.size() != 1) return usageError(QStringLiteral("'unlock' takes 1 argument"));
    if (!checkPhone(args[0])) return 2;
    const QString number = mobileNumberOf(args[0]);
    if (!openService()) return 1;
    backend::UserAccounts::Unlocked cleared;
    const Error e = engine_->unlockAsService(number, &cleared);
    if (e.code == Error::NoSuchUser) return fail(QStringLiteral("no account with the phone number %1").arg(number));
    if (e) return failWith(e);
    out_ << number << ": cleared " << cleared.lanes << " sign-in lane(s) (" << cleared.lockedLanes << " locked, "
         << cleared.wrongPasswords << " wrong passwords) and " << cleared.codes
         << " SMS code(s) of the last 24 hours from the number's count\n";
    return 0;
}

int AdminTool::patient(const QStringList& args) {
    if (args.size() != 3 || args[0] != "add") return usageError({});
    if (!checkPhone(args[1])) return 2;
    // Stored as the app's forms store a number: its 11 digits.
    const QString number = mobileNumberOf(args[1]);
    if (!checkText(QStringLiteral("the name"), args[2], kMaximumNameLength)) return 2;
    if (!openService()) return 1;
    // A random first password: the patient resets it by SMS.
    const QString password = ServiceEngine::newObjectId().left(10);
    QString info;
    const Error e = engine_->runInTransaction([&]() -> Error {
        // One number, one account, in whichever spelling an account holds it.
        bool taken = false;
        if (Error e = engine_->numberHasAccountAsService(number, &taken)) return e;
        if (taken) return Error::make(Error::MobileTaken);
        return createPatient(number, args[2], password, &info);
    });
    if (e.code == Error::UsernameTaken || e.code == Error::MobileTaken)
        return fail(QStringLiteral("the mobile number %1 already has an account").arg(number));
    if (e) return failWith(e);
    out_ << "patient " << args[2] << " (" << number << ") added; password: " << password << "\n";
    return 0;
}

int AdminTool::group(const QStringList& args) {
    if (args.size() != 3 || args[0] != "add") return usageError({});
    if (!checkPhone(args[1]) || !checkPhone(args[2])) return 2;
    if (!openService()) return 1;
    StoredRecord doctor, info;
    // The numbers as their accounts hold them: the members' chat ids.
    QString doctorPhone, patientPhone;
    if (int code = pickRecordOf(keys::doctor::kClass, keys::doctor::kPhoneNumber, args[1], "doctor", &doctor, {},
                                &doctorPhone))
        return code;
    if (int code = pickRecordOf(keys::patient::kClass, keys::patient::kPatientPhoneNumber, args[2], "patient", &info, {},
                                &patientPhone))
        return code;
    QString conversation;
    const Error e = addToGroupAndConversation(*engine_, *records_, settings_.dataDir, doctor, doctorPhone, info.objectId,
                                              patientPhone, &conversation);
    if (e) return failWith(e);
    out_ << "patient " << patientPhone << " is in the chat group of " << doctorPhone << " (conversation " << conversation
         << ")\n";
    return 0;
}

Error AdminTool::addToGroupAndConversation(ServiceEngine& engine, ServiceRecordWriter& records, const QString& dataDir,
                                           const StoredRecord& doctor, const QString& doctorPhone,
                                           const QString& userInformationId, const QString& patientPhone,
                                           QString* conversationId) {
    // The group record and its conversation's members change together or not at all.
    QString conversation;
    const Error written = engine.runInTransaction([&]() -> Error {
        if (Error e = addToGroup(records, doctor, userInformationId, &conversation)) return e;
        // Only the newcomer (and the doctor, for a new group) joins the
        // conversation: the group's other patients are not read again.
        const realtime::Error e = realtime::OperatorConversations::ensureGroupWithin(
            engine.database(), dataDir, conversation,
            QStringLiteral("%1的患者").arg(doctor.data.value(keys::doctor::kName).toString()),
            {doctorPhone, patientPhone});
        if (!e.isError()) return Error();
        return Error(Error::ServiceError, QStringLiteral("realtime service: %1").arg(e.localizedDescription));
    });
    if (!written && conversationId) *conversationId = conversation;
    return written;
}

int AdminTool::flagNew(const QStringList& args) {
    if (args.size() != 1) return usageError(QStringLiteral("'flag-new' takes 1 argument"));
    const QString target = args[0];
    // Nothing typed names nobody; looked up, it could match a record whose number is empty.
    if (target.isEmpty()) return usageError(QStringLiteral("'' is neither a record id nor a mobile number"));
    if (!openService()) return 1;
    std::optional<StoredRecord> member, patient;
    // Record ids are random hex, most of them starting with a digit (and a
    // few all digits): a member is looked for under any target before the
    // target is taken for a number.
    {
        StoredRecord r;
        const Error e = records_->get(keys::member::kClass, target, &r);
        if (!e) member = r;
        else if (e.code != Error::ObjectNotFound) return failWith(e);
    }
    // A number names a patient by its account; a family member, whose number
    // is only what its patient typed, goes by its record id.
    if (!member) {
        if (meantAsNumber(target) && !checkPhone(target)) return 2;
        StoredRecord picked;
        if (int code = pickRecordOf(keys::patient::kClass, keys::patient::kPatientPhoneNumber, target, "patient", &picked,
                                    QStringLiteral("no family member or patient '%1'").arg(shown(target))))
            return code;
        patient = picked;
    }
    const Error e = engine_->runInTransaction([&]() -> Error {
        if (member) {
            if (Error e = records_->update(keys::member::kClass, member->objectId, {{keys::member::kNewDocument, 1}}))
                return e;
            // The member's patient shows the flag too.
            std::optional<StoredRecord> owner;
            if (Error e = records_->findOne(keys::patient::kClass, keys::patient::kUserObject,
                                            member->data.value(keys::member::kUserObject), &owner))
                return e;
            if (owner && !patient) patient = owner;
        }
        if (patient)
            if (Error e = records_->update(keys::patient::kClass, patient->objectId, {{keys::patient::kNewDocument, 1}}))
                return e;
        return {};
    });
    if (e) return failWith(e);
    if (member) out_ << "flagged member " << shown(member->data.value(keys::member::kPatientName).toString()) << "\n";
    if (patient) out_ << "flagged patient " << shown(patient->data.value(keys::patient::kName).toString()) << "\n";
    return 0;
}

int AdminTool::push(const QStringList& args) {
    if (args.isEmpty()) return usageError({});
    if (!checkPhone(args[0])) return 2;
    QVariantMap payload;
    for (int i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usageError(QStringLiteral("'%1' needs a value").arg(args[i]));
        const QString& value = args[i + 1];
        if (args[i] == "--href") {
            // The page opens in the app's web screen: only a web address may go there.
            const QUrl url(value, QUrl::StrictMode);
            if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty())
                return usageError(QStringLiteral("'%1' is not an http or https address").arg(value));
            payload.insert("href", value);
        } else if (args[i] == "--title") {
            if (!checkText(QStringLiteral("the title"), value, kMaximumNameLength)) return 2;
            payload.insert("title", value);
        } else if (args[i] == "--text") {
            if (!checkText(QStringLiteral("the text"), value, kMaximumTextLength, true)) return 2;
            payload.insert("alert", value);
        } else {
            return usageError(QStringLiteral("unknown option '%1'").arg(args[i]));
        }
    }
    if (payload.contains("href") == payload.contains("alert"))
        return usageError(QStringLiteral("give either --href URL or --text T"));
    if (payload.contains("title") && !payload.contains("href")) return usageError(QStringLiteral("--title goes with --href"));
    if (!openService()) return 1;
    StoredRecord doctor;
    QString number;
    if (int code = pickRecordOf(keys::doctor::kClass, keys::doctor::kPhoneNumber, args[0], "doctor", &doctor, {}, &number))
        return code;
    QList<StoredRecord> installations;
    if (Error e = records_->findAll(keys::kInstallationClass, &installations, keys::installation::kDoctor,
                                    ServiceRecordWriter::pointer(keys::doctor::kClass, doctor.objectId)))
        return failWith(e);
    if (installations.isEmpty())
        return fail(QStringLiteral("the doctor %1 has no installation to notify (not signed in on any device)").arg(number));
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
