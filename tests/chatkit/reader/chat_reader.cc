// The chat component of an app, alone in a process, for the delivery tests:
//
//   chat_reader DATA DEVICE CLIENT_ID
//
// signs in to chat as CLIENT_ID on the service folder DATA, with DEVICE as
// the app's device folder (its kept recent list and its delivery log), prints
// "opened" once the session is open and runs until it is killed. The
// component counts unread messages itself, so the counts it keeps with its
// list say how many messages it took.
//
// It plays the app's process, under the app's bound on SQLite's memory, and
// first prints "sqlite memory bound <bytes>": the bound in force. Its waits
// are the tests' (support/ProcessReset.h).
//
// This file is built as its own program (see tests/chatkit/reader/CMakeLists.txt);
// its extension keeps it out of the test program's sources.
#include <QCoreApplication>

#include <sqlite3.h>

#include <cstdio>

#include "chatkit/ChatKit.h"
#include "realtime/Client.h"
#include "realtime/ClientConfiguration.h"
#include "setup/SqliteMemoryBound.h"
#include "support/ProcessReset.h"

int main(int argc, char** argv) {
    mirvale::SqliteMemoryBound::apply();
    testsupport::useProcessBounds();
    std::printf("sqlite memory bound %lld\n", static_cast<long long>(sqlite3_soft_heap_limit64(-1)));
    std::fflush(stdout);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: chat_reader DATA DEVICE CLIENT_ID\n");
        return 2;
    }
    chatkit::ChatKit& kit = chatkit::ChatKit::sharedInstance();
    kit.setAppId(QStringLiteral("app"), QStringLiteral("key"));
    realtime::ClientConfiguration configuration;
    configuration.dataDir = args[0];
    configuration.deviceDir = args[1];
    configuration.identityCheck = realtime::ClientConfiguration::acceptAnyClientId();
    kit.setRealtimeConfiguration(configuration);
    kit.setDeviceFolder(args[1]);
    kit.openWithClientId(args[2], true, [&app](bool opened, const realtime::Error& error) {
        if (!opened) {
            std::printf("error %s\n", qPrintable(error.localizedDescription));
            std::fflush(stdout);
            app.exit(1);
            return;
        }
        std::printf("opened\n");
        std::fflush(stdout);
    });
    // The open turned the service's counts on; its session is not open yet,
    // so every delivery and the list's query find them off.
    realtime::Client::setUserOptions({false});
    const int status = app.exec();
    chatkit::ChatKit::destroySharedInstance();
    return status;
}
