#include "support/DemoService.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <system_error>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport {

namespace demo_service {

QString fixturesDir() { return QStringLiteral(MIRVALE_BINARY_DIR) + QStringLiteral("/test-fixtures"); }
QString templateDir() { return fixturesDir() + QStringLiteral("/demo-service"); }
QString stampFile() { return fixturesDir() + QStringLiteral("/demo-service.stamp"); }
QString addressColumnsFile() { return fixturesDir() + QStringLiteral("/demo-service.columns"); }
QString adminTool() { return QStringLiteral(MIRVALE_BINARY_DIR) + QStringLiteral("/tools/admin/mirvale-admin"); }

// What the template was made by: the tool's build, by its time and size.
QByteArray adminStamp() {
    const QFileInfo tool(adminTool());
    return QByteArray::number(tool.lastModified().toMSecsSinceEpoch()) + ' ' + QByteArray::number(tool.size());
}

bool templateIsCurrent() {
    QFile stamp(stampFile());
    return QFileInfo::exists(templateDir() + QStringLiteral("/service.db")) &&
           QFileInfo::exists(addressColumnsFile()) && stamp.open(QIODevice::ReadOnly) && stamp.readAll() == adminStamp();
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

std::string quoted(const std::string& identifier) { return "\"" + identifier + "\""; }

// The service's records hold absolute addresses of its own files and pages,
// which a copy must move to its own folder. Which columns hold them is looked
// up once, in the template, so a copy rewrites just those instead of reading
// every column of every table.
QString findAddressColumns() {
    const std::string address = QDir(templateDir()).absolutePath().toStdString();
    QByteArray found;
    try {
        SQLite::Database db((templateDir() + QStringLiteral("/service.db")).toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        while (tables.executeStep()) {
            const std::string table = tables.getColumn(0).getString();
            SQLite::Statement columns(db, "SELECT name FROM pragma_table_info(?)");
            columns.bind(1, table);
            while (columns.executeStep()) {
                const std::string column = columns.getColumn(0).getString();
                // Names come from the database's own schema, quoted as identifiers.
                SQLite::Statement holds(db, "SELECT 1 FROM " + quoted(table) + " WHERE typeof(" + quoted(column) +
                                                ") = 'text' AND instr(" + quoted(column) + ", ?) > 0 LIMIT 1");
                holds.bind(1, address);
                if (holds.executeStep()) found += QByteArray::fromStdString(table + '\t' + column + '\n');
            }
        }
    } catch (const std::exception& e) {
        return QStringLiteral("cannot read the template's addresses: ") + QString::fromUtf8(e.what());
    }
    QFile list(addressColumnsFile());
    if (!list.open(QIODevice::WriteOnly) || list.write(found) != found.size())
        return QStringLiteral("cannot write ") + addressColumnsFile();
    return {};
}

// The stamp is written last, so a template that a killed run left half made
// is made again; the lock keeps everyone else out meanwhile.
QString makeTemplate() {
    QFile::remove(stampFile());
    QFile::remove(addressColumnsFile());
    QDir(templateDir()).removeRecursively();
    if (!QDir().mkpath(templateDir())) return QStringLiteral("cannot make ") + templateDir();
    for (const QStringList& words : {QStringList{QStringLiteral("init")}, QStringList{QStringLiteral("seed-demo")}})
        if (QString failure = runAdmin(templateDir(), words); !failure.isEmpty()) return failure;
    if (QString failure = findAddressColumns(); !failure.isEmpty()) return failure;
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
        } else {
            // Not QFile::copy: it flushes each copy to the disk before naming it,
            // which a throw-away folder does not need and a busy disk makes slow.
            std::error_code error;
            const std::filesystem::path source = entry.filePath().toStdString();
            if (!std::filesystem::copy_file(source, target.toStdString(), error))
                return QStringLiteral("cannot copy ") + entry.filePath();
            std::filesystem::permissions(target.toStdString(), std::filesystem::status(source).permissions(), error);
            if (error) return QStringLiteral("cannot set the permissions of ") + target;
        }
    }
    return {};
}

// Moves the copy's addresses from the template's folder to its own, in the
// columns the template found them in (`columns`: the list it wrote).
QString moveAddresses(const QString& dataDir, const QByteArray& columns) {
    const std::string from = QDir(templateDir()).absolutePath().toStdString();
    const std::string to = QDir(dataDir).absolutePath().toStdString();
    const QList<QByteArray> lines = columns.split('\n');
    try {
        SQLite::Database db((dataDir + QStringLiteral("/service.db")).toStdString(), SQLite::OPEN_READWRITE);
        // A throw-away copy: nothing to keep safe across a power cut.
        db.exec("PRAGMA synchronous = OFF");
        SQLite::Transaction transaction(db);
        for (const QByteArray& line : lines) {
            const QList<QByteArray> names = line.split('\t');
            if (names.size() != 2) continue;
            const std::string table = quoted(names[0].toStdString());
            const std::string column = quoted(names[1].toStdString());
            SQLite::Statement update(db, "UPDATE " + table + " SET " + column + " = replace(" + column +
                                             ", ?1, ?2) WHERE typeof(" + column + ") = 'text' AND instr(" + column +
                                             ", ?1) > 0");
            update.bind(1, from);
            update.bind(2, to);
            update.exec();
        }
        transaction.commit();
    } catch (const std::exception& e) {
        return QStringLiteral("cannot move the copy's addresses: ") + QString::fromUtf8(e.what());
    }
    return {};
}

// Held while the template is checked, made and copied; the kernel lets go of
// it when its holder ends, however it ends, so a dead holder never blocks.
// (Not QLockFile: it flushes its file to the disk on every take. A file of
// its own, so a QLockFile someone else takes on the old name never waits on it.)
class TemplateLock {
public:
    TemplateLock() {
        fd_ = ::open((fixturesDir() + QStringLiteral("/demo-service.guard")).toLocal8Bit().constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        int taken = -1;
        while (fd_ >= 0 && (taken = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (fd_ >= 0 && taken != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~TemplateLock() { unlock(); }
    TemplateLock(const TemplateLock&) = delete;
    TemplateLock& operator=(const TemplateLock&) = delete;
    bool isLocked() const { return fd_ >= 0; }
    void unlock() {
        if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

}  // namespace demo_service

QString copyDemoService(const QString& dataDir) {
    using namespace demo_service;
    QDir().mkpath(fixturesDir());
    TemplateLock lock;
    if (!lock.isLocked()) return QStringLiteral("cannot lock the demo service template");
    if (!templateIsCurrent())
        if (QString failure = makeTemplate(); !failure.isEmpty()) return failure;
    if (QString failure = copyTree(templateDir(), dataDir); !failure.isEmpty()) return failure;
    QFile list(addressColumnsFile());
    if (!list.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read ") + addressColumnsFile();
    const QByteArray columns = list.readAll();
    lock.unlock();
    return moveAddresses(dataDir, columns);
}

}  // namespace testsupport
