#pragma once

#include <QPlainTextEdit>

#include <functional>

namespace ui {

// A multi-line text input with a filter asked before every edit the user
// makes (typing, deleting, pasting, cutting, an input method's commit) and a
// notification after. Text an input method is still composing is not asked
// about until it is committed, so a length limit never breaks a composition.
class TextView : public QPlainTextEdit {
    Q_OBJECT
public:
    struct Range {
        int location = 0;
        int length = 0;
    };
    // The range of the current text (UTF-16 code units) and its replacement;
    // false refuses the edit.
    using ShouldChange = std::function<bool(TextView&, Range, const QString& replacement)>;

    explicit TextView(QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    // Set by the program: neither filtered nor notified.
    void setText(const QString& text);
    void setFontSize(int pixels);
    void setTextColor(const QColor& color);

    void setShouldChangeHandler(ShouldChange handler) { shouldChange_ = std::move(handler); }
    void setDidChangeHandler(std::function<void(TextView&)> handler) { didChange_ = std::move(handler); }

    // The input method's uncommitted text, if any.
    bool hasMarkedText() const { return !preedit_.isEmpty(); }
    QString markedText() const { return preedit_; }

    void resignFirstResponder() { clearFocus(); }
    void becomeFirstResponder() { setFocus(Qt::OtherFocusReason); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    Range selectionRange() const;
    bool allow(Range range, const QString& replacement);

    ShouldChange shouldChange_;
    std::function<void(TextView&)> didChange_;
    QString preedit_;
    bool programmatic_ = false;
};

}  // namespace ui
