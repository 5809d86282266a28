#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace mirvale {

// The viewer's arithmetic, apart from any widget: where a photo sits, which
// page shows, how a vertical drag shrinks and fades, and what ends a drag.
class PagedImageViewerGeometry {
public:
    // Scale given to the screen behind while the viewer is up.
    static constexpr double kBackgroundScale = 0.95;

    // The photo (its image's size, or the view's own size without an image)
    // scaled to fit the window, centred in it.
    static QRectF fittedFrame(QSizeF content, QSizeF window);
    // The page shown at a horizontal offset: the nearer page wins.
    static int pageIndex(double offsetX, double pagerWidth);
    // The frame of page `index` in the pager.
    static QRectF pageFrame(int index, QSizeF window);

    // A vertical drag of dy points: the photo's scale and the pager's alpha.
    static double dragScale(double dy);
    static double dragAlpha(double dy);
    // The photo's frame during a drag: its fitted frame scaled about its
    // centre and moved down by dy.
    static QRectF draggedFrame(const QRectF& fitted, double dy);

    enum class DragEnd { ShowAgain, Close };
    // A drag let go (or cancelled by the system) with the pager at `alpha`.
    // A cancelled drag always restores the viewer, so the photo is never left
    // lifted with the backdrop half faded.
    static DragEnd dragEnd(double alpha, bool cancelled);

    // The largest zoom of a page: never below the fitted size (1), and far
    // enough to show the page or the image at full size on either axis.
    static double maximumZoom(QSizeF page, QSizeF view, QSizeF image);
    static constexpr double kMinimumZoom = 1.0;
};

}  // namespace mirvale
