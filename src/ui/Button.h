#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QMargins>
#include <QSizeF>

#include <map>

#include "ui/Tint.h"

namespace ui {

// A button drawn the phone's way: title and image per state, background
// colour per state, insets, corner radius and border. System buttons tint
// their title and dim it while pressed; custom ones draw only what is set.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    enum class Type { Custom, System };
    enum class State { Normal, Highlighted, Disabled, Selected };

    explicit Button(Type type = Type::Custom, QWidget* parent = nullptr);

    Type buttonType() const { return type_; }

    void setTitle(const QString& title, State state = State::Normal);
    QString titleForState(State state) const;
    void setTitleColor(const QColor& color, State state = State::Normal);
    QColor titleColorForState(State state) const;
    void setImage(const QImage& image, State state = State::Normal);
    QImage imageForState(State state) const;
    void setBackgroundImage(const QImage& image, State state = State::Normal);
    QImage backgroundImageForState(State state) const;
    // A copy of the title drawn below it, moved by the offset (none while
    // no colour is set).
    void setTitleShadowColor(const QColor& color, State state = State::Normal);
    QColor titleShadowColorForState(State state) const;
    void setTitleShadowOffset(QSizeF offset);
    QSizeF titleShadowOffset() const { return shadowOffset_; }
    void setBackgroundColor(const QColor& color, State state = State::Normal);
    QColor backgroundColorForState(State state) const;
    // Unset (or invalid): the default tint of the toolkit.
    void setTintColor(const QColor& color);
    QColor tintColor() const { return tint_.isValid() ? tint_ : Tint::defaultColor(); }
    void setFontSize(int pixels);

    void setContentEdgeInsets(QMargins insets);
    void setTitleEdgeInsets(QMargins insets);
    void setImageEdgeInsets(QMargins insets);
    void setCornerRadius(qreal radius);
    void setBorder(qreal width, const QColor& color);

    // Selected is a state of its own (not the checkable toggle).
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    // The state drawn now: disabled, else pressed, else selected, else normal.
    State currentState() const;
    QString currentTitle() const { return titleForState(currentState()); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    template <typename T>
    T lookup(const std::map<State, T>& values, State state) const;
    void syncText();

    Type type_;
    std::map<State, QString> titles_;
    std::map<State, QColor> titleColors_;
    std::map<State, QImage> images_;
    std::map<State, QImage> backgroundImages_;
    std::map<State, QColor> shadowColors_;
    QSizeF shadowOffset_;
    std::map<State, QColor> backgrounds_;
    QColor tint_;  // invalid: the default tint
    QMargins contentInsets_, titleInsets_, imageInsets_;
    qreal radius_ = 0;
    qreal borderWidth_ = 0;
    QColor borderColor_;
    bool selected_ = false;
};

}  // namespace ui
