// The kill loop of chat deliveries, at length: a reader process (the chat
// component of an app) is killed with SIGKILL fifty times at random moments
// while another member sends, then a last reader takes what is left; prints
// how many messages were sent, lost and counted twice. A plain program: it
// prints; it never fails a build.
//
//   delivery_kill_loop [--kills=N] [--seed=N]   (50 kills by default)
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

#include "BenchFlags.h"
#include "ChatKillLoop.h"

int main(int argc, char** argv) {
    const int kills = benchflags::takeSize(argc, argv, "kills", 50);
    const int seed = benchflags::takeSize(argc, argv, "seed", 20261213);
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid()) return 1;
    chatkillloop::Options options;
    options.readerProgram = QStringLiteral(MIRVALE_CHAT_READER);
    options.rootDir = root.path();
    options.kills = kills;
    options.seed = unsigned(seed);
    const chatkillloop::Result result = chatkillloop::Loop(options).run();
    if (!result.failure.isEmpty()) std::printf("the loop stopped: %s\n", qPrintable(result.failure));
    std::printf("kill loop: %d kills (%d once open), %d messages, %d lost, %d doubled\n", result.kills,
                result.killsAfterOpen, result.sent, result.lost, result.doubled);
    return 0;
}
