#include "support/DemoService.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

#include <SQLiteCpp/SQLiteCpp.h>

namespace testsupport {

namespace demo_service {

QString fixturesDir() { return QStringLiteral(MIRVALE_BINARY_DIR) + QStringLiteral("/test-fixtures"); }
QString templateDir() { return fixturesDir() + QStringLiteral("/demo-service"); }
QString stampFile() { return fixturesDir() + QStringLiteral("/demo-service.stamp"); }
QString adminTool() { return QStringLiteral(MIRVALE_BINARY_DIR) + QStringLiteral("/tools/admin/mirvale-admin"); }

// What the template was made by: the tool's build, by its time and size.
QByteArray adminStamp() {
    const QFileInfo tool(adminTool());
    return QByteArray::number(tool.lastModified().toMSecsSinceEpoch()) + ' ' + QByteArray::number(tool.size());
}

bool templateIsCurrent() {
    QFile stamp(stampFile());
    return QFileInfo::exists(templateDir() + QStringLiteral("/service.db")) && stamp.open(QIODevice::ReadOnly) &&
           stamp.readAll() == adminStamp();
}

QString runAdmin(const QString& dataDir, const QStringList& words) {
    QProcess process;
    process.start(adminTool(), QStringList{QStringLiteral("--data"), dataDir} + words);
    // Generous: the sanitizer build hashes the demo passwords slowly on a busy machine.
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("mirvale-admin %1 failed: %2")
            .arg(words.join(' '), QString::fromLocal8Bit(process.readAllStandardError()));
    return {};
}

// The stamp is written last, so a template that a killed run left half made
// is made again; the lock keeps everyone else out meanwhile.
QString makeTemplate() {
    QFile::remove(stampFile());
    QDir(templateDir()).removeRecursively();
    if (!QDir().mkpath(templateDir())) return QStringLiteral("cannot make ") + templateDir();
    for (const QStringList& words : {QStringList{QStringLiteral("init")}, QStringList{QStringLiteral("seed-demo")}})
        if (QString failure = runAdmin(templateDir(), words); !failure.isEmpty()) return failure;
    QFile stamp(stampFile());
    if (!stamp.open(QIODevice::WriteOnly) || stamp.write(adminStamp()) < 0) return QStringLiteral("cannot write ") + stampFile();
    return {};
}

QString copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QFile::setPermissions(to, QFile::permissions(from));
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString target = to + QStringLiteral("/") + QDir(from).relativeFilePath(entry.filePath());
        if (entry.isDir() && !entry.isSymLink()) {
            if (!QDir().mkpath(target)) return QStringLiteral("cannot make ") + target;
            QFile::setPermissions(target, entry.permissions());
        } else if (!QFile::copy(entry.filePath(), target)) {  // keeps the file's permissions
            return QStringLiteral("cannot copy ") + entry.filePath();
        }
    }
    return {};
}

// The service's records hold absolute addresses of its own files and pages:
// the copy's must name the copy's folder, not the template's.
QString moveAddresses(const QString& dataDir) {
    const std::string from = QDir(templateDir()).absolutePath().toStdString();
    const std::string to = QDir(dataDir).absolutePath().toStdString();
    try {
        SQLite::Database db((dataDir + QStringLiteral("/service.db")).toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction transaction(db);
        SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        while (tables.executeStep()) {
            const std::string table = tables.getColumn(0).getString();
            SQLite::Statement columns(db, "SELECT name, type FROM pragma_table_info(?)");
            columns.bind(1, table);
            while (columns.executeStep()) {
                const std::string column = columns.getColumn(0).getString();
                // Names come from the database's own schema, quoted as identifiers.
                const std::string quotedTable = "\"" + table + "\"";
                const std::string quotedColumn = "\"" + column + "\"";
                SQLite::Statement update(db, "UPDATE " + quotedTable + " SET " + quotedColumn + " = replace(" +
                                                 quotedColumn + ", ?1, ?2) WHERE typeof(" + quotedColumn +
                                                 ") = 'text' AND instr(" + quotedColumn + ", ?1) > 0");
                update.bind(1, from);
                update.bind(2, to);
                update.exec();
            }
        }
        transaction.commit();
    } catch (const std::exception& e) {
        return QStringLiteral("cannot move the copy's addresses: ") + QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace demo_service

QString copyDemoService(const QString& dataDir) {
    using namespace demo_service;
    QDir().mkpath(fixturesDir());
    QLockFile lock(fixturesDir() + QStringLiteral("/demo-service.lock"));
    // Only a dead holder's lock is stale: making the template may take long.
    lock.setStaleLockTime(0);
    if (!lock.lock()) return QStringLiteral("cannot lock the demo service template");
    if (!templateIsCurrent())
        if (QString failure = makeTemplate(); !failure.isEmpty()) return failure;
    if (QString failure = copyTree(templateDir(), dataDir); !failure.isEmpty()) return failure;
    lock.unlock();
    return moveAddresses(dataDir);
}

}  // namespace testsupport
