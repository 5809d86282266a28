#include "ui/LazyModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <spdlog/spdlog.h>

namespace ui {

LazyModule::LazyModule(const char* envVariable, QString fileName, QString builtPath)
    : envVariable_(envVariable), fileName_(std::move(fileName)), builtPath_(std::move(builtPath)) {}

// Each module's file name and build location come from the build; a build
// without a module names none, and its part reports itself unavailable.
#define MIRVALE_LAZY_MODULE(name, env, file, built)         \
    LazyModule& LazyModule::name() {                       \
        static LazyModule module(env, file, built);         \
        return module;                                      \
    }
#if defined(MIRVALE_WEBENGINE_MODULE)
MIRVALE_LAZY_MODULE(webEngine, "MIRVALE_WEBENGINE_MODULE", QStringLiteral(MIRVALE_WEBENGINE_MODULE_NAME),
                    QStringLiteral(MIRVALE_WEBENGINE_MODULE))
#else
MIRVALE_LAZY_MODULE(webEngine, "MIRVALE_WEBENGINE_MODULE", QString(), QString())
#endif
#if defined(MIRVALE_CAMERA_MODULE)
MIRVALE_LAZY_MODULE(camera, "MIRVALE_CAMERA_MODULE", QStringLiteral(MIRVALE_CAMERA_MODULE_NAME),
                    QStringLiteral(MIRVALE_CAMERA_MODULE))
#else
MIRVALE_LAZY_MODULE(camera, "MIRVALE_CAMERA_MODULE", QString(), QString())
#endif
MIRVALE_LAZY_MODULE(network, "MIRVALE_NETWORK_MODULE", QStringLiteral(MIRVALE_NETWORK_MODULE_NAME),
                    QStringLiteral(MIRVALE_NETWORK_MODULE))
#undef MIRVALE_LAZY_MODULE

QStringList LazyModule::candidates() const {
    QStringList paths;
    const QString fromEnv = qEnvironmentVariable(envVariable_);
    if (!fromEnv.isEmpty()) paths << fromEnv;
    if (!fileName_.isEmpty()) {
        const QDir appDir(QCoreApplication::applicationDirPath());
        paths << appDir.filePath(fileName_) << appDir.filePath(QStringLiteral("../lib/") + fileName_);
    }
    if (!builtPath_.isEmpty()) paths << builtPath_;
    return paths;
}

QFunctionPointer LazyModule::resolve(const char* symbol) {
    QMutexLocker lock(&mutex_);
    if (!searched_) {
        searched_ = true;
        for (const QString& path : candidates()) {
            if (!QFileInfo::exists(path)) continue;
            auto* library = new QLibrary(path);
            if (library->load()) {
                library_ = library;
                break;
            }
            spdlog::warn("cannot load {}: {}", path.toStdString(), library->errorString().toStdString());
            delete library;
        }
        if (!library_) spdlog::info("module {} not found", fileName_.toStdString());
    }
    return library_ ? library_->resolve(symbol) : nullptr;
}

}  // namespace ui
