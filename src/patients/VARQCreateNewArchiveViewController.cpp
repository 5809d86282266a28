/*
 * The form that turns one photo into a medical archive record. It shows the photo, a panel with
 * three type choices of which at most one is selected, and a remark panel, all inside a scroll
 * view. viewDidLoad creates every view and viewWillLayoutSubviews places them from top to bottom.
 * "提交" requires a chosen type. It then passes a shared Submission through PNG encoding off the GUI
 * thread, the file upload and the record save. The form is held only through a QPointer, so the
 * chain finishes even when the form is gone. The keyboard handlers slide the scroll view so the
 * remark panel stays above the keyboard.
 */
#include "patients/VARQCreateNewArchiveViewController.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include "backend/File.h"
#include "backend/Object.h"
#include "patients/PatientsTexts.h"
#include "records/RecordKeys.h"
#include "shell/BackgroundWork.h"
#include "shell/HudHelper.h"
#include "shell/Palette.h"
#include "shell/PlaceholderTextView.h"
#include "shell/VARQAPPContext.h"
#include "ui/AlertController.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/KeyboardService.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/BarButtonItem.h"
#include "ui/NotificationCenter.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

namespace mirvale {

// One press of "提交": what it saves, kept apart from the form so the record
// is still saved when the user has left the form meanwhile.
struct VARQCreateNewArchiveViewController::Submission {
    // This goes null once the form is destroyed, and each callback checks it before touching the
    // form.
    QPointer<VARQCreateNewArchiveViewController> form;
    // The photo is taken at submit time, so a later setArchiveImage does not change what is
    // uploaded.
    QImage photo;
    QString remark;
    backend::ObjectPtr owner;
    // The type chosen last, for when the form has gone before the upload ends.
    QString lastType;
    // Empty until the encoding ends; the upload's continuation fills it.
    backend::FilePtr file;
};

// A white panel inside a one-point grey border.
class VARQCreateNewArchiveViewController::Panel : public QWidget {
public:
    explicit Panel(QWidget* parent) : QWidget(parent) {}

protected:
    // The white fill covers the whole rect, and the one-pixel pen is inset by half a pixel so its
    // line covers the outermost pixel row inside the rect. A one-point-high panel is therefore all
    // border.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(kBorder, 1));
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

VARQCreateNewArchiveViewController::VARQCreateNewArchiveViewController(QObject* parent)
    : VARQBaseViewController(parent) {
    // The title is also set here, before the view exists.
    setTitle(QString::fromUtf8(patients::kOwnArchiveTitle));
}

VARQCreateNewArchiveViewController::~VARQCreateNewArchiveViewController() = default;

void VARQCreateNewArchiveViewController::setArchiveImage(const QImage& image) {
    // The image is stored so viewDidLoad can apply it when it is set before the view loads; an
    // existing image view is updated at once.
    archiveImage_ = image;
    if (archivePhotoImageView_) archivePhotoImageView_->setImage(image);
}

void VARQCreateNewArchiveViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    setTitle(QString::fromUtf8(patients::kOwnArchiveTitle));
    addLeftBarButtonItem();
    addRightBarButtonItemWithText(QString::fromUtf8(patients::kSubmit), std::nullopt);
    // This must come first. Every view getter below parents its view to containerScrollView_'s
    // contentView(), which would be a null dereference without the container.
    buildContainerScrollView();
    archivePhotoImageView()->setImage(archiveImage_);
    // Every view made now, so the first layout places them all.
    bingliSelectButton();
    tijianSelectButton();
    qitaSelectButton();
    beizhuTextView();
}

// For example, with a 667-point screen and a bar height of 64, viewHeight is 603 and the
// container's height is 539.
void VARQCreateNewArchiveViewController::buildContainerScrollView() {
    // The view is not laid out yet here: its size below the bar is the screen's.
    const int width = ui::Screen::logicalSize().width();
    const int viewHeight = ui::Screen::logicalSize().height() - ui::NavigationBar::kHeight;
    // The bar's height here counts the status bar in.
    const int height = viewHeight - ui::NavigationBar::kHeight;
    auto* container = new ui::ScrollView(view());
    container->setGeometry(0, 0, width, height);
    // The content is exactly as tall as the frame, so the form only bounces. Any shift for the
    // keyboard is done by moving the whole container.
    container->setContentSize(QSize(ui::Screen::logicalSize().width(), height));
    container->setShowsHorizontalScrollIndicator(false);
    container->setShowsVerticalScrollIndicator(false);
    container->setBounces(true);
    QPalette pal = container->palette();
    pal.setColor(QPalette::Window, palette::kFormGrey);
    pal.setColor(QPalette::Base, palette::kFormGrey);
    container->setPalette(pal);
    container->viewport()->setAutoFillBackground(true);
    container->contentView()->setAutoFillBackground(true);
    container->contentView()->setBackgroundRole(QPalette::Window);
    // The handler only holds a QPointer, so it does nothing once the form is gone.
    QPointer<VARQCreateNewArchiveViewController> self(this);
    // Scrolling the form closes the keyboard.
    container->setDidScrollHandler([self](ui::ScrollView&) {
        if (self && self->beizhuTextView_) self->beizhuTextView_->resignFirstResponder();
    });
    container->show();
    containerScrollView_ = container;
}

QLabel* VARQCreateNewArchiveViewController::makeCaption(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    QFont font = label->font();
    font.setPixelSize(kCaptionFont);
    label->setFont(font);
    label->setAccessibleName(label->text());
    // Each caption is sized once to fit its text. The layout reuses this width and height and
    // never measures the caption again.
    label->resize(label->sizeHint());
    return label;
}

ui::ImageView* VARQCreateNewArchiveViewController::archivePhotoImageView() {
    if (!archivePhotoImageView_) {
        // Precondition: buildContainerScrollView has already run.
        archivePhotoImageView_ = new ui::ImageView(containerScrollView_->contentView());
        archivePhotoImageView_->setGeometry(10, 15, ui::Screen::logicalSize().width() - 20, kPhotoHeight);
        archivePhotoImageView_->setCornerRadius(kPhotoRadius);
        archivePhotoImageView_->setAccessibleName(QString::fromUtf8(patients::kPhoto));
    }
    return archivePhotoImageView_;
}

QWidget* VARQCreateNewArchiveViewController::archiveTypeBgView() {
    if (!archiveTypeBgView_) {
        // Each panel is created inside the scroll content, so it scrolls and moves together with
        // the photo.
        archiveTypeBgView_ = new Panel(containerScrollView_->contentView());
    }
    return archiveTypeBgView_;
}

QWidget* VARQCreateNewArchiveViewController::beizhuBgView() {
    if (!beizhuBgView_) {
        beizhuBgView_ = new Panel(containerScrollView_->contentView());
    }
    return beizhuBgView_;
}

QWidget* VARQCreateNewArchiveViewController::seperateLine() {
    if (!seperateLine_) {
        // White with a grey border: it shows as a grey line.
        seperateLine_ = new Panel(beizhuBgView());
    }
    return seperateLine_;
}

QLabel* VARQCreateNewArchiveViewController::bingliLabel() {
    if (!bingliLabel_) bingliLabel_ = makeCaption(patients::kArchiveTypeCase, archiveTypeBgView());
    return bingliLabel_;
}

QLabel* VARQCreateNewArchiveViewController::tijianLabe() {
    if (!tijianLabe_) tijianLabe_ = makeCaption(patients::kArchiveTypeCheckup, archiveTypeBgView());
    return tijianLabe_;
}

QLabel* VARQCreateNewArchiveViewController::qitaLabel() {
    if (!qitaLabel_) qitaLabel_ = makeCaption(patients::kArchiveTypeOther, archiveTypeBgView());
    return qitaLabel_;
}

QLabel* VARQCreateNewArchiveViewController::beizhuLabel() {
    if (!beizhuLabel_) beizhuLabel_ = makeCaption(patients::kRemarkPanelCaption, beizhuBgView());
    return beizhuLabel_;
}

ui::Button* VARQCreateNewArchiveViewController::makeChoiceButton(const char* name,
                                                                 void (VARQCreateNewArchiveViewController::*action)()) {
    // The button is parented to the type panel, which this call creates if needed. Its Selected
    // state shows the selected image, so setSelected alone switches the picture.
    auto* button = new ui::Button(ui::Button::Type::Custom, archiveTypeBgView());
    button->setImage(ui::Image::named(QString::fromUtf8(patients::kTypeUnselectedImage)));
    button->setImage(ui::Image::named(QString::fromUtf8(patients::kTypeSelectedImage)), ui::Button::State::Selected);
    button->setAccessibleName(QString::fromUtf8(name));
    // A click runs the given member action on this form, and each action passes its own button to
    // choose().
    connect(button, &ui::Button::clicked, this, action);
    return button;
}

ui::Button* VARQCreateNewArchiveViewController::bingliSelectButton() {
    if (!bingliSelectButton_)
        bingliSelectButton_ = makeChoiceButton(patients::kArchiveTypeCase, &VARQCreateNewArchiveViewController::bingliSelectButtonAction);
    return bingliSelectButton_;
}

ui::Button* VARQCreateNewArchiveViewController::tijianSelectButton() {
    if (!tijianSelectButton_)
        tijianSelectButton_ =
            makeChoiceButton(patients::kArchiveTypeCheckup, &VARQCreateNewArchiveViewController::tijianSelectButtonAction);
    return tijianSelectButton_;
}

ui::Button* VARQCreateNewArchiveViewController::qitaSelectButton() {
    if (!qitaSelectButton_)
        qitaSelectButton_ = makeChoiceButton(patients::kArchiveTypeOther, &VARQCreateNewArchiveViewController::qitaSelectButtonAction);
    return qitaSelectButton_;
}

PlaceholderTextView* VARQCreateNewArchiveViewController::beizhuTextView() {
    if (!beizhuTextView_) {
        // The text view lives in the remark panel, so it moves along with the container when the
        // keyboard shows.
        beizhuTextView_ = new PlaceholderTextView(beizhuBgView());
        beizhuTextView_->setGeometry(0, 0, ui::Screen::logicalSize().width(), 100);
        beizhuTextView_->setFontSize(kRemarkFont);
        const QString placeholder = QString::fromUtf8(patients::kRemarkPlaceholder);
        beizhuTextView_->setPlaceholder(placeholder);
        beizhuTextView_->setPlaceholderColor(kPlaceholderColor);
        QFont font = beizhuTextView_->font();
        font.setPixelSize(kRemarkFont);
        beizhuTextView_->setPlaceholderFont(font);
        beizhuTextView_->setAccessibleName(QString::fromUtf8(patients::kRemarkPanelCaption));
        beizhuTextView_->setAccessibleDescription(placeholder);
        QPalette clear = beizhuTextView_->palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        beizhuTextView_->setPalette(clear);
    }
    return beizhuTextView_;
}

void VARQCreateNewArchiveViewController::viewWillLayoutSubviews() {
    VARQBaseViewController::viewWillLayoutSubviews();
    if (!containerScrollView_) return;
    const int width = ui::Screen::logicalSize().width();
    // This centres the button vertically on its caption using integer division. For example, an
    // 18-high caption and a 20-high button put the button one point above the caption's top.
    const auto centreOn = [](QWidget* button, QWidget* label) {
        button->move(button->x(), label->y() + (label->height() - button->height()) / 2);
    };
    archivePhotoImageView()->setGeometry(10, 15, width - 20, kPhotoHeight);
    // QRect::bottom() is inclusive, so bottom()+1 is the first row below. With a 200-high photo,
    // its bottom is 214 and the type panel starts at 230.
    archiveTypeBgView()->setGeometry(0, archivePhotoImageView()->geometry().bottom() + 1 + 15, width, kTypePanelHeight);

    bingliLabel()->setGeometry(10, 20, bingliLabel()->width(), bingliLabel()->height());
    bingliSelectButton()->setGeometry(bingliLabel()->geometry().right() + 1 + 5, 20, kChoiceSize, kChoiceSize);
    centreOn(bingliSelectButton(), bingliLabel());
    // The second column starts one third of the way across the width.
    tijianLabe()->setGeometry(width / 3 + 10, 20, tijianLabe()->width(), tijianLabe()->height());
    tijianSelectButton()->setGeometry(tijianLabe()->geometry().right() + 1 + 5, 20, kChoiceSize, kChoiceSize);
    centreOn(tijianSelectButton(), tijianLabe());
    qitaSelectButton()->setGeometry(width - kChoiceSize - 15, 20, kChoiceSize, kChoiceSize);
    centreOn(qitaSelectButton(), tijianLabe());
    // The third caption is placed after its button because its x comes from the button's x. This
    // keeps the pair against the right edge, 15 points in.
    qitaLabel()->setGeometry(qitaSelectButton()->x() - 5 - qitaLabel()->width(), 20, qitaLabel()->width(),
                             qitaLabel()->height());

    beizhuBgView()->setGeometry(0, archiveTypeBgView()->geometry().bottom() + 1 + 15, width, kRemarkPanelHeight);
    beizhuLabel()->setGeometry(10, 15, beizhuLabel()->width(), beizhuLabel()->height());
    seperateLine()->setGeometry(0, beizhuLabel()->geometry().bottom() + 1 + 15, width, 1);
    // These coordinates are inside the remark panel, so the text view's height is whatever the
    // panel has left below the line.
    const int lineBottom = seperateLine()->geometry().bottom() + 1;
    beizhuTextView()->setGeometry(5, lineBottom, width - 20, kRemarkPanelHeight - lineBottom);
}

QWidget* VARQCreateNewArchiveViewController::submitButton() const {
    // The const_cast is needed only because navigationItem() is not const. The result is null when
    // there is no right item or it has no custom view.
    auto* self = const_cast<VARQCreateNewArchiveViewController*>(this);
    ui::BarButtonItem* item = self->navigationItem()->rightBarButtonItem();
    return item ? item->customView() : nullptr;
}

void VARQCreateNewArchiveViewController::setSubmitEnabled(bool enabled) {
    if (QWidget* button = submitButton()) button->setEnabled(enabled);
}

void VARQCreateNewArchiveViewController::choose(ui::Button* tapped) {
    // Tapping the selected button clears every choice, and tapping any other button selects it
    // alone. So at most one type is ever selected.
    const bool selected = !tapped->isSelected();
    for (ui::Button* button : {bingliSelectButton(), tijianSelectButton(), qitaSelectButton()})
        button->setSelected(button == tapped && selected);
    // While a submission is running, its lastType follows each change. saveRecord then still has
    // the latest choice if the form is gone before the upload ends.
    if (running_) running_->lastType = chosenType();
}

void VARQCreateNewArchiveViewController::bingliSelectButtonAction() { choose(bingliSelectButton()); }
void VARQCreateNewArchiveViewController::tijianSelectButtonAction() { choose(tijianSelectButton()); }
void VARQCreateNewArchiveViewController::qitaSelectButtonAction() { choose(qitaSelectButton()); }

QString VARQCreateNewArchiveViewController::chosenType() {
    // The checks follow the buttons' order, and no selection gives an empty string.
    if (bingliSelectButton()->isSelected()) return QString::fromUtf8(patients::kArchiveTypeCase);
    if (tijianSelectButton()->isSelected()) return QString::fromUtf8(patients::kArchiveTypeCheckup);
    if (qitaSelectButton()->isSelected()) return QString::fromUtf8(patients::kArchiveTypeOther);
    return {};
}

void VARQCreateNewArchiveViewController::navigationRightButtonAction(QObject*) {
    // A second press while a request runs is ignored, so only one Submission is ever in flight per
    // form.
    if (isRequestRunning()) return;
    // The button is disabled first and re-enabled on every way out: a missing type, a failed
    // upload, or a finished save.
    setSubmitEnabled(false);
    beizhuTextView()->resignFirstResponder();
    // Without a type, no request begins and nothing is uploaded; only the alert shows.
    if (chosenType().isEmpty()) {
        auto* alert = new ui::AlertController(QString::fromUtf8(patients::kPromptTitle),
                                              QString::fromUtf8(patients::kChooseArchiveType));
        alert->addAction(QString::fromUtf8(patients::kConfirm), ui::AlertAction::Style::Default);
        alert->show();
        setSubmitEnabled(true);
        return;
    }
    beginRequest();
    HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(patients::kSaving), QImage(), true, 0);
    auto submission = std::make_shared<Submission>();
    submission->form = this;
    submission->photo = archiveImage_;
    submission->remark = beizhuTextView()->text();
    submission->owner = VARQAPPContext::sharedAppContext().currentUserInformation();
    submission->lastType = chosenType();
    // running_ is what lets choose() reach this submission while it runs.
    running_ = submission;
    // The photo at full size as PNG; a large photo takes a while to encode,
    // so that runs off the GUI thread.
    BackgroundWork::run(
        [photo = submission->photo] {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            photo.save(&buffer, "PNG");
            return png;
        },
        [submission](const QByteArray& png) {
            submission->file = backend::File::fileWithData(png);
            // On success the record is saved. On failure a form that is still there clears
            // running_, ends the request, shows the error and re-enables submit; a form that is
            // gone gets nothing.
            submission->file->saveInBackground([submission](bool succeeded, const backend::Error& error) {
                if (succeeded) {
                    saveRecord(submission);
                    return;
                }
                VARQCreateNewArchiveViewController* form = submission->form;
                if (!form) return;
                form->running_.reset();
                form->endRequest();
                HudHelper::getInstance().showHudOnView(form->view(), error.localizedDescription, kNoticeSeconds);
                form->setSubmitEnabled(true);
                emit form->submissionFinished(false);
            });
        });
}

void VARQCreateNewArchiveViewController::saveRecord(const std::shared_ptr<Submission>& submission) {
    // The type is the one chosen now that the upload has ended.
    const QString type = submission->form ? submission->form->chosenType() : submission->lastType;
    backend::ObjectPtr record = backend::Object::objectWithClassName(QString::fromUtf8(keys::document::kClass));
    // An empty type or remark leaves its key unset, while the file and the owner are always set.
    if (!type.isEmpty()) record->setObject(backend::Value(type), QString::fromUtf8(keys::document::kType));
    if (!submission->remark.isEmpty())
        record->setObject(backend::Value(submission->remark), QString::fromUtf8(keys::document::kDescriptionRemark));
    record->setObject(backend::Value(submission->file), QString::fromUtf8(keys::document::kFile));
    record->setObject(backend::Value(submission->owner), QString::fromUtf8(keys::document::kOwner));
    record->saveInBackground([submission](bool succeeded, const backend::Error& error) {
        if (succeeded)
            ui::NotificationCenter::defaultCenter().post(QString::fromUtf8(patients::kRefreshArchiveNotification));
        VARQCreateNewArchiveViewController* form = submission->form;
        if (!form) return;
        form->running_.reset();
        form->endRequest();
        form->setSubmitEnabled(true);
        // The form is made usable again before the result is checked, so it can be submitted again
        // after a failure.
        if (!succeeded) {
            // The form keeps what was typed and chosen.
            HudHelper::getInstance().showHudOnView(form->view(), error.localizedDescription, kNoticeSeconds);
            emit form->submissionFinished(false);
            return;
        }
        // The HUD's completion runs kNoticeSeconds later, when the form may be gone, so it holds a
        // QPointer rather than the raw form.
        QPointer<VARQCreateNewArchiveViewController> self(form);
        HudHelper::getInstance().showHudOnView(
            form->view(), QString::fromUtf8(patients::kArchiveSaved), QImage(), false,
            [self] {
                if (self && self->navigationController()) self->navigationController()->popViewController(true);
            },
            kNoticeSeconds);
        emit form->submissionFinished(true);
    });
}

// Only the container's top changes, which moves the whole form. It animates over kKeyboardSeconds
// using the keyboard's own curve.
void VARQCreateNewArchiveViewController::moveContainerTo(int top, const ui::Notification& notification) {
    if (!containerScrollView_) return;
    const ui::KeyboardInfo info = ui::KeyboardService::infoFrom(notification);
    QRect frame = containerScrollView_->geometry();
    frame.moveTop(top);
    ui::Animation::animateFrame(containerScrollView_, frame, ui::seconds(kKeyboardSeconds), info.curve);
}

void VARQCreateNewArchiveViewController::keyboardWillShow(const ui::Notification& notification) {
    if (!containerScrollView_) return;
    const int keyboard = ui::KeyboardService::infoFrom(notification).endFrame.height();
    // visible is the height of the view left above the keyboard.
    const int visible = view()->height() - keyboard;
    const QRect panel = beizhuBgView()->geometry();
    // The remark panel's bottom goes onto the keyboard's top when the keyboard
    // would cover it. When the panel's top already lies above the view (the
    // form moved up before) the same rule holds, so the panel never ends
    // further up than the keyboard needs.
    const int panelBottom = panel.bottom() + 1;
    // For example, with a view height of 603 and a keyboard height of 260, visible is 343. A panel
    // bottom of 450 moves the container to -107, while a panel bottom of 300 keeps it at 0.
    moveContainerTo(panelBottom > visible ? visible - panelBottom : 0, notification);
}

void VARQCreateNewArchiveViewController::keyboardWillHide(const ui::Notification& notification) {
    // Hiding the keyboard always returns the form to its resting top of 0.
    moveContainerTo(0, notification);
}

}  // namespace mirvale
