#include "shell/PlaceholderTextView.h"

#include <QEvent>
#include <QLabel>

namespace mirvale {

PlaceholderTextView::PlaceholderTextView(QWidget* parent) : ui::TextView(parent) {
    placeholderLabel_ = new QLabel(viewport());
    placeholderLabel_->setWordWrap(true);
    placeholderLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeholderLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Its own colour role: inside the viewport it would otherwise draw in the
    // text colour, not the placeholder's.
    placeholderLabel_->setForegroundRole(QPalette::WindowText);
    placeholderLabel_->setFont(font());
    setPlaceholderColor(kDefaultPlaceholderColor);
    connect(this, &QPlainTextEdit::textChanged, this, &PlaceholderTextView::updatePlaceholder);
    updatePlaceholder();
}

PlaceholderTextView::~PlaceholderTextView() = default;

QString PlaceholderTextView::placeholder() const { return placeholderLabel_->text(); }

void PlaceholderTextView::setPlaceholder(const QString& placeholder) {
    placeholderLabel_->setText(placeholder);
    placeholderLabel_->setAccessibleName(placeholder);
    updatePlaceholder();
}

void PlaceholderTextView::setPlaceholderColor(const QColor& color) {
    QPalette pal = placeholderLabel_->palette();
    pal.setColor(QPalette::WindowText, color);
    placeholderLabel_->setPalette(pal);
}

void PlaceholderTextView::setPlaceholderFont(const QFont& font) {
    ownFont_ = true;
    placeholderLabel_->setFont(font);
    updatePlaceholder();
}

bool PlaceholderTextView::isPlaceholderShown() const { return !placeholderLabel_->isHidden(); }

void PlaceholderTextView::changeEvent(QEvent* event) {
    ui::TextView::changeEvent(event);
    if (event->type() == QEvent::FontChange && !ownFont_) {
        placeholderLabel_->setFont(font());
        updatePlaceholder();
    }
}

void PlaceholderTextView::resizeEvent(QResizeEvent* event) {
    ui::TextView::resizeEvent(event);
    updatePlaceholder();
}

void PlaceholderTextView::updatePlaceholder() {
    const bool shown = toPlainText().isEmpty() && !placeholderLabel_->text().isEmpty();
    placeholderLabel_->setVisible(shown);
    if (!shown) return;
    // On the first line of text: the document's margin inside the viewport.
    const int margin = int(document()->documentMargin());
    const int width = qMax(0, viewport()->width() - 2 * margin);
    placeholderLabel_->setGeometry(margin, margin, width, placeholderLabel_->heightForWidth(width));
}

}  // namespace mirvale
