// `seed-scale` of mirvale-admin: a doctor with many patients, conversations
// and messages, for measuring the app at scale.
#include <QJsonArray>

#include <algorithm>

#include "AdminTool.h"
#include "realtime/OperatorConversations.h"
#include "realtime/Store.h"
#include "records/RecordKeys.h"
#include "setup/ServiceFolderSetup.h"

namespace mirvale::admin {

using backend::Error;
using backend::ServiceEngine;
using backend::StoredRecord;

int AdminTool::seedScale(const QStringList& args) {
    if (args.isEmpty() || args.size() % 2 == 0) return usageError({});
    if (!checkPhone(args[0])) return 2;
    int counts[3] = {0, 0, 0};  // patients, conversations, messages
    const char* const options[3] = {"--patients", "--conversations", "--messages"};
    for (int i = 1; i < args.size(); i += 2) {
        const auto option = std::find_if(std::begin(options), std::end(options),
                                          [&](const char* o) { return args[i] == QLatin1String(o); });
        if (option == std::end(options)) return usageError(QStringLiteral("unknown option '%1'").arg(args[i]));
        bool ok = false;
        const int value = args[i + 1].toInt(&ok);
        if (!ok || value < 0 || value > kMaximumSeedCount)
            return usageError(QStringLiteral("%1 takes a number from 0 to %2").arg(args[i]).arg(kMaximumSeedCount));
        counts[option - std::begin(options)] = value;
    }
    const auto [patients, conversations, messages] = counts;
    if (messages > 0 && conversations == 0) return usageError(QStringLiteral("--messages needs --conversations"));
    if (!openService()) return 1;
    StoredRecord doctor;
    // The number as the doctor's account holds it: its chat id.
    QString doctorPhone;
    if (int code = pickRecordOf(keys::doctor::kClass, keys::doctor::kPhoneNumber, args[0], "doctor", &doctor, {},
                                &doctorPhone))
        return code;
    const QString& dataDir = settings_.dataDir;

    // The doctor's group, made empty when missing.
    QString groupId = ServiceRecordWriter::pointedId(doctor.data.value(keys::doctor::kInChatGroup));
    StoredRecord group;
    Error e = engine_->runInTransaction([&]() -> Error {
        if (groupId.isEmpty()) {
            const QJsonObject conversation = ServiceRecordWriter::pointer("_Conversation", ServiceEngine::newObjectId());
            if (Error e = records_->create(keys::chatgroup::kClass,
                                           {{keys::chatgroup::kHasUsers, QJsonArray{}}, {keys::chatgroup::kConversation, conversation}},
                                           &groupId))
                return e;
            if (Error e = records_->update(keys::doctor::kClass, doctor.objectId,
                                           {{keys::doctor::kInChatGroup, ServiceRecordWriter::pointer(keys::chatgroup::kClass, groupId)}}))
                return e;
            if (Error e = records_->get(keys::doctor::kClass, doctor.objectId, &doctor)) return e;
        }
        return records_->get(keys::chatgroup::kClass, groupId, &group);
    });
    if (e) return failWith(e);
    qsizetype members = group.data.value(keys::chatgroup::kHasUsers).toArray().size();
    const QString conversationId = ServiceRecordWriter::pointedId(group.data.value(keys::chatgroup::kConversation));
    const QString groupName = QStringLiteral("%1的患者").arg(doctor.data.value(keys::doctor::kName).toString());
    if (members + patients + 1 > realtime::kGroupMemberLimit)
        return fail(QStringLiteral("the chat group of %1 would have %2 members, more than the %3 that fit")
                        .arg(doctorPhone)
                        .arg(members + patients + 1)
                        .arg(realtime::kGroupMemberLimit));

    // Patients: records (no accounts, so no password work) put into the group
    // and its conversation, one transaction per batch.
    const auto toRealtime = [](const realtime::Error& e) {
        return e.isError() ? Error(Error::ServiceError, QStringLiteral("realtime service: %1").arg(e.localizedDescription))
                           : Error();
    };
    // Numbers of this doctor's seeded patients: 17, the doctor's last two digits, a counter.
    const QString prefix = QStringLiteral("17") + doctorPhone.right(2);
    const int firstNumber = int(members);
    QStringList phones;
    for (int done = 0; done < patients; done += kSeedBatch) {
        const int end = std::min(patients, done + kSeedBatch);
        e = engine_->runInTransaction([&]() -> Error {
            QStringList batch;
            for (int i = done; i < end; ++i) {
                const QString phone = prefix + QStringLiteral("%1").arg(firstNumber + i, 7, 10, QChar('0'));
                const QString name = QStringLiteral("患者%1").arg(firstNumber + i + 1);
                QString info;
                if (Error e = records_->create(keys::patient::kClass,
                                               {{keys::patient::kName, name},
                                                {keys::patient::kPatientName, name},
                                                {keys::patient::kPatientPhoneNumber, phone},
                                                {keys::patient::kNewDocument, 0}},
                                               &info))
                    return e;
                // Appended, so a batch costs the same however large the group is.
                if (Error e = records_->append(keys::chatgroup::kClass, groupId, keys::chatgroup::kHasUsers,
                                               ServiceRecordWriter::pointer(keys::patient::kClass, info)))
                    return e;
                batch << phone;
            }
            if (Error e = toRealtime(realtime::OperatorConversations::ensureGroupWithin(
                    engine_->database(), dataDir, conversationId, groupName,
                    QStringList{doctorPhone} + batch)))
                return e;
            members += batch.size();
            phones += batch;
            return {};
        });
        if (e) return failWith(e);
    }

    // One-to-one conversations with the new patients first, then with
    // further client ids; messages go round them, from either side.
    QStringList conversationIds, peers;
    for (int done = 0; done < conversations || done < messages; done += kSeedBatch) {
        e = engine_->runInTransaction([&]() -> Error {
            realtime::Error error;
            auto store = realtime::Store::within(engine_->database(), dataDir, &error);
            if (!store) return toRealtime(error);
            for (int i = done; i < std::min(conversations, done + kSeedBatch); ++i) {
                const QString peer = i < phones.size() ? phones[i] : prefix + QStringLiteral("9%1").arg(i, 6, 10, QChar('0'));
                realtime::ConversationData made;
                if (Error e = toRealtime(store->createConversation(doctorPhone, QString(), {doctorPhone, peer}, {}, true, &made)))
                    return e;
                conversationIds << made.conversationId;
                peers << peer;
            }
            for (int i = done; i < std::min(messages, done + kSeedBatch); ++i) {
                const int c = i % conversations;
                realtime::Message message = realtime::Message::textMessage(QStringLiteral("示例消息 %1").arg(i + 1));
                const QString sender = i % 3 == 2 ? doctorPhone : peers[c];
                if (Error e = toRealtime(store->sendMessage(conversationIds[c], sender, 0, &message))) return e;
            }
            return {};
        });
        if (e) return failWith(e);
    }
    out_ << "doctor " << doctorPhone << ": " << patients << " patient(s) added (group of " << members
         << "), " << conversations << " conversation(s), " << messages << " message(s)\n";
    return 0;
}

}  // namespace mirvale::admin
