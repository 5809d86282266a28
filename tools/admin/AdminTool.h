#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <optional>

#include "backend/ServiceEngine.h"
#include "realtime/Error.h"
#include "realtime/Message.h"
#include "setup/AppSettings.h"
#include "setup/ServiceRecordWriter.h"

class QColor;

namespace mirvale::admin {

// The service's own side: every command of mirvale-admin over one service
// folder, writing as the service (not as a client). Each command returns the
// process exit code (0 done, 1 failed, 2 refused input); a command that fails
// writes nothing.
class AdminTool {
public:
    AdminTool(const AppSettings& settings, QTextStream& out, QTextStream& err);

    // `arguments` are the words after the settings, the command first.
    int run(const QStringList& arguments);

    // The usage text, made from the command table.
    static QString usage();

    // What `group add` writes, in one transaction: the patient (its
    // UserInformation record) into the doctor's chat group, made when the
    // doctor has none, and the patient's number (and the doctor's) into the
    // group's conversation, whose id it gives.
    static backend::Error addToGroupAndConversation(backend::ServiceEngine& engine, ServiceRecordWriter& records,
                                                    const QString& dataDir, const backend::StoredRecord& doctor,
                                                    const QString& doctorPhone, const QString& userInformationId,
                                                    const QString& patientPhone, QString* conversationId);

private:
    // What a command needs of the service folder.
    enum class Access {
        None,       // nothing
        Read,       // an initialised folder, read only
        Write,      // an initialised folder
        Create,     // any folder; made when missing
    };
    struct Command {
        const char* name;
        const char* arguments;
        const char* summary;  // lines after the first are indented under it
        Access access;
        int (AdminTool::*run)(const QStringList& args);
    };
    static const Command kCommands[];

    int help(const QStringList& args);
    int paths(const QStringList& args);
    int init(const QStringList& args);
    int seedDemo(const QStringList& args);
    realtime::Error seedConsultation(const QString& conversationId, const QString& patient);
    int doctors(const QStringList& args);
    int approve(const QStringList& args);
    int refuse(const QStringList& args);
    int pending(const QStringList& args);
    int sms(const QStringList& args);
    int unlock(const QStringList& args);
    int patient(const QStringList& args);
    int group(const QStringList& args);
    int flagNew(const QStringList& args);
    int push(const QStringList& args);
    int seedScale(const QStringList& args);  // ScaleCommands.cpp
    // The realtime side (RealtimeCommands.cpp).
    int say(const QStringList& args);
    int conversations(const QStringList& args);

    // Opens the service as the running command needs it (its table row's
    // access); says why not on the error stream.
    bool openService();
    int fail(const QString& message, int code = 1);
    // A failure in the service's own words, not the app's.
    int failWith(const backend::Error& error);
    // Refused input (exit 2): the message, then the command's usage line.
    int usageError(const QString& message);
    // A name or text as the app's forms take it: not blank, at most `maximum`
    // characters, valid UTF-8, and fit to be shown (see textProblem). Says
    // why not, as refused input.
    bool checkText(const QString& what, const QString& text, int maximum, bool multiLine = false);
    // Why `text` may not be a name or short text (`multiLine`: a longer text,
    // which may break lines), or nothing: it holds a control character, a
    // direction control, a character that was not valid UTF-8, or (a name)
    // nothing visible.
    static QString textProblem(const QString& text, bool multiLine);
    // A stored text as the tool prints it: anything a terminal would act on
    // or not show (controls, direction and other format characters, line
    // breaks, half surrogate pairs) is written as an escape, and so is the
    // backslash, so nobody's name can redraw or hide the tool's output.
    static QString shown(const QString& text);
    int setStatus(const QStringList& args, const QString& status);
    // The one record of `className` of the person whose account has `number`
    // as its user name (ServiceRecordWriter::recordsOfPerson), as `what`
    // ("doctor", "patient"). 0 when found; else says why and gives the exit
    // code: 1 when there is none (`notFound` says so, when given), 2 when
    // there are several (listed), so the command changes nothing.
    // A mobile number given in any spelling the service counts as it (see
    // mobileNumberOf) is looked for under each of them; `heldAs`, when given,
    // gets the spelling it was found under, which is the person's chat id.
    int pickRecordOf(const char* className, const char* numberKey, const QString& number, const QString& what,
                     backend::StoredRecord* picked, const QString& notFound = {}, QString* heldAs = nullptr);
    // The mobile number `given` is, as the app's forms take it (its 11
    // digits), when it is written as the service counts one number: the 11
    // digits alone or after +86, 86, 0086 or 0; else empty.
    static QString mobileNumberOf(const QString& given);
    // The ways a stored account or record may hold what `given` names.
    static QStringList spellingsOfGiven(const QString& given);
    // A PHONE argument (or a CLIENT_ID meant as a number) is one of the
    // number's spellings (see mobileNumberOf); else it is refused as input,
    // shown escaped, before anything is opened or written.
    bool checkPhone(const QString& given);
    // Whether a CLIENT_ID is meant as a number, and so must be one.
    static bool meantAsNumber(const QString& clientId);
    // A CLIENT_ID argument: a number as checkPhone takes it, else a chat id
    // that some account or the service could have (see chatIdProblem); else
    // refused as input, shown escaped, before anything is opened or written.
    bool checkClientId(const QString& given);
    // Why `chatId`, taken as typed, is nobody's, or nothing: it is empty, has
    // no letter, begins or ends with a blank, or holds what a name may not
    // (see textProblem). `say` would start a chat with nobody under it.
    static QString chatIdProblem(const QString& chatId);
    // The chat id a CLIENT_ID argument names: a mobile number in any
    // spelling is the user name of the account that has it (its 11 digits
    // when none has); anything else is itself. Exit code 2 when accounts
    // hold the number under more than one spelling, so nothing is sent.
    int chatIdOf(QString given, QString* chatId);

    static QByteArray demoPicture(const QColor& colour, int seed);
    static QString demoIdNumber(const QString& first17);
    backend::Error seedPatientSide(const QString& doctorId, const backend::StoredRecord& hospital);
    static QString describeMessage(const realtime::Message& message);

    // The longest value the app's single-line forms take, and its multi-line texts.
    static constexpr int kMaximumNameLength = 20;
    static constexpr int kMaximumTextLength = 500;
    // seed-scale: the most of each kind one run makes, and how many go in one transaction.
    static constexpr int kMaximumSeedCount = 1000000;
    static constexpr int kSeedBatch = 1000;

    backend::Error createPatient(const QString& phone, const QString& name, const QString& password,
                                 QString* userInformationId);
    static backend::Error addToGroup(ServiceRecordWriter& records, const backend::StoredRecord& doctor,
                                     const QString& userInformationId, QString* conversationId);

    const Command* current_ = nullptr;
    AppSettings settings_;
    QTextStream& out_;
    QTextStream& err_;
    std::unique_ptr<backend::ServiceEngine> engine_;
    std::optional<ServiceRecordWriter> records_;
};

}  // namespace mirvale::admin
