#include "patients/PagedImageViewerGeometry.h"

#include <algorithm>
#include <cmath>

namespace mirvale {

QRectF PagedImageViewerGeometry::fittedFrame(QSizeF content, QSizeF window) {
    if (content.width() <= 0 || content.height() <= 0) return QRectF(QPointF(window.width() / 2, window.height() / 2), QSizeF());
    const double ratio = std::min(window.width() / content.width(), window.height() / content.height());
    const QSizeF size(ratio * content.width(), ratio * content.height());
    return QRectF(QPointF((window.width() - size.width()) / 2, (window.height() - size.height()) / 2), size);
}

int PagedImageViewerGeometry::pageIndex(double offsetX, double pagerWidth) {
    if (pagerWidth <= 0) return 0;
    return static_cast<int>(offsetX / pagerWidth + 0.5);
}

QRectF PagedImageViewerGeometry::pageFrame(int index, QSizeF window) {
    return QRectF(QPointF(index * window.width(), 0), window);
}

double PagedImageViewerGeometry::dragScale(double dy) { return 1.0 - std::fabs(dy) / 1000.0; }

double PagedImageViewerGeometry::dragAlpha(double dy) { return std::clamp(1.0 - std::fabs(dy) / 200.0, 0.0, 1.0); }

QRectF PagedImageViewerGeometry::draggedFrame(const QRectF& fitted, double dy) {
    const double scale = dragScale(dy);
    const QSizeF size(fitted.width() * scale, fitted.height() * scale);
    const QPointF centre = fitted.center() + QPointF(0, dy);
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

PagedImageViewerGeometry::DragEnd PagedImageViewerGeometry::dragEnd(double alpha, bool cancelled) {
    if (cancelled) return DragEnd::ShowAgain;
    return alpha > 0.5 ? DragEnd::ShowAgain : DragEnd::Close;
}

double PagedImageViewerGeometry::maximumZoom(QSizeF page, QSizeF view, QSizeF image) {
    double zoom = 1.0;
    if (view.width() > 0) zoom = std::max(zoom, page.width() / view.width());
    if (view.height() > 0) zoom = std::max(zoom, page.height() / view.height());
    if (page.width() > 0) zoom = std::max(zoom, image.width() / page.width());
    if (page.height() > 0) zoom = std::max(zoom, image.height() / page.height());
    return zoom;
}

}  // namespace mirvale
