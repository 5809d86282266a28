#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "ui/Button.h"

namespace ui {
class Button;
class TextView;
}

namespace chatkit {

class MorePanel;

// The bar under a conversation: voice button, text view, emoji button and
// more button, and the more panel below it. Return sends the text. Its layout
// step may be replaced for every bar at once (a program that wants another
// arrangement), and the voice and emoji buttons may be removed.
class InputBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 50;
    static constexpr int kMorePanelHeight = 110;

    explicit InputBar(QWidget* parent = nullptr);
    ~InputBar() override;

    QWidget* backgroundView() const { return background_; }
    ui::Button* moreButton() const { return more_; }
    ui::TextView* textView() const { return text_; }
    // Null once removed.
    ui::Button* voiceButton() const { return voice_; }
    ui::Button* emojiButton() const { return emoji_; }
    // The hold-to-talk button the voice button switches to.
    ui::Button* voiceRecordButton() const { return voiceRecord_; }
    void removeVoiceButton();
    void removeEmojiButton();

    MorePanel* morePanel() const { return panel_; }
    bool isMorePanelShown() const { return panelShown_; }
    void setMorePanelShown(bool shown);

    // Replaces the layout of every bar: it places the bar's parts inside the
    // bar's rect (the more panel is placed by the bar). Empty: the bar's own.
    using LayoutStep = std::function<void(InputBar& bar)>;
    static void setLayoutStep(LayoutStep step);
    static LayoutStep layoutStep();

    // Sends what the text view holds (nothing when it is blank) and clears it.
    void send();

    QSize sizeHint() const override;

signals:
    void sendText(const QString& text);
    void heightChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The bar's own arrangement: voice, text, emoji, more from left to right.
    virtual void layoutBar();

private:
    void relayout();

    QWidget* background_ = nullptr;
    ui::Button* more_ = nullptr;
    ui::TextView* text_ = nullptr;
    QPointer<ui::Button> voice_;
    QPointer<ui::Button> emoji_;
    ui::Button* voiceRecord_ = nullptr;
    MorePanel* panel_ = nullptr;
    bool panelShown_ = false;
};

}  // namespace chatkit
