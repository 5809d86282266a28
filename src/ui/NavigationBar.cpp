#include "ui/NavigationBar.h"

#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QToolButton>

#include "ui/AccessibleRoles.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationItem.h"

namespace ui {
namespace {
constexpr int kSideMargin = 8;
}

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
    AccessibleRoles::install();
    setFixedHeight(kHeight);
    setAccessibleName(QStringLiteral("Navigation bar"));
    title_ = new QLabel(this);
    title_->setAlignment(Qt::AlignCenter);
    QFont font = title_->font();
    font.setPixelSize(17);
    font.setBold(true);
    title_->setFont(font);
    applyPalette();
}

QToolButton* NavigationBar::backButton() {
    if (back_) return back_;
    // Made when first asked for: most bars are on a stack's first screen and
    // never show it, and its style sheet is the dearest part of a new bar.
    back_ = new QToolButton(this);
    back_->setAutoRaise(true);
    back_->setFocusPolicy(Qt::NoFocus);
    back_->setProperty("ui.barButton", true);
    // As tintButton writes the tint into a bar button's sheet.
    back_->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; color: %1; font-size: 17px; }")
            .arg(tint_.name()));
    back_->hide();
    connect(back_, &QToolButton::clicked, this, &NavigationBar::backRequested);
    return back_;
}

NavigationBar::~NavigationBar() {
    // Item widgets belong to their items, which may outlive this bar.
    release(left_);
    release(right_);
    release(titleView_);
}

void NavigationBar::setBarTintColor(const QColor& color) {
    barTint_ = color;
    update();
}

void NavigationBar::setBackgroundImage(const QImage& image) {
    background_ = image;
    update();
}

void NavigationBar::setTintColor(const QColor& color) {
    tint_ = color;
    applyPalette();
}

void NavigationBar::setTitleTextColor(const QColor& color) {
    titleColor_ = color;
    applyPalette();
}

namespace {
// Style sheets fix a colour when applied, so the tint is written into them.
void tintButton(QWidget* widget, const QColor& tint) {
    if (!widget || !widget->property("ui.barButton").toBool()) return;
    QString sheet = widget->styleSheet();
    static const QRegularExpression colour(QStringLiteral(" color: #[0-9a-f]+;"));
    sheet.remove(colour);
    sheet.replace(QStringLiteral("background: transparent;"),
                  QStringLiteral("background: transparent; color: %1;").arg(tint.name()));
    widget->setStyleSheet(sheet);
}
}  // namespace

void NavigationBar::applyPalette() {
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, tint_);
    p.setColor(QPalette::WindowText, tint_);
    setPalette(p);
    tintButton(back_, tint_);
    tintButton(left_, tint_);
    tintButton(right_, tint_);
    QPalette tp = title_->palette();
    tp.setColor(QPalette::WindowText, titleColor_);
    title_->setPalette(tp);
}

NavigationItem* NavigationBar::topItem() const { return item_; }

void NavigationBar::setItems(NavigationItem* item, NavigationItem* backItem) {
    if (item_ && item_ != item) disconnect(item_, nullptr, this, nullptr);
    if (backItem_ && backItem_ != backItem && backItem_ != item) disconnect(backItem_, nullptr, this, nullptr);
    const bool changedItem = item_ != item;
    item_ = item;
    backItem_ = backItem;
    if (item && changedItem) connect(item, &NavigationItem::changed, this, &NavigationBar::refresh);
    refresh();
}

void NavigationBar::release(QPointer<QWidget>& slot) {
    if (slot && slot->parentWidget() == this) {
        slot->hide();
        slot->setParent(nullptr);
    }
    slot = nullptr;
}

void NavigationBar::refresh() {
    QWidget* left = item_ && item_->leftBarButtonItem() ? item_->leftBarButtonItem()->customView() : nullptr;
    QWidget* right = item_ && item_->rightBarButtonItem() ? item_->rightBarButtonItem()->customView() : nullptr;
    QWidget* titleView = item_ ? item_->titleView() : nullptr;
    if (left_ != left) release(left_);
    if (right_ != right) release(right_);
    if (titleView_ != titleView) release(titleView_);
    for (auto [slot, widget] : {std::pair{&left_, left}, {&right_, right}, {&titleView_, titleView}}) {
        if (!widget) continue;
        *slot = widget;
        widget->setParent(this);
        tintButton(widget, tint_);
        widget->show();
    }
    title_->setText(item_ ? item_->title() : QString());
    title_->setAccessibleName(title_->text());
    title_->setVisible(!titleView_);

    const bool showBack = !left_ && backItem_ && item_ && !item_->hidesBackButton();
    if (showBack) {
        const QString below = backItem_->title();
        backButton()->setText(QStringLiteral("‹ ") + below);
        back_->setAccessibleName(below.isEmpty() ? QStringLiteral("Back") : below);
    }
    if (back_) back_->setVisible(showBack);
    layoutItems();
}

void NavigationBar::layoutItems() {
    const int top = kStatusBarHeight;
    const int h = kContentHeight;
    int leftEdge = kSideMargin;
    int rightEdge = width() - kSideMargin;
    auto place = [&](QWidget* w, bool atLeft) {
        QSize s = w->size();
        if (!w->testAttribute(Qt::WA_Resized)) s = w->sizeHint();
        s.setHeight(std::min(s.height(), h));
        s.setWidth(std::min(s.width(), width() / 3));
        const int y = top + (h - s.height()) / 2;
        if (atLeft) {
            w->setGeometry(leftEdge, y, s.width(), s.height());
            leftEdge += s.width();
        } else {
            w->setGeometry(rightEdge - s.width(), y, s.width(), s.height());
            rightEdge -= s.width();
        }
    };
    if (left_) place(left_, true);
    else if (back_ && back_->isVisible()) {
        back_->resize(std::min(back_->sizeHint().width(), width() / 3), h);
        place(back_, true);
    }
    if (right_) place(right_, false);
    // The title stays centred on the bar, inside whatever room the items leave.
    const int room = std::max(0, std::min(width() / 2 - leftEdge, rightEdge - width() / 2) - 4);
    const QRect titleRect(width() / 2 - room, top, room * 2, h);
    title_->setGeometry(titleRect);
    if (titleView_) {
        QSize s = titleView_->testAttribute(Qt::WA_Resized) ? titleView_->size() : titleView_->sizeHint();
        s = s.boundedTo(titleRect.size());
        titleView_->setGeometry(QRect(QPoint(0, 0), s).translated(titleRect.center() - QRect(QPoint(0, 0), s).center()));
    }
}

void NavigationBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutItems();
}

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), barTint_);
    if (!background_.isNull()) painter.drawImage(rect(), background_);
}

}  // namespace ui
