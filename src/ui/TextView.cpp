#include "ui/TextView.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

namespace ui {

TextView::TextView(QWidget* parent) : QPlainTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!programmatic_ && didChange_) didChange_(*this);
    });
}

void TextView::setText(const QString& text) {
    programmatic_ = true;
    setPlainText(text);
    programmatic_ = false;
    moveCursor(QTextCursor::End);
}

void TextView::setFontSize(int pixels) {
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
}

void TextView::setTextColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
}

TextView::Range TextView::selectionRange() const {
    const QTextCursor c = textCursor();
    return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

bool TextView::allow(Range range, const QString& replacement) {
    return !shouldChange_ || shouldChange_(*this, range, replacement);
}

void TextView::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    Range range = selectionRange();
    const QString all = toPlainText();
    if (event->matches(QKeySequence::Cut)) {
        if (range.length > 0 && !allow(range, {})) return;
    } else if (event->matches(QKeySequence::Paste)) {
        // Asked in insertFromMimeData, with the pasted text.
    } else if (event->key() == Qt::Key_Backspace || event->matches(QKeySequence::DeleteStartOfWord)) {
        if (range.length == 0) {
            if (range.location == 0) return QPlainTextEdit::keyPressEvent(event);
            // A surrogate pair goes as one character.
            const int len = range.location >= 2 && all.at(range.location - 1).isLowSurrogate() ? 2 : 1;
            range = {range.location - len, len};
        }
        if (!allow(range, {})) return;
    } else if (event->key() == Qt::Key_Delete || event->matches(QKeySequence::DeleteEndOfWord)) {
        if (range.length == 0) {
            if (range.location >= all.size()) return QPlainTextEdit::keyPressEvent(event);
            const int len = all.at(range.location).isHighSurrogate() ? 2 : 1;
            range = {range.location, len};
        }
        if (!allow(range, {})) return;
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!allow(range, QStringLiteral("\n"))) return;
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint() &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (!allow(range, event->text())) return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextView::inputMethodEvent(QInputMethodEvent* event) {
    preedit_ = event->preeditString();
    const QString commit = event->commitString();
    if (commit.isEmpty() && event->replacementLength() == 0) {
        QPlainTextEdit::inputMethodEvent(event);  // composition only: not an edit yet
        return;
    }
    Range range = selectionRange();
    if (event->replacementLength() > 0 || event->replacementStart() != 0) {
        const int from = range.location + event->replacementStart();
        range = {from, event->replacementLength()};
    }
    if (allow(range, commit)) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // Refused: drop the commit but keep the composition state the event carries.
    QInputMethodEvent without(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&without);
}

void TextView::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    if (!allow(selectionRange(), source->text())) return;
    QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace ui
