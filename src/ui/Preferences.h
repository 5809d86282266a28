#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

namespace ui {

// Small typed values kept across launches, in a file inside the folder the
// caller names (the app's device folder).
class Preferences {
public:
    explicit Preferences(const QString& folder);
    ~Preferences();

    // The process-wide preferences, once the entry point has named their folder.
    static Preferences& standard();
    static void setStandardFolder(const QString& folder);
    static bool hasStandard();

    QString folder() const { return folder_; }
    QString filePath() const;

    bool contains(const QString& key) const;
    QVariant objectForKey(const QString& key) const;
    // Absent key: a null string.
    QString stringForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;

    void setString(const QString& key, const QString& value);
    void setBool(const QString& key, bool value);
    void setDouble(const QString& key, double value);
    void setInteger(const QString& key, qint64 value);
    void removeObjectForKey(const QString& key);

    // Writes pending changes to disk; false when the file cannot be written.
    bool synchronize();

private:
    QString folder_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace ui
