#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>

#include "ui/TextView.h"

class QLabel;

namespace mirvale {

// A multi-line text view with a placeholder shown while it holds no text.
// The placeholder takes the view's font unless given its own, and a light
// grey unless given a colour.
class PlaceholderTextView : public ui::TextView {
    Q_OBJECT
public:
    static constexpr QColor kDefaultPlaceholderColor{199, 199, 205};

    explicit PlaceholderTextView(QWidget* parent = nullptr);
    ~PlaceholderTextView() override;

    QString placeholder() const;
    // An empty placeholder hides the label.
    void setPlaceholder(const QString& placeholder);
    void setPlaceholderColor(const QColor& color);
    void setPlaceholderFont(const QFont& font);

    // Whether the placeholder shows now.
    bool isPlaceholderShown() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updatePlaceholder();

    QPointer<QLabel> placeholderLabel_;
    bool ownFont_ = false;
};

}  // namespace mirvale
