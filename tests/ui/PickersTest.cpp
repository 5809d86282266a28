#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#if defined(MIRVALE_TEST_HAS_MULTIMEDIA)
#include <QCameraDevice>
#include <QMediaDevices>
#endif
#include <QPointer>
#include <QPushButton>
#include <QSizeGrip>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "support/Screenshot.h"
#include "support/Wait.h"
#include "ui/CollectionView.h"
#include "ui/ImageView.h"
#include "ui/ImagePickerController.h"
#include "ui/MultiImagePickerController.h"
#include "ui/QtTranslations.h"
#include "ui/ScrollView.h"

namespace {

using ui::ImagePickerController;
using ui::MultiImagePickerController;

class PickersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
        for (int i = 0; i < 5; ++i) {
            QImage image(1200, 800, QImage::Format_RGB32);
            image.fill(colors[i]);
            const QString path = QDir(dir_.path()).filePath(QStringLiteral("photo%1.png").arg(i));
            ASSERT_TRUE(image.save(path));
            paths_ << path;
        }
        QFile notImage(QDir(dir_.path()).filePath("notes.png"));
        ASSERT_TRUE(notImage.open(QIODevice::WriteOnly));
        notImage.write("plain text");
        window_.resize(375, 667);
        window_.show();
    }

    // A file dialog laid into the phone window and covering it, with Qt's
    // own texts in Chinese, rather than a desktop window wider than the phone.
    void expectAPageOfTheWindowInTheAppsLanguage(QFileDialog* dialog) {
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->isWindow());
        EXPECT_EQ(dialog->window(), &window_);
        EXPECT_EQ(QRect(dialog->mapTo(&window_, QPoint(0, 0)), dialog->size()), window_.rect());
        QCoreApplication::processEvents();
        // The screen beneath does not show through.
        auto* beneath = new QWidget(dialog->parentWidget());
        beneath->setGeometry(dialog->geometry());
        beneath->setAutoFillBackground(true);
        QPalette red = beneath->palette();
        red.setColor(QPalette::Window, Qt::red);
        beneath->setPalette(red);
        beneath->show();
        beneath->stackUnder(dialog);
        EXPECT_NE(window_.grab().toImage().pixelColor(2, 2), QColor(Qt::red));
        delete beneath;
        // Nothing resizes it out of the window.
        const auto grips = dialog->findChildren<QSizeGrip*>();
        EXPECT_TRUE(std::none_of(grips.begin(), grips.end(), [](QSizeGrip* grip) { return grip->isVisible(); }));
        for (QWidget* part : dialog->findChildren<QWidget*>()) {
            if (!part->isVisibleTo(dialog) || part->isWindow()) continue;
            const QRect shown(part->mapTo(dialog, QPoint(0, 0)), part->size());
            EXPECT_TRUE(dialog->rect().contains(shown))
                << part->metaObject()->className() << " " << part->objectName().toStdString();
        }
        // Qt's own texts, translated.
        auto* lookIn = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"));
        ASSERT_NE(lookIn, nullptr);
        EXPECT_EQ(lookIn->text(), QStringLiteral("查找范围："));
        QStringList buttons;
        for (auto* button : dialog->findChildren<QPushButton*>())
            if (button->isVisibleTo(dialog)) buttons << button->text();
        EXPECT_TRUE(buttons.contains(QStringLiteral("取消"))) << buttons.join('|').toStdString();
    }

    QTemporaryDir dir_;
    QStringList paths_;
    QWidget window_;
};

TEST_F(PickersTest, LibraryPickerReturnsTheChosenImageOrReportsCancelOnce) {
    struct Case {
        QString choose;  // empty: the user cancels
        bool picked;
        bool loads = true;  // the picker decodes the file itself
    };
    const Case cases[] = {
        {QStringLiteral("photo2.png"), true},
        {QString(), false},
        {QStringLiteral("notes.png"), false},  // not an image: nothing was picked
        // The caller decodes: only the file comes back, however large.
        {QStringLiteral("photo2.png"), true, false},
    };
    for (const Case& c : cases) {
        auto* picker = new ImagePickerController(ImagePickerController::SourceType::PhotoLibrary);
        picker->setLoadsPickedFile(c.loads);
        QPointer<ImagePickerController> guard(picker);
        int finished = 0, cancelled = 0;
        ui::PickedImage result;
        picker->setDidFinishPickingHandler([&](const ui::PickedImage& image) {
            ++finished;
            result = image;
        });
        picker->setDidCancelHandler([&] { ++cancelled; });
        picker->presentOver(&window_);
        QFileDialog* dialog = picker->fileDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->nameFilters().join(" ").contains("*.png"));
        if (c.choose.isEmpty()) {
            dialog->reject();
        } else {
            dialog->setDirectory(dir_.path());
            dialog->selectFile(QDir(dir_.path()).filePath(c.choose));
            QMetaObject::invokeMethod(dialog, "accept");
        }
        // The picker goes away once it has reported.
        ASSERT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
        EXPECT_EQ(finished, c.picked ? 1 : 0) << c.choose.toStdString();
        EXPECT_EQ(cancelled, c.picked ? 0 : 1) << c.choose.toStdString();
        if (c.picked) {
            EXPECT_EQ(result.path, QDir(dir_.path()).filePath(c.choose));
            if (c.loads) {
                EXPECT_EQ(result.image.size(), QSize(1200, 800));
                EXPECT_EQ(result.image.pixelColor(0, 0), QColor(Qt::blue));
            } else {
                EXPECT_TRUE(result.image.isNull());
            }
        }
    }
}

// The photo library is a page of the phone window in the app's language,
// not a desktop window wider than the phone.
TEST_F(PickersTest, LibraryCoversThePhoneWindowInTheAppsLanguage) {
    EXPECT_EQ(ui::QtTranslations::preferredLanguages().value(0), QStringLiteral("zh_CN"));
    auto* picker = new ImagePickerController(ImagePickerController::SourceType::PhotoLibrary);
    QPointer<ImagePickerController> guard(picker);
    picker->presentOver(&window_);
    QFileDialog* dialog = picker->fileDialog();
    ASSERT_NE(dialog, nullptr);
    expectAPageOfTheWindowInTheAppsLanguage(dialog);
    testsupport::saveScreenshot(&window_, QStringLiteral("photo_library"));
    dialog->reject();
    ASSERT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
}

TEST_F(PickersTest, CameraAvailabilityFollowsTheDevices) {
#if defined(MIRVALE_TEST_HAS_MULTIMEDIA)
    const bool hasCamera = !QMediaDevices::videoInputs().isEmpty();
#else
    const bool hasCamera = false;  // no camera module is built
#endif
    EXPECT_EQ(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera), hasCamera);
#if defined(MIRVALE_TEST_HAS_MULTIMEDIA)
    // The answer came from the camera module, not from its absence.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_TRUE(maps.readAll().contains("libmirvale_camera"));
#endif
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::PhotoLibrary));
    // Without a camera nothing was refused: no screen may take it for a denial.
    EXPECT_EQ(ImagePickerController::cameraAuthorizationStatus(),
              hasCamera ? ImagePickerController::AuthorizationStatus::Authorized
                        : ImagePickerController::AuthorizationStatus::NotDetermined);
    if (hasCamera) GTEST_SKIP() << "a camera is attached; the no-camera path cannot run here";
    // Presented anyway without a camera: a cancellation, later, once.
    auto* picker = new ImagePickerController(ImagePickerController::SourceType::Camera);
    QPointer<ImagePickerController> guard(picker);
    int cancelled = 0;
    picker->setDidCancelHandler([&] { ++cancelled; });
    picker->presentOver(&window_);
    EXPECT_EQ(cancelled, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return cancelled == 1; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
    for (QWidget* child : window_.findChildren<QWidget*>())
        EXPECT_FALSE(child->inherits("ui::CameraCaptureView"));
}

TEST_F(PickersTest, MultiPickerStopsAtTheMaximumAndKeepsTheOrderOfChoice) {
    ui::ScrollView::setAnimationsEnabled(false);
    auto* picker = new MultiImagePickerController(2);
    QPointer<MultiImagePickerController> guard(picker);
    std::vector<ui::PickedImage> result;
    int finished = 0;
    picker->setDidFinishPickingHandler([&](const std::vector<ui::PickedImage>& images) {
        ++finished;
        result = images;
    });
    picker->setFolder(dir_.path());
    picker->presentOver(&window_);
    EXPECT_EQ(picker->geometry(), window_.rect());
    ASSERT_EQ(picker->imagePaths().size(), 5);  // the text file is left out
    EXPECT_EQ(picker->counterLabel()->text(), "0/2");
    EXPECT_FALSE(picker->doneButton()->isEnabled());

    const QStringList shown = picker->imagePaths();
    // A tap on the first thumbnail chooses it.
    const QRect first = picker->collectionView()->rectForItemAtIndexPath({0, 0});
    QTest::mouseClick(picker->collectionView()->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(picker->selectedPaths(), QStringList{shown[0]});
    EXPECT_TRUE(picker->collectionView()->cellForItemAtIndexPath({0, 0})->isSelected());
    EXPECT_TRUE(picker->toggle(3));
    EXPECT_FALSE(picker->toggle(1));  // past the maximum
    EXPECT_EQ(picker->counterLabel()->text(), "2/2");
    EXPECT_TRUE(picker->toggle(0));   // un-choose
    EXPECT_TRUE(picker->toggle(1));
    EXPECT_EQ(picker->selectedPaths(), (QStringList{shown[3], shown[1]}));
    EXPECT_FALSE(picker->collectionView()->cellForItemAtIndexPath({0, 0})->isSelected());
    // Thumbnails arrive from a worker.
    auto thumbnailsShown = [&] {
        for (ui::CollectionViewCell* cell : picker->collectionView()->visibleCells()) {
            auto* image = cell->findChild<ui::ImageView*>();
            if (!image || image->image().isNull()) return false;
        }
        return true;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return thumbnailsShown(); }));
    EXPECT_EQ(picker->collectionView()->cellForItemAtIndexPath({0, 3})->findChild<ui::ImageView*>()->image().width(),
              300);  // 1200x800 read scaled to cover 200x200
    testsupport::saveScreenshot(&window_, "multi_image_picker");

    picker->doneButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].path, shown[3]);
    EXPECT_EQ(result[1].path, shown[1]);
    // Scaled to fit the window: 1200x800 into 375x667 (pixel ratio 1 here).
    EXPECT_EQ(result[0].image.size(), QSize(375, 250));
    ui::ScrollView::setAnimationsEnabled(true);
}

TEST_F(PickersTest, MultiPickerCancelReportsOnceAndNothingPicked) {
    auto* picker = new MultiImagePickerController(3);
    QPointer<MultiImagePickerController> guard(picker);
    int finished = 0, cancelled = 0;
    picker->setDidFinishPickingHandler([&](const std::vector<ui::PickedImage>&) { ++finished; });
    picker->setDidCancelHandler([&] { ++cancelled; });
    picker->setFolder(dir_.path());
    picker->presentOver(&window_);
    picker->toggle(0);
    picker->cancelButton()->click();
    EXPECT_EQ(cancelled, 0);  // later than the tap
    picker->cancelButton()->click();
    picker->done();
    ASSERT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(finished, 0);
}

// The album picker speaks the app's language, and its folder chooser is a
// page of the phone window, as the photo library is.
TEST_F(PickersTest, MultiPickerAndItsFolderChooserCoverThePhoneWindowInTheAppsLanguage) {
    QDir(dir_.path()).mkdir(QStringLiteral("album"));
    const QString album = QDir(dir_.path()).filePath(QStringLiteral("album"));
    ASSERT_TRUE(QFile::copy(paths_[0], QDir(album).filePath(QStringLiteral("only.png"))));
    auto* picker = new MultiImagePickerController(2);
    QPointer<MultiImagePickerController> guard(picker);
    picker->setFolder(dir_.path());
    picker->presentOver(&window_);
    EXPECT_EQ(picker->cancelButton()->text().toStdString(), "取消");
    EXPECT_EQ(picker->doneButton()->text().toStdString(), "完成");
    EXPECT_EQ(picker->folderButton()->accessibleName().toStdString(), "文件夹");
    testsupport::saveScreenshot(&window_, QStringLiteral("album_picker"));

    picker->folderButton()->click();
    QPointer<QFileDialog> chooser = picker->findChild<QFileDialog*>();
    ASSERT_FALSE(chooser.isNull());
    expectAPageOfTheWindowInTheAppsLanguage(chooser);
    testsupport::saveScreenshot(&window_, QStringLiteral("album_picker_folders"));
    // Choosing a folder shows its photos and closes the chooser.
    chooser->selectFile(album);
    static_cast<QDialog*>(chooser.data())->accept();
    ASSERT_TRUE(testsupport::waitUntil([&] { return chooser.isNull(); }));
    EXPECT_EQ(picker->folder(), album);
    ASSERT_EQ(picker->imagePaths().size(), 1);
    EXPECT_EQ(QFileInfo(picker->imagePaths()[0]).fileName(), QStringLiteral("only.png"));
    EXPECT_FALSE(guard.isNull());
    picker->cancel();
    ASSERT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
}

}  // namespace

namespace {

// A JPEG whose pixels lie on their side with the orientation tag a camera
// writes for a portrait photo ("turn a quarter clockwise to stand upright").
QByteArray sidewaysJpeg() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    // APP1 "Exif": a little-endian TIFF header and one directory entry,
    // Orientation (0x0112) = 6.
    const char exif[] = {'\xFF', '\xE1', 0, 34, 'E', 'x', 'i', 'f', 0, 0,
                         'I', 'I', 42, 0, 8, 0, 0, 0,
                         1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0,
                         0, 0, 0, 0};
    jpeg.insert(2, QByteArray(exif, sizeof exif));
    return jpeg;
}

}  // namespace

TEST_F(PickersTest, MultiPickerWithNoRoomLeftChoosesNothingAndPickersReportTheOrientation) {
    auto* full = new MultiImagePickerController(0);
    QPointer<MultiImagePickerController> fullGuard(full);
    full->setFolder(dir_.path());
    full->presentOver(&window_);
    EXPECT_EQ(full->maximumImagesCount(), 0);
    EXPECT_FALSE(full->toggle(0));
    EXPECT_EQ(full->counterLabel()->text(), "0/0");
    EXPECT_FALSE(full->doneButton()->isEnabled());
    full->cancel();
    ASSERT_TRUE(testsupport::waitUntil([&] { return fullGuard.isNull(); }));

    // A two-colour palette picture comes back in its own colour, scaled or not.
    QTemporaryDir palette;
    QImage red(1200, 800, QImage::Format_Mono);
    red.setColorTable({qRgb(255, 0, 0), qRgb(255, 255, 255)});
    red.fill(0);
    ASSERT_TRUE(red.save(QDir(palette.path()).filePath("red.png")));
    auto* reds = new MultiImagePickerController(1);
    QPointer<MultiImagePickerController> redsGuard(reds);
    std::vector<ui::PickedImage> redResult;
    reds->setDidFinishPickingHandler([&](const std::vector<ui::PickedImage>& images) { redResult = images; });
    reds->setFolder(palette.path());
    reds->presentOver(&window_);
    ASSERT_TRUE(reds->toggle(0));
    reds->done();
    ASSERT_TRUE(testsupport::waitUntil([&] { return redsGuard.isNull(); }));
    ASSERT_EQ(redResult.size(), 1u);
    EXPECT_EQ(redResult[0].image.size(), QSize(375, 250));
    EXPECT_EQ(redResult[0].image.pixelColor(100, 100), QColor(255, 0, 0));

    QTemporaryDir sideways;
    QFile file(QDir(sideways.path()).filePath("portrait.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sidewaysJpeg());
    file.close();
    auto* picker = new MultiImagePickerController(1);
    QPointer<MultiImagePickerController> guard(picker);
    std::vector<ui::PickedImage> result;
    picker->setDidFinishPickingHandler([&](const std::vector<ui::PickedImage>& images) { result = images; });
    picker->setFolder(sideways.path());
    picker->presentOver(&window_);
    ASSERT_TRUE(picker->toggle(0));
    picker->done();
    ASSERT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
    ASSERT_EQ(result.size(), 1u);
    // The pixels as stored, and how to turn them: the one who stores the photo turns it.
    EXPECT_EQ(result[0].image.size(), QSize(40, 20));
    EXPECT_EQ(result[0].orientation, ui::ImageOrientation::Right);
}
