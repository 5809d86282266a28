#pragma once

// The kill loop of chat deliveries: another member sends to two conversations
// of "bob" while a reader process (chat_reader: the chat component of bob's
// app) is killed with SIGKILL at random moments and started again; a last
// reader then takes what is left. The counts the component keeps with its
// recent list must then be what was sent to each conversation: a message
// handed to a reader that died before writing its list comes again, and one
// written by a reader that died before its delivery log recorded it comes
// again without being counted twice.
//
// Waits are on events with generous deadlines; every moment of a kill is
// random, so the figures do not depend on the machine's speed. Used by the
// chat component's test (a few kills) and bench/delivery_kill_loop (fifty).
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "realtime/Client.h"
#include "realtime/Conversation.h"
#include "support/ProcessReset.h"
#include "support/Wait.h"

namespace chatkillloop {

struct Options {
    QString readerProgram;
    // An empty folder: the service and the devices go in it.
    QString rootDir;
    int kills = 10;
    unsigned seed = 20261213;
};

struct Result {
    // Empty when the loop ran to its end; else what went wrong.
    QString failure;
    int kills = 0;
    // Readers killed once open.
    int killsAfterOpen = 0;
    int sent = 0;
    int lost = 0;
    int doubled = 0;
};

class Loop {
public:
    explicit Loop(Options options) : options_(std::move(options)) {}

    Result run() {
        Result result;
        const QString dataDir = QDir(options_.rootDir).filePath(QStringLiteral("service"));
        const QString readerDevice = QDir(options_.rootDir).filePath(QStringLiteral("bob"));
        realtime::ClientConfiguration configuration;
        configuration.dataDir = dataDir;
        configuration.deviceDir = QDir(options_.rootDir).filePath(QStringLiteral("alice"));
        configuration.identityCheck = realtime::ClientConfiguration::acceptAnyClientId();
        QDir().mkpath(dataDir);
        realtime::Client alice(configuration);
        std::optional<realtime::Error> opened;
        alice.open(QStringLiteral("alice"), false, [&](bool, const realtime::Error& error) { opened = error; });
        if (!waitFor([&] { return opened.has_value(); }) || opened->isError())
            return failed(result, QStringLiteral("the sender did not open"));
        QList<realtime::ConversationPtr> conversations;
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
            realtime::ConversationPtr made;
            bool answered = false;
            alice.createConversation(name, {QStringLiteral("bob")}, {}, {},
                                     [&](realtime::ConversationPtr c, const realtime::Error&) {
                                         made = c;
                                         answered = true;
                                     });
            if (!waitFor([&] { return answered; }) || !made)
                return failed(result, QStringLiteral("a conversation was not made"));
            conversations.append(made);
        }

        // One message after the other, each sent once the one before is stored.
        QList<int> sentTo(conversations.size(), 0);
        bool sending = true;
        bool sendFailed = false;
        int inFlight = 0;
        std::function<void()> sendNext = [&] {
            if (!sending) return;
            const int index = result.sent % int(conversations.size());
            ++inFlight;
            conversations[index]->sendMessage(
                realtime::Message::textMessage(QString::number(result.sent)),
                [&, index](bool succeeded, const realtime::Error&, const realtime::Message&) {
                    --inFlight;
                    if (!succeeded) {
                        sendFailed = true;
                        return;
                    }
                    ++sentTo[index];
                    QTimer::singleShot(kSendPauseMs, &alice, sendNext);
                });
            ++result.sent;
        };
        sendNext();

        std::mt19937 random(options_.seed);
        std::uniform_int_distribution<int> fromStart(20, 700);
        std::uniform_int_distribution<int> afterOpen(0, 400);
        const QStringList readerArgs{dataDir, readerDevice, QStringLiteral("bob")};
        while (result.kills < options_.kills) {
            QProcess reader;
            if (!startReader(reader, readerArgs)) return failed(result, QStringLiteral("a reader did not start"));
            // A random moment, not a wait for anything: every other reader from
            // its start (it may die while it opens), the others once open, so
            // that on a slow machine too most die while messages come in.
            if (result.kills % 2 == 1) {
                if (!waitFor([&] { return reader.state() == QProcess::NotRunning || lines(reader).contains("opened"); }))
                    return failed(result, QStringLiteral("a reader did not open"));
                ++result.killsAfterOpen;
                pause(afterOpen(random));
            } else {
                pause(fromStart(random));
            }
            if (reader.state() == QProcess::NotRunning)
                return failed(result, QStringLiteral("a reader ended by itself: ") +
                                          QString::fromUtf8(reader.readAllStandardError()));
            if (!killReader(reader)) return failed(result, QStringLiteral("a reader outlived SIGKILL"));
            ++result.kills;
            if (sendFailed) return failed(result, QStringLiteral("a send failed"));
        }
        sending = false;
        if (!waitFor([&] { return inFlight == 0; })) return failed(result, QStringLiteral("a send never ended"));
        result.sent = sentTo[0] + sentTo[1];

        // The last reader takes what is left; a message counted twice would show a little later.
        QProcess last;
        if (!startReader(last, readerArgs)) return failed(result, QStringLiteral("the last reader did not start"));
        const QString keptPath = keptListPath(readerDevice, QStringLiteral("bob"));
        const auto counts = [&] {
            QList<int> kept;
            const QJsonObject unread = readJson(keptPath).value(QStringLiteral("unread")).toObject();
            for (const auto& conversation : conversations)
                kept.append(unread.value(conversation->conversationId()).toInt());
            return kept;
        };
        const bool caughtUp = waitFor([&] { return counts() == sentTo; }, kCatchUpDeadlineMs);
        pause(kSettleMs);
        if (!killReader(last)) return failed(result, QStringLiteral("the last reader outlived SIGKILL"));
        const QList<int> kept = counts();
        for (qsizetype i = 0; i < kept.size(); ++i) {
            result.lost += std::max(0, sentTo[i] - kept[i]);
            result.doubled += std::max(0, kept[i] - sentTo[i]);
        }
        if (!caughtUp && result.lost == 0 && result.doubled == 0)
            return failed(result, QStringLiteral("the counts never settled"));
        return result;
    }

    // Where the chat component keeps a client id's recent list in a device folder.
    static QString keptListPath(const QString& deviceDir, const QString& clientId) {
        const QByteArray hash = QCryptographicHash::hash(clientId.toUtf8(), QCryptographicHash::Sha256).toHex();
        return QDir(deviceDir).filePath(QStringLiteral("chatkit/recent-%1.json").arg(QString::fromLatin1(hash.left(32))));
    }

private:
    static constexpr int kSendPauseMs = 5;
    static constexpr int kDeadlineMs = testsupport::kProcessBoundMs;
    static constexpr int kCatchUpDeadlineMs = testsupport::kProcessBoundMs;
    static constexpr int kSettleMs = 500;

    static Result failed(Result result, const QString& why) {
        result.failure = why;
        return result;
    }

    // Whether it started.
    bool startReader(QProcess& reader, const QStringList& args) {
        output_.clear();
        reader.setProgram(options_.readerProgram);
        reader.setArguments(args);
        reader.start();
        return reader.waitForStarted(kDeadlineMs);
    }

    // SIGKILL; whether the reader is gone. One that has ended already is not
    // waited for again: that wait would say no.
    static bool killReader(QProcess& reader) {
        reader.kill();
        return reader.state() == QProcess::NotRunning || reader.waitForFinished(kDeadlineMs);
    }

    QStringList lines(QProcess& process) {
        output_ += QString::fromUtf8(process.readAllStandardOutput());
        return output_.split('\n', Qt::SkipEmptyParts);
    }

    static QJsonObject readJson(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The tests' own wait, with this loop's deadline unless given one.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = kDeadlineMs) {
        return testsupport::waitUntil(done, timeoutMs);
    }

    static void pause(int ms) {
        const QDeadlineTimer deadline(ms);
        waitFor([&] { return deadline.hasExpired(); }, ms + kDeadlineMs);
    }

    Options options_;
    // What the running reader printed so far.
    QString output_;
};

}  // namespace chatkillloop
