#pragma once

#include <QHash>
#include <QImage>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "ui/PickedImage.h"

class QLabel;
class QPushButton;

namespace ui {

class CollectionView;

// Picks up to a maximum number of images from a folder, the way a phone's
// album picker does: a grid of thumbnails over the whole window, a checkmark
// on each chosen one, a counter "chosen/maximum", Cancel and Done (Qt's texts,
// in the app's language) and a folder chooser over it. A tap past
// the maximum chooses nothing. The chosen images come back scaled to fit the
// window (at the screen's pixel ratio), in the order they were chosen. The
// picker deletes itself once it has reported.
class MultiImagePickerController : public QWidget {
    Q_OBJECT
public:
    explicit MultiImagePickerController(int maximumImagesCount);
    ~MultiImagePickerController() override;

    int maximumImagesCount() const { return maximum_; }
    // The folder shown first; the pictures folder unless set.
    void setFolder(const QString& folder);
    QString folder() const { return folder_; }

    void setDidFinishPickingHandler(std::function<void(const std::vector<PickedImage>&)> handler) {
        finish_ = std::move(handler);
    }
    void setDidCancelHandler(std::function<void()> handler) { cancel_ = std::move(handler); }

    void presentOver(QWidget* parent);

    const QStringList& imagePaths() const { return paths_; }
    QStringList selectedPaths() const;
    // Chooses or un-chooses the image at the index as a tap does; false when refused.
    bool toggle(int index);
    void done();
    void cancel();

    CollectionView* collectionView() const { return grid_; }
    QPushButton* doneButton() const { return done_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    // Opens a folder chooser over the picker.
    QPushButton* folderButton() const { return folderButton_; }
    QLabel* counterLabel() const { return counter_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Model;
    friend class Model;
    void scan();
    void updateCounter();
    void thumbnailReady(const QString& path, const QImage& image);
    void requestThumbnail(const QString& path);

    int maximum_;
    QString folder_;
    QStringList paths_;
    std::vector<int> chosen_;  // indexes into paths_, in the order chosen
    QHash<QString, QImage> thumbnails_;
    QHash<QString, bool> requested_;
    std::unique_ptr<Model> model_;
    CollectionView* grid_ = nullptr;
    QWidget* bar_ = nullptr;
    QLabel* counter_ = nullptr;
    QPushButton* done_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* folderButton_ = nullptr;
    QThreadPool pool_;
    std::function<void(const std::vector<PickedImage>&)> finish_;
    std::function<void()> cancel_;
    bool reported_ = false;
};

}  // namespace ui
