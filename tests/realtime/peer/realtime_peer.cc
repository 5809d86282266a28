// A second process on the same service folder, for the delivery tests.
//
//   realtime_peer send DATA CLIENT_ID CONVERSATION_ID COUNT [pause=MS]
//       opens CLIENT_ID and posts the texts "m0".."m<COUNT-1>" one after the
//       other, waiting MS milliseconds between two
//   realtime_peer listen DATA CLIENT_ID TAG COUNT TIMEOUT_MS [force] [device=DIR] [work=MS] [journal=FILE]
//       opens CLIENT_ID with the tag, prints "opened", then "recv <sender> <text>"
//       per typed message, after which it works on the message for MS
//       milliseconds as an app would; ends after COUNT messages, on
//       "offline <code>", or when the time is up
// Without device=DIR a peer has no device folder: the process is the device.
// With journal=FILE the peer is an app that keeps what it takes: it works on a
// message for MS milliseconds, appends "<id> <sender> <text>" to FILE unless
// FILE has that id already, works MS milliseconds more and then acknowledges
// the message to its client.
//
// This file is built as its own program (see tests/CMakeLists.txt); its
// extension keeps it out of the test program's sources.
#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "realtime/Client.h"
#include "realtime/Conversation.h"
#include "support/ProcessReset.h"

using namespace realtime;

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // A part of the tests: its waits are theirs.
    testsupport::useProcessBounds();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: see the source\n");
        return 2;
    }
    const QString mode = args[0];
    QString deviceDir;
    QString journalPath;
    int pauseMs = 0;
    unsigned long workMs = 0;
    for (const QString& option : args.mid(5)) {
        if (option.startsWith("device=")) deviceDir = option.mid(7);
        if (option.startsWith("pause=")) pauseMs = option.mid(6).toInt();
        if (option.startsWith("work=")) workMs = option.mid(5).toULong();
        if (option.startsWith("journal=")) journalPath = option.mid(8);
    }
    ClientConfiguration configuration;
    configuration.dataDir = args[1];
    configuration.deviceDir = deviceDir;
    configuration.appAcknowledgesDeliveries = !journalPath.isEmpty();
    // What the app took in earlier lives: a message handed again is not taken twice.
    QSet<QString> journaled;
    QFile journal(journalPath);
    if (!journalPath.isEmpty()) {
        if (!journal.open(QIODevice::ReadWrite | QIODevice::Append)) return 2;
        journal.seek(0);
        for (const QByteArray& line : journal.readAll().split('\n'))
            if (!line.isEmpty()) journaled.insert(QString::fromUtf8(line.split(' ').first()));
    }
    configuration.identityCheck = ClientConfiguration::acceptAnyClientId();
    if (mode == "listen") configuration.tag = args[3];
    auto client = std::make_unique<Client>(configuration);
    int exitCode = 0;
    // The callbacks below outlive the branches: everything they use lives here.
    const QString conversationId = args[3];
    const int count = args[4].toInt();
    const bool force = args.mid(6).contains("force");
    int received = 0;

    ConversationPtr conversation;
    std::function<void(int)> next = [&](int i) {
        if (i == count) {
            say("sent");
            app.exit(0);
            return;
        }
        conversation->sendMessage(Message::textMessage(QStringLiteral("m%1").arg(i)),
                                  [&, i](bool ok, const Error& error, const Message&) {
                                      if (!ok) {
                                          say("error " + error.localizedDescription);
                                          app.exit(1);
                                          return;
                                      }
                                      QTimer::singleShot(pauseMs, &app, [&, i] { next(i + 1); });
                                  });
    };

    if (mode == "send") {
        client->open(args[2], false, [&](bool ok, const Error& error) {
            if (!ok) {
                say("error " + error.localizedDescription);
                app.exit(1);
                return;
            }
            client->fetchConversation(conversationId, [&](ConversationPtr found, const Error& error) {
                if (!found) {
                    say("error " + error.localizedDescription);
                    app.exit(1);
                    return;
                }
                conversation = found;
                next(0);
            });
        });
    } else if (mode == "listen" && args.size() >= 6) {
        QObject::connect(client.get(), &Client::didReceiveTypedMessage,
                         [&](ConversationPtr, Message message) {
                             say(QStringLiteral("recv %1 %2").arg(message.clientId(), message.text()));
                             if (workMs > 0) QThread::msleep(workMs);
                             if (journal.isOpen()) {
                                 if (!journaled.contains(message.messageId())) {
                                     journaled.insert(message.messageId());
                                     // Written through to the system: it outlives a kill of this process.
                                     journal.write(QStringLiteral("%1 %2 %3\n")
                                                       .arg(message.messageId(), message.clientId(), message.text())
                                                       .toUtf8());
                                     journal.flush();
                                 }
                                 if (workMs > 0) QThread::msleep(workMs);
                                 client->acknowledgeHanded(client->handedMark());
                             }
                             if (++received == count) app.exit(0);
                         });
        QObject::connect(client.get(), &Client::didOffline, [&](Error error) {
            say(QStringLiteral("offline %1").arg(error.code));
            app.exit(0);
        });
        client->open(args[2], force, [&](bool ok, const Error& error) {
            if (!ok) {
                say("error " + error.localizedDescription);
                app.exit(1);
                return;
            }
            say("opened");
        });
        QTimer::singleShot(args[5].toInt(), &app, [&] {
            say("timeout");
            app.exit(3);
        });
    } else {
        return 2;
    }
    exitCode = app.exec();
    client.reset();
    return exitCode;
}
