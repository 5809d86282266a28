#include "shell/RDataBaseAgent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <SQLiteCpp/SQLiteCpp.h>

#include "setup/AppSettings.h"
#include "shell/Logging.h"

namespace mirvale {

RDataBaseAgent::RDataBaseAgent(QString documentsDir) : documentsDir_(std::move(documentsDir)) {}

RDataBaseAgent::~RDataBaseAgent() = default;

RDataBaseAgent& RDataBaseAgent::shareInstance() {
    // Follows the device folder of the settings in force, so a process that
    // switches folders (the tests, the screens launcher) never writes into
    // the previous one.
    static std::unique_ptr<RDataBaseAgent> agent;
    const QString documents = QDir(AppSettings::current().deviceDir).filePath("Documents");
    if (!agent || agent->documentsDir_ != documents) agent = std::make_unique<RDataBaseAgent>(documents);
    return *agent;
}

SQLite::Database* RDataBaseAgent::createDB() {
    if (database_) return database_.get();
    // The doctor's own record is its user's alone (SQLite gives its journal
    // the file's mode); a folder or file left open by an older version is closed too.
    QDir().mkpath(documentsDir_);
    QFile::setPermissions(documentsDir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = getFilePath(QString::fromUtf8(kFileName))
                             .value_or(documentsDir_ + "/" + QString::fromUtf8(kFileName));
    if (QFile file(path); !file.exists()) file.open(QIODevice::WriteOnly);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        auto db = std::make_unique<SQLite::Database>(
            path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // A file that lost its table (or was made elsewhere) gets it back.
        db->exec(kCreateTable);
        database_ = std::move(db);
    } catch (const std::exception& error) {
        logging::logger()->warn("Could not open recentBrowser: {}", error.what());
        return nullptr;
    }
    return database_.get();
}

bool RDataBaseAgent::insertPersonInfoUserObjectId(const QString& userObjectId,
                                                  const std::optional<QJsonObject>& userInfo) {
    if (userObjectId.isNull() || !userInfo) return false;
    const auto text = serializeDictionary(userInfo);
    auto* db = createDB();
    if (!db || !text) return false;
    try {
        // Delete and insert together, so a failed insert never loses the old row.
        SQLite::Transaction transaction(*db);
        db->exec("DELETE FROM PersonInfo");
        SQLite::Statement insert(*db, "INSERT INTO PersonInfo (UserObjectId,UserInfo) VALUES (?,?)");
        insert.bind(1, userObjectId.toStdString());
        insert.bind(2, text->toStdString());
        insert.exec();
        transaction.commit();
        return true;
    } catch (const std::exception& error) {
        logging::logger()->warn("basicInfo.db write failed: {}", error.what());
        return false;
    }
}

bool RDataBaseAgent::deleteAllItem() {
    auto* db = createDB();
    if (!db) return false;
    try {
        db->exec("DELETE FROM PersonInfo");
        logging::logger()->debug("{}", 1);
        return true;
    } catch (const std::exception& error) {
        logging::logger()->debug("{}", 0);
        return false;
    }
}

std::optional<QJsonObject> RDataBaseAgent::selectPersonInfoUserObjectId(const QString& userObjectId) {
    auto* db = createDB();
    if (!db || userObjectId.isNull()) return std::nullopt;
    std::optional<QJsonObject> found;
    try {
        SQLite::Statement select(*db, "SELECT * FROM PersonInfo WHERE UserObjectId = ?");
        select.bind(1, userObjectId.toStdString());
        while (select.executeStep()) {
            const int column = select.getColumnIndex("UserInfo");
            const auto& value = select.getColumn(column);
            if (value.isNull()) {
                found.reset();
                continue;
            }
            // One copy of the text, straight from the row.
            const auto parsed = deserializeAsDictionary(QByteArray(value.getText(), value.getBytes()));
            found = parsed && parsed->isObject() ? std::optional(parsed->toObject()) : std::nullopt;
        }
    } catch (const std::exception& error) {
        logging::logger()->warn("basicInfo.db read failed: {}", error.what());
        return std::nullopt;
    }
    return found;
}

std::optional<QString> RDataBaseAgent::getFilePath(const QString& fileName) const {
    const QString path = documentsDir_ + "/" + fileName;
    if (QFileInfo::exists(path)) return path;
    return std::nullopt;
}

std::optional<QString> RDataBaseAgent::serializeDictionary(
    const std::optional<QJsonObject>& dictionary) {
    if (!dictionary) return std::nullopt;
    return QString::fromUtf8(QJsonDocument(*dictionary).toJson(QJsonDocument::Compact));
}

std::optional<QJsonValue> RDataBaseAgent::deserializeAsDictionary(
    const std::optional<QByteArray>& data) {
    if (!data) return std::nullopt;
    QJsonParseError error{};
    // An object or a list parses as it is; other texts are wrapped so that
    // top-level fragments parse too.
    const QByteArray trimmed = data->trimmed();
    if (trimmed.startsWith('{') || trimmed.startsWith('[')) {
        const auto document = QJsonDocument::fromJson(*data, &error);
        if (error.error != QJsonParseError::NoError) return std::nullopt;
        if (document.isObject()) return QJsonValue(document.object());
        return QJsonValue(document.array());
    }
    const auto document = QJsonDocument::fromJson("[" + *data + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

}  // namespace mirvale
