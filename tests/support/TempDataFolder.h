#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/ProcessReset.h"

namespace testsupport {

// A fresh service folder and device folder per test, removed afterwards,
// with the process-wide objects reset on both sides of the test.
class TempDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessState();
        ASSERT_TRUE(root_.isValid());
    }
    void TearDown() override { resetProcessState(); }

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
