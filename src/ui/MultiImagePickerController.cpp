#include "ui/MultiImagePickerController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include "ui/CollectionView.h"
#include "ui/FileDialogPage.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/QtTranslations.h"
#include "ui/Tint.h"

namespace ui {

namespace {

constexpr int kColumns = 4;
constexpr int kSpacing = 2;
constexpr int kBarHeight = 44;
constexpr int kThumbPixels = 200;

// A thumbnail with a round checkmark in its corner when chosen.
class ThumbCell : public CollectionViewCell {
public:
    ThumbCell() : CollectionViewCell(QStringLiteral("thumb")) {
        image_ = new ImageView(contentView());
        image_->setContentMode(ImageView::ContentMode::ScaleAspectFill);
        image_->setBackgroundColor(QColor(220, 220, 220));
        image_->setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    ImageView* image() const { return image_; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        CollectionViewCell::resizeEvent(e);
        image_->setGeometry(contentView()->rect());
    }
    void paintEvent(QPaintEvent*) override {}
    void setSelected(bool selected) override {
        CollectionViewCell::setSelected(selected);
        badge_.reset();
        if (selected) {
            badge_ = std::make_unique<Badge>(this);
            badge_->setGeometry(width() - 28, 4, 24, 24);
            badge_->show();
            badge_->raise();
        }
    }

private:
    class Badge : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(Tint::defaultColor());
            p.setPen(QPen(Qt::white, 1.5));
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF pts[] = {{6.5, 12.5}, {10.5, 16.5}, {17.5, 8.5}};
            p.drawPolyline(pts, 3);
        }
    };
    ImageView* image_;
    std::unique_ptr<Badge> badge_;
};

QPushButton* barButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; font-size: 16px; padding: 0 12px; }"
                                         "QPushButton:disabled { color: rgba(255,255,255,110); }"));
    return button;
}

}  // namespace

class MultiImagePickerController::Model : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    explicit Model(MultiImagePickerController& owner) : owner_(owner) {}
    int numberOfItemsInSection(CollectionView&, int) override { return int(owner_.paths_.size()); }
    CollectionViewCell* cellForItemAtIndexPath(CollectionView& view, IndexPath p) override {
        CollectionViewCell* cell = view.dequeueReusableCell(QStringLiteral("thumb"));
        if (!cell) cell = new ThumbCell();
        const QString& path = owner_.paths_[p.row];
        auto* thumb = static_cast<ThumbCell*>(cell);
        thumb->image()->setImage(owner_.thumbnails_.value(path));
        thumb->setAccessibleName(QFileInfo(path).fileName());
        thumb->setProperty("path", path);
        owner_.requestThumbnail(path);
        return cell;
    }
    bool shouldSelectItemAtIndexPath(CollectionView&, IndexPath p) override {
        owner_.toggle(p.row);
        return false;  // the picker keeps the choice and marks the cells itself
    }

private:
    MultiImagePickerController& owner_;
};

MultiImagePickerController::MultiImagePickerController(int maximumImagesCount)
    : QWidget(nullptr), maximum_(std::max(0, maximumImagesCount)), model_(std::make_unique<Model>(*this)) {
    folder_ = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    pool_.setMaxThreadCount(2);
    setAutoFillBackground(true);

    bar_ = new QWidget(this);
    bar_->setAutoFillBackground(true);
    QPalette pal = bar_->palette();
    pal.setColor(QPalette::Window, Tint::defaultColor());
    pal.setColor(QPalette::WindowText, Qt::white);
    bar_->setPalette(pal);
    // The toolkit has no texts of its own: it takes Qt's, which Qt's
    // catalogue gives in the app's language.
    QtTranslations::install();
    cancelButton_ = barButton(QCoreApplication::translate("QPlatformTheme", "Cancel"), bar_);
    done_ = barButton(QCoreApplication::translate("QWizard", "Done"), bar_);
    folderButton_ = barButton(QStringLiteral("…"), bar_);
    folderButton_->setAccessibleName(QCoreApplication::translate("QFileDialog", "Folder"));
    counter_ = new QLabel(bar_);
    counter_->setAlignment(Qt::AlignCenter);
    counter_->setPalette(pal);
    QFont counterFont = counter_->font();
    counterFont.setPixelSize(17);
    counterFont.setBold(true);
    counter_->setFont(counterFont);

    CollectionViewFlowLayout layout;
    layout.minimumInteritemSpacing = kSpacing;
    layout.minimumLineSpacing = kSpacing;
    grid_ = new CollectionView(layout, this);

    connect(cancelButton_, &QPushButton::clicked, this, &MultiImagePickerController::cancel);
    connect(done_, &QPushButton::clicked, this, &MultiImagePickerController::done);
    connect(folderButton_, &QPushButton::clicked, this, [this] {
        // A page over the picker, which covers the window.
        auto* dialog = FileDialogPage::create(this, folder_);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& dir) { setFolder(dir); });
        FileDialogPage::open(dialog);
    });
    updateCounter();
}

MultiImagePickerController::~MultiImagePickerController() {
    pool_.clear();
    pool_.waitForDone();
}

void MultiImagePickerController::setFolder(const QString& folder) {
    folder_ = folder;
    if (isVisible()) scan();
}

void MultiImagePickerController::presentOver(QWidget* parent) {
    QWidget* window = parent ? parent->window() : nullptr;
    setParent(window);
    if (window) setGeometry(window->rect());
    else resize(375, 667);
    show();
    raise();
    scan();
}

void MultiImagePickerController::scan() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    paths_.clear();
    chosen_.clear();
    const QDir dir(folder_);
    // Only files that really are images (a header check, not a decode).
    for (const QFileInfo& info : dir.entryInfoList(patterns, QDir::Files, QDir::Time))
        if (QImageReader(info.absoluteFilePath()).canRead()) paths_ << info.absoluteFilePath();
    grid_->setDataSource(model_.get());
    grid_->setDelegate(model_.get());
    updateCounter();
}

void MultiImagePickerController::resizeEvent(QResizeEvent*) {
    bar_->setGeometry(0, 0, width(), kBarHeight);
    cancelButton_->setGeometry(0, 0, 80, kBarHeight);
    done_->setGeometry(width() - 80, 0, 80, kBarHeight);
    folderButton_->setGeometry(width() - 124, 0, 44, kBarHeight);
    counter_->setGeometry(80, 0, width() - 204, kBarHeight);
    grid_->setGeometry(0, kBarHeight, width(), height() - kBarHeight);
    CollectionViewFlowLayout layout = grid_->layout();
    const int side = (width() - (kColumns - 1) * kSpacing) / kColumns;
    if (layout.itemSize != QSize(side, side)) {
        layout.itemSize = QSize(side, side);
        grid_->setLayout(layout);
    }
}

QStringList MultiImagePickerController::selectedPaths() const {
    QStringList selected;
    for (int index : chosen_) selected << paths_[index];
    return selected;
}

bool MultiImagePickerController::toggle(int index) {
    if (index < 0 || index >= paths_.size()) return false;
    auto it = std::find(chosen_.begin(), chosen_.end(), index);
    if (it != chosen_.end()) {
        chosen_.erase(it);
        if (CollectionViewCell* cell = grid_->cellForItemAtIndexPath({0, index})) cell->setSelected(false);
    } else {
        if (int(chosen_.size()) >= maximum_) return false;
        chosen_.push_back(index);
        if (CollectionViewCell* cell = grid_->cellForItemAtIndexPath({0, index})) cell->setSelected(true);
    }
    updateCounter();
    return true;
}

void MultiImagePickerController::updateCounter() {
    counter_->setText(QStringLiteral("%1/%2").arg(chosen_.size()).arg(maximum_));
    done_->setEnabled(!chosen_.empty());
    // Cells made after a scroll show the choice too.
    for (CollectionViewCell* cell : grid_->visibleCells()) {
        const int index = int(paths_.indexOf(cell->property("path").toString()));
        cell->setSelected(std::find(chosen_.begin(), chosen_.end(), index) != chosen_.end());
    }
}

void MultiImagePickerController::requestThumbnail(const QString& path) {
    if (thumbnails_.contains(path) || requested_.value(path)) return;
    requested_[path] = true;
    pool_.start([this, path] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // A palette image read at a smaller size loses its colours: read it whole and scale it.
        const bool palette = reader.imageFormat() == QImage::Format_Mono || reader.imageFormat() == QImage::Format_MonoLSB ||
                             reader.imageFormat() == QImage::Format_Indexed8;
        const QSize thumb = size.isValid() ? size.scaled(kThumbPixels, kThumbPixels, Qt::KeepAspectRatioByExpanding) : QSize();
        if (thumb.isValid() && !palette) reader.setScaledSize(thumb);
        QImage image = reader.read();
        if (palette && thumb.isValid())
            image = image.convertToFormat(QImage::Format_ARGB32).scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QMetaObject::invokeMethod(this, [this, path, image] { thumbnailReady(path, image); }, Qt::QueuedConnection);
    });
}

void MultiImagePickerController::thumbnailReady(const QString& path, const QImage& image) {
    thumbnails_.insert(path, image);
    for (CollectionViewCell* cell : grid_->visibleCells())
        if (cell->property("path").toString() == path) static_cast<ThumbCell*>(cell)->image()->setImage(image);
}

void MultiImagePickerController::done() {
    if (reported_ || chosen_.empty()) return;
    reported_ = true;
    const QStringList paths = selectedPaths();
    const qreal ratio = devicePixelRatioF();
    const QSize fit = (window() ? window()->size() : size()) * ratio;
    hide();
    pool_.clear();
    pool_.start([this, paths, fit] {
        std::vector<PickedImage> images;
        for (const QString& path : paths) {
            ImageOrientation orientation = ImageOrientation::Up;
            QImage image = Image::load(path, &orientation);
            if (image.isNull()) continue;
            // A palette image (a one-bit PNG, say) scaled as it is comes back without its colours.
            if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
                image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            // Fitted as it will stand: a photo stored sideways fits the window turned.
            const bool sideways = orientation == ImageOrientation::Left || orientation == ImageOrientation::Right ||
                                  orientation == ImageOrientation::LeftMirrored ||
                                  orientation == ImageOrientation::RightMirrored;
            const QSize box = sideways ? fit.transposed() : fit;
            if (image.width() > box.width() || image.height() > box.height())
                image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            images.push_back({image, path, orientation});
        }
        QMetaObject::invokeMethod(
            this,
            [this, images] {
                if (finish_) finish_(images);
                deleteLater();
            },
            Qt::QueuedConnection);
    });
}

void MultiImagePickerController::cancel() {
    if (reported_) return;
    reported_ = true;
    hide();
    QTimer::singleShot(0, this, [this] {
        if (cancel_) cancel_();
        deleteLater();
    });
}

}  // namespace ui
