#include "ui/Preferences.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace ui {
namespace {
std::unique_ptr<Preferences>& standardSlot() {
    static std::unique_ptr<Preferences> slot;
    return slot;
}
}  // namespace

Preferences::Preferences(const QString& folder) : folder_(folder) {
    // The app's own values are its user's alone, in a folder only its user
    // enters; one left readable by an older version is closed too. Settings
    // keep the mode of the file they rewrite, so the file is made first.
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = QDir(folder).filePath(QStringLiteral("preferences.ini"));
    if (QFile file(path); !file.exists()) file.open(QIODevice::WriteOnly);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

Preferences::~Preferences() = default;

Preferences& Preferences::standard() {
    auto& slot = standardSlot();
    // Without a named folder the values live in a folder of this process's
    // own that goes when it ends, never anywhere shared.
    if (!slot) {
        static QTemporaryDir scratch;
        slot = std::make_unique<Preferences>(scratch.path());
    }
    return *slot;
}

void Preferences::setStandardFolder(const QString& folder) {
    standardSlot() = std::make_unique<Preferences>(folder);
}

bool Preferences::hasStandard() { return standardSlot() != nullptr; }

QString Preferences::filePath() const { return settings_->fileName(); }

bool Preferences::contains(const QString& key) const { return settings_->contains(key); }
QVariant Preferences::objectForKey(const QString& key) const { return settings_->value(key); }

QString Preferences::stringForKey(const QString& key) const {
    const QVariant v = settings_->value(key);
    return v.isValid() ? v.toString() : QString();
}

bool Preferences::boolForKey(const QString& key) const {
    const QVariant v = settings_->value(key);
    // Ini files hand values back as strings.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        return s == QLatin1String("true") || s.toDouble() != 0;
    }
    return v.toBool();
}

double Preferences::doubleForKey(const QString& key) const { return settings_->value(key).toDouble(); }
qint64 Preferences::integerForKey(const QString& key) const {
    return settings_->value(key).toLongLong();
}

void Preferences::setString(const QString& key, const QString& value) { settings_->setValue(key, value); }
void Preferences::setBool(const QString& key, bool value) { settings_->setValue(key, value); }
void Preferences::setDouble(const QString& key, double value) { settings_->setValue(key, value); }
void Preferences::setInteger(const QString& key, qint64 value) { settings_->setValue(key, value); }
void Preferences::removeObjectForKey(const QString& key) { settings_->remove(key); }

bool Preferences::synchronize() {
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

}  // namespace ui
