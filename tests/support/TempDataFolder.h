#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testsupport {

// A fresh service folder and device folder per test, removed afterwards.
class TempDataFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }

    QString rootDir() const { return root_.path(); }
    QString dataDir() const { return subdir("service"); }
    QString deviceDir() const { return subdir("device"); }

private:
    QString subdir(const char* name) const {
        const QString path = QDir(root_.path()).filePath(QString::fromUtf8(name));
        QDir().mkpath(path);
        return path;
    }
    QTemporaryDir root_;
};

}  // namespace testsupport
