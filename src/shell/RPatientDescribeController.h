#pragma once

#include <QColor>
#include <QString>

#include <functional>

#include "shell/VARQBaseViewController.h"

namespace ui {
class Label;
class TextView;
}

namespace mirvale {

// Writes a longer text in a multi-line view with a hint and a counter of
// UTF-16 code units against a maximum; "保存" hands the text to contentBlock
// (also when empty) and goes back. Typing stops at the maximum; a paste that
// crosses it is cut there, never inside a character, and never while an
// input method is still composing. Set title, hint and maximum before the
// view loads.
class RPatientDescribeController : public VARQBaseViewController {
    Q_OBJECT
public:
    static constexpr int kPanelHeight = 300;
    static constexpr int kTextHeight = 280;
    static constexpr int kSideInset = 15;
    static constexpr int kFontSize = 15;
    static constexpr int kCounterWidth = 85;
    static constexpr int kCounterHeight = 20;
    static constexpr int kCounterRightInset = 100;
    static constexpr double kKeyboardSeconds = 0.25;
    // Where the hint, and the text typed in its place, start inside the text
    // view; the hint keeps the same inset on the right, so it wraps inside
    // what the view shows.
    static constexpr int kTextInset = 7;

    explicit RPatientDescribeController(QObject* parent = nullptr);

    QString content() const { return content_; }
    void setContent(const QString& content) { content_ = content; }
    std::function<void(const QString&)> contentBlock() const { return contentBlock_; }
    void setContentBlock(std::function<void(const QString&)> block) { contentBlock_ = std::move(block); }
    QString placeHolder() const { return placeHolder_; }
    void setPlaceHolder(const QString& text) { placeHolder_ = text; }
    quint64 totalCount() const { return totalCount_; }
    void setTotalCount(quint64 count) { totalCount_ = count; }

    ui::TextView* textView();
    QWidget* textBackgroudView();
    ui::Label* tipLabel();
    ui::Label* numberLabel();

    void navigationRightButtonAction(QObject* sender) override;

    // Where a text may be cut at `limit` code units without splitting a
    // character (a surrogate pair or a cluster of combining marks).
    static qsizetype cutPosition(const QString& text, qsizetype limit);

protected:
    void viewDidLoad() override;
    void keyboardWillShow(const ui::Notification& notification) override;
    void keyboardWillHide(const ui::Notification& notification) override;

private:
    bool shouldChange(const QString& replacement) const;
    void textDidChange();
    void updateCounter();
    static int screenWidth();

    QString content_;
    std::function<void(const QString&)> contentBlock_;
    QString placeHolder_;
    quint64 totalCount_ = 0;
    ui::TextView* textView_ = nullptr;
    QWidget* textBackgroudView_ = nullptr;
    ui::Label* tipLabel_ = nullptr;
    ui::Label* numberLabel_ = nullptr;
};

}  // namespace mirvale
