#pragma once

#include <QString>

#include <functional>

#include "shell/VARQBaseViewController.h"

namespace ui {
class TextField;
}

namespace mirvale {

// Edits one short value in a single field; "保存" hands the text to
// contentBlock and goes back when it is long enough and not too long, else
// says what is wrong and stays. Set the title before the view loads: the
// placeholder is made from it.
class RInputTextController : public VARQBaseViewController {
    Q_OBJECT
public:
    static constexpr int kFieldHeight = 80;
    // The size of the app's other input fields.
    static constexpr int kFontSize = 15;
    static constexpr double kMessageSeconds = 1.0;

    explicit RInputTextController(QObject* parent = nullptr);

    QString content() const { return content_; }
    void setContent(const QString& content) { content_ = content; }
    std::function<void(const QString&)> contentBlock() const { return contentBlock_; }
    void setContentBlock(std::function<void(const QString&)> block) { contentBlock_ = std::move(block); }
    // Lengths in UTF-16 code units; 0 means no maximum.
    qint64 totalCount() const { return totalCount_; }
    void setTotalCount(qint64 count) { totalCount_ = count; }
    qint64 validCount() const { return validCount_; }
    void setValidCount(qint64 count) { validCount_ = count; }

    ui::TextField* textField();
    void navigationRightButtonAction(QObject* sender) override;

protected:
    void viewDidLoad() override;

private:
    QString content_;
    std::function<void(const QString&)> contentBlock_;
    qint64 totalCount_ = 0;
    qint64 validCount_ = 0;
    ui::TextField* textField_ = nullptr;
};

}  // namespace mirvale
