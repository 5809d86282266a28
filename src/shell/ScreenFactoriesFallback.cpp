// Plain screens for the places whose own screens are not in the app yet.
#include <QLabel>
#include <QVBoxLayout>

#include "shell/ScreenFactories.h"
#include "shell/VARQBaseViewController.h"

namespace mirvale {

namespace {

class PlaceholderScreen : public VARQBaseViewController {
public:
    explicit PlaceholderScreen(const QString& title, bool personalCenterButton = false,
                               QString text = {})
        : personalCenterButton_(personalCenterButton), text_(std::move(text)) {
        setTitle(title);
    }

protected:
    void viewDidLoad() override {
        VARQBaseViewController::viewDidLoad();
        if (personalCenterButton_)
            addRightBarButtonItemWithText(std::nullopt, QStringLiteral("icon_182"));
        if (!text_.isEmpty()) {
            auto* layout = new QVBoxLayout(view());
            auto* label = new QLabel(text_);
            label->setAlignment(Qt::AlignCenter);
            layout->addWidget(label);
        }
    }

private:
    bool personalCenterButton_;
    QString text_;
};

}  // namespace

std::unique_ptr<ui::ViewController> makeConversationListController() {
    return std::make_unique<PlaceholderScreen>(QStringLiteral("会诊"), true);
}

}  // namespace mirvale
