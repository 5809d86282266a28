#include "ui/EngineWebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <spdlog/spdlog.h>

namespace ui {

namespace {

using CreateFn = QWidget* (*)(QWidget*);

// The module is looked for beside the program, in ../lib, and where the build put it.
CreateFn loadModule() {
#if defined(MIRVALE_WEBENGINE_MODULE)
    static CreateFn create = [] () -> CreateFn {
        QStringList candidates;
        const QString fromEnv = qEnvironmentVariable("MIRVALE_WEBENGINE_MODULE");
        if (!fromEnv.isEmpty()) candidates << fromEnv;
        const QString appDir = QCoreApplication::applicationDirPath();
        const QString name = QStringLiteral(MIRVALE_WEBENGINE_MODULE_NAME);
        candidates << QDir(appDir).filePath(name) << QDir(appDir).filePath(QStringLiteral("../lib/") + name)
                   << QStringLiteral(MIRVALE_WEBENGINE_MODULE);
        for (const QString& path : candidates) {
            if (!QFileInfo::exists(path)) continue;
            // Kept loaded for the life of the process: the engine cannot be unloaded.
            auto* library = new QLibrary(path);
            auto fn = reinterpret_cast<CreateFn>(library->resolve("mirvale_create_web_engine_view"));
            if (fn) return fn;
            spdlog::warn("web view: cannot load {}: {}", path.toStdString(), library->errorString().toStdString());
            delete library;
        }
        return nullptr;
    }();
    return create;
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
