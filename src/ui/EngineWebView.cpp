#include "ui/EngineWebView.h"

#include "ui/LazyModule.h"

namespace ui {

namespace {

using CreateFn = QWidget* (*)(QWidget*);

CreateFn loadModule() {
#if defined(MIRVALE_HAVE_WEBENGINE)
    return LazyModule::webEngine().entry<CreateFn>("mirvale_create_web_engine_view");
#else
    return nullptr;
#endif
}

}  // namespace

std::unique_ptr<EngineWebView> EngineWebView::tryCreate(QWidget* parent) {
    CreateFn create = loadModule();
    if (!create) return nullptr;
    QWidget* engine = create(nullptr);
    if (!engine) return nullptr;
    return std::unique_ptr<EngineWebView>(new EngineWebView(engine, parent));
}

EngineWebView::EngineWebView(QWidget* engine, QWidget* parent) : WebView(parent), engine_(engine) {
    engine->setParent(this);
    connect(engine, SIGNAL(loadStarted()), this, SLOT(engineStarted()));
    connect(engine, SIGNAL(loadSucceeded()), this, SLOT(engineFinished()));
    connect(engine, SIGNAL(loadFailed(QString)), this, SLOT(engineFailed(QString)));
    engine->show();
}

void EngineWebView::resizeEvent(QResizeEvent*) {
    if (engine_) engine_->setGeometry(rect());
}

void EngineWebView::loadRequest(const QUrl& url) {
    if (engine_) QMetaObject::invokeMethod(engine_, "load", Q_ARG(QUrl, url));
}

QUrl EngineWebView::url() const { return engine_ ? engine_->property("url").toUrl() : QUrl(); }

QString EngineWebView::title() const { return engine_ ? engine_->property("title").toString() : QString(); }

void EngineWebView::setScalesPageToFit(bool on) {
    WebView::setScalesPageToFit(on);
    if (engine_) engine_->setProperty("scalesPageToFit", on);
}

void EngineWebView::engineStarted() {
    ++loading_;
    notifyStart();
}

void EngineWebView::engineFinished() {
    loading_ = std::max(0, loading_ - 1);
    notifyFinish();
}

void EngineWebView::engineFailed(const QString& description) {
    loading_ = std::max(0, loading_ - 1);
    notifyFail(description);
}

}  // namespace ui
