#pragma once

#include <QLineEdit>

#include <functional>

namespace ui {

// A one-line text input. Limits such as a maximum length are the caller's
// business, through the change handler.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    enum class KeyboardType { Default, NumberPad, PhonePad, EmailAddress };
    enum class ClearButtonMode { Never, WhileEditing };

    explicit TextField(QWidget* parent = nullptr);

    // Also the field's accessible name: the text a person sees beside an empty field.
    void setPlaceholder(const QString& text) {
        setPlaceholderText(text);
        setAccessibleName(text);
    }
    void setSecureTextEntry(bool secure);
    bool isSecureTextEntry() const { return echoMode() == QLineEdit::Password; }
    // A hint to the input method (a soft keyboard shows digits); typing is not restricted.
    void setKeyboardType(KeyboardType type);
    KeyboardType keyboardType() const { return keyboard_; }
    void setClearButtonMode(ClearButtonMode mode);
    void setTextColor(const QColor& color);
    void setFontSize(int pixels);

    // Return pressed; the handler answers whether the field should act on it
    // (it may resign focus itself).
    void setShouldReturnHandler(std::function<bool(TextField&)> handler) { shouldReturn_ = std::move(handler); }
    // Asked when the field is about to take focus; false keeps it out.
    void setShouldBeginEditingHandler(std::function<bool(TextField&)> handler) {
        shouldBegin_ = std::move(handler);
    }
    void setDidChangeHandler(std::function<void(TextField&)> handler) { didChange_ = std::move(handler); }
    void setDidEndEditingHandler(std::function<void(TextField&)> handler) { didEnd_ = std::move(handler); }

    void resignFirstResponder() { clearFocus(); }
    void becomeFirstResponder() { setFocus(Qt::OtherFocusReason); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    KeyboardType keyboard_ = KeyboardType::Default;
    std::function<bool(TextField&)> shouldReturn_;
    std::function<bool(TextField&)> shouldBegin_;
    std::function<void(TextField&)> didChange_;
    std::function<void(TextField&)> didEnd_;
};

}  // namespace ui
