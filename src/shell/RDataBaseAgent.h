#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>

namespace SQLite {
class Database;
}

namespace mirvale {

// The one local database: "basicInfo.db" in the device's Documents folder,
// table PersonInfo with a single row holding the snapshot of the signed-in
// doctor's record. Used only on the GUI thread, by the application context.
class RDataBaseAgent {
public:
    // `documentsDir` is the device's Documents folder (created when missing).
    explicit RDataBaseAgent(QString documentsDir);
    ~RDataBaseAgent();
    RDataBaseAgent(const RDataBaseAgent&) = delete;
    RDataBaseAgent& operator=(const RDataBaseAgent&) = delete;

    // The store of the process, in <device folder>/Documents.
    static RDataBaseAgent& shareInstance();

    // Opens the file on first use and makes sure the table exists; later calls
    // return the open database. Nothing when it cannot be opened.
    SQLite::Database* createDB();

    // Replaces the stored row with this user's snapshot, in one transaction.
    // False, touching nothing, when the id is null or the snapshot missing.
    bool insertPersonInfoUserObjectId(const QString& userObjectId,
                                      const std::optional<QJsonObject>& userInfo);
    bool deleteAllItem();
    // The snapshot stored for this user id; nothing for another user's row,
    // an empty store, an unreadable file or a row that is not a JSON object.
    std::optional<QJsonObject> selectPersonInfoUserObjectId(const QString& userObjectId);

    QString fulldataDir() const { return documentsDir_; }
    // The name's path in the Documents folder when such a file exists.
    std::optional<QString> getFilePath(const QString& fileName) const;

    static std::optional<QString> serializeDictionary(const std::optional<QJsonObject>& dictionary);
    static std::optional<QJsonValue> deserializeAsDictionary(const std::optional<QByteArray>& data);

private:
    static constexpr char kFileName[] = "basicInfo.db";
    static constexpr char kCreateTable[] =
        "CREATE TABLE IF NOT EXISTS PersonInfo (UserObjectId text, UserInfo text)";

    QString documentsDir_;
    std::unique_ptr<SQLite::Database> database_;
};

}  // namespace mirvale
