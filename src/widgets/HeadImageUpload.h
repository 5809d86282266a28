#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QSize>

#include <functional>
#include <optional>

#include "backend/Value.h"
#include "ui/AlertController.h"
#include "ui/ImagePickerController.h"
#include "ui/PickedImage.h"

class QWidget;

namespace mirvale {

class VARQBaseViewController;

// A doctor's new head image, from the choice of source to the saved record,
// as the personal information editor and the personal centre take it:
// the action sheet "拍照" / "从相册选取" / "取消", the picker with the camera
// rules, then "userheadimage.png" made off the GUI thread (a camera photo of
// many megapixels must not stall the window), stored as a file, and set as
// the record's headImage. The record takes the new file only once the
// service has saved it, so a failed upload leaves it as it was.
class HeadImageUpload {
public:
    // Head images are this many points wide, their proportions kept.
    static constexpr int kWidth = 200;

    enum class Shape {
        UprightFitted,  // turned upright, then fitted to kWidth
        AsTaken,        // the bitmap as the camera stored it
        Upright,        // turned upright, at its own size
    };

    struct Prepared {
        QImage image;
        QByteArray png;  // empty: the picked file was no image
    };
    // Decodes the picked file when the picker gave only its path, shapes the
    // image and encodes it as PNG. Needs no GUI thread.
    static Prepared prepare(const ui::PickedImage& picked, Shape shape);
    // The size an upright image of `points` is fitted into.
    static QSize fittedSize(QSize points);
    static QImage fittedToWidth(const QImage& upright);

    struct Result {
        bool succeeded = false;
        QImage image;            // what was uploaded
        backend::FilePtr file;   // the stored file, once saved
    };
    // Prepares, stores the file, then saves `record`'s headImage; `done` runs
    // once, on the GUI thread. Nothing is set on `record` unless both saves
    // succeeded. A record that is not on the service yet fails.
    static void upload(const ui::PickedImage& picked, Shape shape, const backend::ObjectPtr& record,
                       std::function<void(const Result&)> done);

    // The action sheet with its three buttons in the program's own look,
    // shown over the window's top screen. `clicked` gets the index of the
    // button pressed (cancel too).
    struct Sheet {
        QPointer<ui::AlertController> sheet;
        int cameraButtonIndex = -1;
        int photoAlbumButtonIndex = -1;
        int cancelButtonIndex = -1;
        // The picker source a press of button `index` of `pressed` asks for:
        // none for cancel or for another sheet's buttons.
        std::optional<ui::ImagePickerController::SourceType> sourceFor(ui::AlertController* pressed,
                                                                       int index) const;
    };
    static Sheet showSourceSheet(std::function<void(ui::AlertController* sheet, int index)> clicked);

    // The picker for `source`, presented over `over`, or null. Without a
    // camera, choosing it shows "无法使用相机" and opens nothing; while the
    // camera may not be used, that alert shows and the picker opens all the
    // same, for either source.
    static ui::ImagePickerController* presentPicker(ui::ImagePickerController::SourceType source, QWidget* over,
                                                    std::function<void(const ui::PickedImage&)> picked,
                                                    std::function<void()> cancelled);

    // One screen's way through the above: the sheet it shows, the picker a
    // press opened, and the upload held as the screen's one request with the
    // window's hud saying how it goes. The screen keeps it as a member and
    // passes its own handlers in; none runs once the screen has gone.
    class Flow {
    public:
        // How long the upload's outcome stays on the hud.
        static constexpr double kMessageSeconds = 1.0;

        explicit Flow(VARQBaseViewController* screen);

        const Sheet& sheet() const { return sheet_; }
        // Shows the sheet unless the screen's request runs; each press
        // reaches `pressed`.
        void showSheet(std::function<void(ui::AlertController* sheet, int index)> pressed);
        // Opens over the screen the picker a press of the sheet asks for.
        void openPicker(ui::AlertController* sheet, int index,
                        std::function<void(ui::ImagePickerController*, const ui::PickedImage&)> picked,
                        std::function<void(ui::ImagePickerController*)> cancelled);
        // The picker has closed itself; a later sheet starts afresh.
        void pickerCancelled(ui::ImagePickerController* picker);
        // Uploads `picked` as `record`'s head image unless the screen's
        // request runs. `saved` runs first even when the screen has gone
        // meanwhile; `finished` runs while the screen is there, after its
        // request has ended. A record not on the service fails at once.
        void upload(const ui::PickedImage& picked, Shape shape, const backend::ObjectPtr& record,
                    std::function<void(const Result&)> saved, std::function<void(const Result&)> finished);

    private:
        QPointer<VARQBaseViewController> screen_;
        Sheet sheet_;
        QPointer<ui::ImagePickerController> picker_;
    };

private:
    static void showCameraAlert();
    static void saveRecord(const backend::ObjectPtr& record, const Prepared& prepared,
                           const std::function<void(const Result&)>& done);
};

}  // namespace mirvale
