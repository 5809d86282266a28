#pragma once

#include <QString>
#include <QStringList>

// The realtime commands of mirvale-admin: `say` and `conversations`.
// `args` starts with the command word. Answers the process exit code, or -1
// when the command is not one of these.
int runRealtimeCommand(const QStringList& args, const QString& dataDir);

// The usage lines of these commands.
extern const char kRealtimeUsage[];
