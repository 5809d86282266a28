#include "ui/TextField.h"

#include <QFocusEvent>
#include <QTimer>

namespace ui {

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (shouldReturn_) shouldReturn_(*this);
    });
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (didChange_) didChange_(*this);
    });
}

void TextField::setSecureTextEntry(bool secure) {
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    // Secure text is never predicted or remembered by the input method.
    setInputMethodHints(secure ? (inputMethodHints() | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText)
                               : (inputMethodHints() & ~Qt::ImhSensitiveData));
}

void TextField::setKeyboardType(KeyboardType type) {
    keyboard_ = type;
    Qt::InputMethodHints hints = inputMethodHints() &
                                 ~(Qt::ImhDigitsOnly | Qt::ImhDialableCharactersOnly | Qt::ImhEmailCharactersOnly);
    switch (type) {
        case KeyboardType::Default: break;
        case KeyboardType::NumberPad: hints |= Qt::ImhDigitsOnly; break;
        case KeyboardType::PhonePad: hints |= Qt::ImhDialableCharactersOnly; break;
        case KeyboardType::EmailAddress: hints |= Qt::ImhEmailCharactersOnly; break;
    }
    setInputMethodHints(hints);
}

void TextField::setClearButtonMode(ClearButtonMode mode) { setClearButtonEnabled(mode == ClearButtonMode::WhileEditing); }

void TextField::setTextColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
}

void TextField::setFontSize(int pixels) {
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
}

void TextField::focusInEvent(QFocusEvent* event) {
    if (shouldBegin_ && !shouldBegin_(*this)) {
        // Refused: give the focus back once this event is over.
        QTimer::singleShot(0, this, [this] { clearFocus(); });
        return;
    }
    QLineEdit::focusInEvent(event);
}

void TextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (didEnd_) didEnd_(*this);
}

}  // namespace ui
