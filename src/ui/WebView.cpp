/*
 * create() chooses in order: a factory a test installed, then the engine view from
 * EngineWebView::tryCreate, then the text browser fallback. The factory lives in a function-local
 * static.
 */
#include "ui/WebView.h"

#include <QCoreApplication>

#include "ui/EngineWebView.h"
#include "ui/TextBrowserWebView.h"

namespace ui {

namespace {
WebView::Factory& installedFactory() {
    static WebView::Factory factory;
    return factory;
}
}  // namespace

void WebView::setFactory(Factory factory) { installedFactory() = std::move(factory); }

bool WebView::engineAvailable() {
#if defined(MIRVALE_HAVE_WEBENGINE)
    return true;
#else
    return false;
#endif
}

void WebView::prepareApplication() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

std::unique_ptr<WebView> WebView::create(QWidget* parent) {
    // An empty factory tests false here, so setFactory({}) returns to the built-in choice.
    if (installedFactory()) return installedFactory()(parent);
    if (auto engine = EngineWebView::tryCreate(parent)) return engine;
    return std::make_unique<TextBrowserWebView>(parent);
}

}  // namespace ui
