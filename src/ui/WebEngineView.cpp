/*
 * Wraps a QWebEngineView that fills this widget and turns the page's loading changes into three
 * plain signals. When fitting is on, it zooms a wide page out so the page's whole width shows. A C
 * entry point makes the widget. When running as root, that entry point first adds the engine's
 * no-sandbox flag to the environment.
 */
#include "ui/WebEngineView.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

namespace ui {

WebEngineView::WebEngineView(QWidget* parent) : QWidget(parent) {
    view_ = new QWebEngineView(this);
    connect(view_->page(), &QWebEnginePage::loadingChanged, this, &WebEngineView::loadingChanged);
    // A page that grows or shrinks is fitted again.
    connect(view_->page(), &QWebEnginePage::contentsSizeChanged, this, [this] { fit(); });
}

void WebEngineView::resizeEvent(QResizeEvent*) {
    view_->setGeometry(rect());
    // The inner view follows this widget's size, and the new width changes the zoom that fit()
    // picks.
    fit();
}

void WebEngineView::load(const QUrl& url) { view_->load(url); }

QUrl WebEngineView::url() const { return view_->url(); }

QString WebEngineView::title() const { return view_->title(); }

void WebEngineView::setScalesPageToFit(bool on) {
    fit_ = on;
    // Turning fitting off resets the zoom to 1, and fit() then returns at once.
    if (!on) view_->setZoomFactor(1.0);
    fit();
}

// Zooms out a page wider than the view so its whole width shows.
void WebEngineView::fit() {
    if (!fit_ || width() <= 0) return;
    const qreal zoom = view_->zoomFactor();
    // The contents size is measured at the current zoom; dividing it gives the width at zoom 1.
    // For example, a 400-pixel view with 600 pixels of contents at zoom 0.5 gives a page width of
    // 1200 and a wanted zoom of 0.333.
    const qreal pageWidth = view_->page()->contentsSize().width() / zoom;
    if (pageWidth <= 0) return;
    const qreal wanted = std::clamp(width() / pageWidth, 0.25, 1.0);
    // Differences under 0.01 are skipped, so the size change a zoom brings does not set the zoom
    // again for nothing.
    if (std::abs(wanted - zoom) > 0.01) view_->setZoomFactor(wanted);
}

void WebEngineView::loadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus: Q_EMIT loadStarted(); break;
        case QWebEngineLoadingInfo::LoadSucceededStatus: Q_EMIT loadSucceeded(); break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            Q_EMIT loadFailed(QStringLiteral("the load was stopped"));
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // An empty error string is replaced by a fixed description.
            Q_EMIT loadFailed(info.errorString().isEmpty() ? QStringLiteral("the page could not be loaded")
                                                           : info.errorString());
            break;
    }
}

}  // namespace ui

// The module's one entry point.
extern "C" Q_DECL_EXPORT QWidget* mirvale_create_web_engine_view(QWidget* parent) {
    // Runs once per process, at the first call, before any view and so before the engine is made.
    static const bool prepared = [] {
        // The engine's sandbox cannot run as root; only then is it switched off.
        if (::geteuid() == 0) {
            QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
            if (!flags.contains("--no-sandbox")) {
                // Any flags already present are kept, separated by a space.
                if (!flags.isEmpty()) flags += ' ';
                flags += "--no-sandbox";
                qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
            }
        }
        return true;
    }();
    Q_UNUSED(prepared);
    return new ui::WebEngineView(parent);
}
