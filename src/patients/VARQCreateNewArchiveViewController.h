#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>

#include <memory>

#include "shell/VARQBaseViewController.h"

class QLabel;

namespace ui {
class Button;
class ImageView;
class ScrollView;
}

namespace mirvale {

class PlaceholderTextView;

// The form that turns one photo into a record of the signed-in user's own
// archive: the photo, one of three types and an optional remark. "提交"
// uploads the photo, saves the record, tells the archive and goes back.
class VARQCreateNewArchiveViewController : public VARQBaseViewController {
    Q_OBJECT
public:
    static constexpr QColor kBorder{223, 223, 223};
    static constexpr QColor kPlaceholderColor{128, 128, 128};
    static constexpr int kCaptionFont = 18;
    static constexpr int kRemarkFont = 15;
    static constexpr int kPhotoHeight = 150;
    static constexpr int kPhotoRadius = 5;
    static constexpr int kTypePanelHeight = 60;
    static constexpr int kRemarkPanelHeight = 180;
    static constexpr int kChoiceSize = 25;
    static constexpr double kNoticeSeconds = 1.0;
    static constexpr double kKeyboardSeconds = 0.25;

    explicit VARQCreateNewArchiveViewController(QObject* parent = nullptr);
    ~VARQCreateNewArchiveViewController() override;

    QImage archiveImage() const { return archiveImage_; }
    void setArchiveImage(const QImage& image);

    ui::ScrollView* containerScrollView() const { return containerScrollView_; }
    ui::ImageView* archivePhotoImageView();
    QWidget* archiveTypeBgView();
    QWidget* beizhuBgView();
    QWidget* seperateLine();
    QLabel* bingliLabel();
    QLabel* tijianLabe();
    QLabel* qitaLabel();
    QLabel* beizhuLabel();
    ui::Button* bingliSelectButton();
    ui::Button* tijianSelectButton();
    ui::Button* qitaSelectButton();
    PlaceholderTextView* beizhuTextView();
    // The "提交" button on the bar.
    QWidget* submitButton() const;

    void navigationRightButtonAction(QObject* sender) override;
    void bingliSelectButtonAction();
    void tijianSelectButtonAction();
    void qitaSelectButtonAction();

    // The type the buttons choose now ("病例", "体检报告" or "其他", tested
    // in that order), empty when none is chosen.
    QString chosenType();

signals:
    // A submission ended: `saved` when the record was saved.
    void submissionFinished(bool saved);

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void keyboardWillShow(const ui::Notification& notification) override;
    void keyboardWillHide(const ui::Notification& notification) override;

private:
    struct Submission;
    class Panel;

    void buildContainerScrollView();
    void choose(ui::Button* tapped);
    void setSubmitEnabled(bool enabled);
    void moveContainerTo(int top, const ui::Notification& notification);
    static QLabel* makeCaption(const char* text, QWidget* parent);
    ui::Button* makeChoiceButton(const char* name, void (VARQCreateNewArchiveViewController::*action)());
    // The upload has ended; the record is saved whether or not the form is
    // still there.
    static void saveRecord(const std::shared_ptr<Submission>& submission);

    QImage archiveImage_;
    QPointer<ui::ScrollView> containerScrollView_;
    QPointer<ui::ImageView> archivePhotoImageView_;
    QPointer<QWidget> archiveTypeBgView_;
    QPointer<QWidget> beizhuBgView_;
    QPointer<QWidget> seperateLine_;
    QPointer<QLabel> bingliLabel_, tijianLabe_, qitaLabel_, beizhuLabel_;
    QPointer<ui::Button> bingliSelectButton_, tijianSelectButton_, qitaSelectButton_;
    QPointer<PlaceholderTextView> beizhuTextView_;
    std::shared_ptr<Submission> running_;
};

}  // namespace mirvale
