#include "ui/AlertController.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/AccessibleRoles.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/ContainerView.h"
#include "ui/ModalTransition.h"
#include "ui/RoundedPanel.h"
#include "ui/Window.h"

namespace ui {
namespace {

QList<QPointer<AlertController>>& registry() {
    static QList<QPointer<AlertController>> alerts;
    return alerts;
}

AlertController::Answerer& answerer() {
    static AlertController::Answerer slot;
    return slot;
}

// The dimmed layer fades in and out; a sheet also slides up from the bottom.
class AlertTransition : public ModalTransition {
public:
    explicit AlertTransition(bool sheet) : sheet_(sheet) {}
    void animatePresentation(QWidget* container, QWidget* presented, QWidget*, bool animated,
                             std::function<void()> done) override {
        presented->setGeometry(container->rect());
        if (!animated) {
            done();
            return;
        }
        Animation::setOpacity(presented, 0.0);
        if (QWidget* box = presented->findChild<QWidget*>(QStringLiteral("ui.alertBox")); box && sheet_) {
            const QRect end = box->geometry();
            box->move(end.x(), container->height());
            Animation::animateFrame(box, end, seconds(AlertController::kFadeSeconds * 1.5),
                                    AnimationCurve::EaseOut);
        }
        Animation::animateOpacity(presented, 1.0, seconds(AlertController::kFadeSeconds),
                                  AnimationCurve::EaseOut, [done](bool) { done(); });
    }
    void animateDismissal(QWidget* container, QWidget* presented, QWidget*, bool animated,
                          std::function<void()> done) override {
        if (!animated) {
            done();
            return;
        }
        if (QWidget* box = presented->findChild<QWidget*>(QStringLiteral("ui.alertBox")); box && sheet_) {
            Animation::animateFrame(box, box->geometry().translated(0, container->height() - box->y()),
                                    seconds(AlertController::kFadeSeconds), AnimationCurve::EaseIn);
        }
        Animation::animateOpacity(presented, 0.0, seconds(AlertController::kFadeSeconds),
                                  AnimationCurve::EaseIn, [done](bool) { done(); });
    }

private:
    bool sheet_;
};

QPushButton* makeButton(const AlertAction& action, QWidget* parent,
                        const std::optional<AlertButtonLook>& look) {
    auto* button = new QPushButton(action.title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(action.title);
    if (look) {
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-top: 1px solid #dcdcdc; color: %1; background: %2;"
                           " font-size: %3px; min-height: 44px; }"
                           " QPushButton:pressed { color: %4; background: %5; }")
                .arg(look->text.name(), look->background.name())
                .arg(look->pixelSize)
                .arg(look->pressedText.name(), look->pressedBackground.name()));
        return button;
    }
    const QString color = action.style == AlertAction::Style::Destructive ? QStringLiteral("#ff3b30")
                                                                           : QStringLiteral("#007aff");
    const QString weight = action.style == AlertAction::Style::Cancel ? QStringLiteral("bold")
                                                                       : QStringLiteral("normal");
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-top: 1px solid #dcdcdc; color: %1;"
                                         " font-size: 17px; font-weight: %2; min-height: 44px; background: transparent; }"
                                         " QPushButton:pressed { background: #e5e5e5; }")
                              .arg(color, weight));
    return button;
}

}  // namespace

AlertController::AlertController(const QString& title, const QString& message, Style style,
                                 QObject* parent)
    : ViewController(parent), title_(title), message_(message), style_(style) {
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    setModalTransition(std::make_shared<AlertTransition>(style == Style::ActionSheet));
}

AlertController::~AlertController() { registry().removeAll(QPointer<AlertController>(this)); }

void AlertController::addAction(const AlertAction& action) { actions_.append(action); }

void AlertController::addAction(const QString& title, AlertAction::Style style,
                                std::function<void()> handler) {
    actions_.append({title, style, std::move(handler)});
}

int AlertController::indexOfAction(const QString& title) const {
    for (int i = 0; i < actions_.size(); ++i) {
        if (actions_[i].title == title) return i;
    }
    return -1;
}

void AlertController::tapAction(int index) {
    if (tapped_ || index < 0 || index >= actions_.size()) return;
    tapped_ = true;
    registry().removeAll(QPointer<AlertController>(this));
    auto handler = actions_[index].handler;
    if (!presentingViewController()) {
        // Never shown: nothing to take away.
        if (handler) handler();
        return;
    }
    dismissViewController(true, [handler] {
        if (handler) handler();
    });
}

bool AlertController::tapAction(const QString& title) {
    const int index = indexOfAction(title);
    if (index < 0 || tapped_) return false;
    tapAction(index);
    return true;
}

void AlertController::show(bool animated) {
    Window* window = Application::mainWindow();
    ViewController* root = window ? window->rootViewController() : nullptr;
    if (!root) {
        // Nowhere to show it: nobody will ever press a button.
        deleteLater();
        return;
    }
    root->presentViewController(this, animated);
}

QList<AlertController*> AlertController::presentedAlerts() {
    QList<AlertController*> alerts;
    for (const auto& a : registry()) {
        if (a) alerts.append(a);
    }
    return alerts;
}

AlertController* AlertController::topAlert() {
    const auto alerts = presentedAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

AlertController::Answerer AlertController::setAnswerer(Answerer newAnswerer) {
    Answerer previous = std::move(answerer());
    answerer() = std::move(newAnswerer);
    return previous;
}

void AlertController::viewWillAppear(bool) {
    if (!tapped_ && !registry().contains(QPointer<AlertController>(this))) registry().append(this);
}

void AlertController::viewDidAppear(bool) {
    if (tapped_) return;
    if (auto answer = answerer()) answer(*this);
}

void AlertController::loadView() {
    auto* dim = new ContainerView;
    dim->setBackgroundColor(QColor(0, 0, 0, 102));
    AccessibleRoles::setRole(dim, style_ == Style::Alert ? QAccessible::AlertMessage : QAccessible::PopupMenu);
    dim->setAccessibleName(message_.isEmpty() ? title_ : title_ + QLatin1Char('\n') + message_);
    QWidget* box = buildContent(dim);
    if (box) box->setObjectName(QStringLiteral("ui.alertBox"));
    setView(dim);
}

QWidget* AlertController::buildContent(QWidget* container) {
    const bool sheet = style_ == Style::ActionSheet;
    auto* box = new RoundedPanel(kPanelFill, kPanelRadius, container);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto addLabel = [&](const QString& text, int px, bool bold, const QColor& color) {
        if (text.isEmpty()) return;
        auto* label = new QLabel(text, box);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(16, 10, 16, 6);
        QFont f = label->font();
        f.setPixelSize(px);
        f.setBold(bold);
        label->setFont(f);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        label->setPalette(p);
        layout->addWidget(label);
    };
    addLabel(title_, sheet ? 13 : 17, !sheet, sheet ? QColor(143, 143, 143) : QColor(Qt::black));
    addLabel(message_, 13, false, sheet ? QColor(143, 143, 143) : QColor(Qt::black));
    if (!title_.isEmpty() || !message_.isEmpty()) layout->addSpacing(8);

    QList<int> order;
    for (int i = 0; i < actions_.size(); ++i) {
        if (!sheet || actions_[i].style != AlertAction::Style::Cancel) order.append(i);
    }
    QPointer<AlertController> guard(this);
    const bool sideBySide = !sheet && actions_.size() == 2;
    QHBoxLayout* row = sideBySide ? new QHBoxLayout : nullptr;
    if (row) {
        row->setSpacing(0);
        layout->addLayout(row);
    }
    const bool bare = title_.isEmpty() && message_.isEmpty();
    for (int i : order) {
        QPushButton* b = makeButton(actions_[i], box, look_);
        // No rule above the first button when nothing is above it.
        if (bare && i == order.first())
            b->setStyleSheet(b->styleSheet().replace(QStringLiteral("border-top: 1px solid #dcdcdc;"), QString()));
        QObject::connect(b, &QPushButton::clicked, this, [guard, i] {
            if (guard) guard->tapAction(i);
        });
        if (row) row->addWidget(b);
        else layout->addWidget(b);
    }

    // Laid out for the window it will cover.
    const int w = Screen::logicalSize().width();
    const int h = Screen::logicalSize().height();
    const int boxW = sheet ? w - 16 : 270;
    box->setFixedWidth(boxW);
    box->adjustSize();
    const int boxH = box->sizeHint().height();
    QWidget* cancelPanel = nullptr;
    if (sheet) {
        for (int i = 0; i < actions_.size(); ++i) {
            if (actions_[i].style != AlertAction::Style::Cancel) continue;
            cancelPanel = new RoundedPanel(kPanelFill, kPanelRadius, container);
            auto* cancelLayout = new QVBoxLayout(cancelPanel);
            cancelLayout->setContentsMargins(0, 0, 0, 0);
            QPushButton* b = makeButton(actions_[i], cancelPanel, look_);
            b->setStyleSheet(b->styleSheet().replace(QStringLiteral("border-top: 1px solid #dcdcdc;"), QString()));
            QObject::connect(b, &QPushButton::clicked, this, [guard, i] {
                if (guard) guard->tapAction(i);
            });
            cancelLayout->addWidget(b);
            cancelPanel->setFixedWidth(boxW);
            cancelPanel->adjustSize();
            break;
        }
    }
    auto* holder = sheet ? new QWidget(container) : nullptr;
    if (holder) {
        const int cancelH = cancelPanel ? cancelPanel->sizeHint().height() + 8 : 0;
        const int totalH = boxH + cancelH + 8;
        holder->setGeometry(8, h - totalH, boxW, totalH);
        box->setParent(holder);
        box->setGeometry(0, 0, boxW, boxH);
        box->show();
        if (cancelPanel) {
            cancelPanel->setParent(holder);
            cancelPanel->setGeometry(0, boxH + 8, boxW, cancelH - 8);
            cancelPanel->show();
        }
        return holder;
    }
    box->setGeometry((w - boxW) / 2, (h - boxH) / 2, boxW, boxH);
    return box;
}

}  // namespace ui
