#pragma once

#include <QLabel>
#include <QStringList>

#include "ui/ViewController.h"

namespace uitest {

// A screen that writes its life-cycle calls into a shared log as
// "NAME.willAppear" and so on.
class RecordingScreen : public ui::ViewController {
public:
    RecordingScreen(QString name, QStringList* log) : name_(std::move(name)), log_(log) {
        setTitle(name_);
    }
    QString name() const { return name_; }

protected:
    void viewDidLoad() override {
        auto* label = new QLabel(name_, view());
        label->setGeometry(20, 20, 200, 30);
    }
    void viewWillAppear(bool) override { *log_ << name_ + ".willAppear"; }
    void viewDidAppear(bool) override { *log_ << name_ + ".didAppear"; }
    void viewWillDisappear(bool) override { *log_ << name_ + ".willDisappear"; }
    void viewDidDisappear(bool) override { *log_ << name_ + ".didDisappear"; }

private:
    QString name_;
    QStringList* log_;
};

}  // namespace uitest
