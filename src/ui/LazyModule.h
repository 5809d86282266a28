#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

class QLibrary;

namespace ui {

// A shared library of ours that the program loads the first time its part is
// needed, so the Qt libraries it brings are not mapped at start-up.
class LazyModule {
public:
    // envVariable: a path looked at first when set. fileName: the
    // module's file, looked for beside the program and in ../lib. builtPath:
    // where the build put it.
    LazyModule(const char* envVariable, QString fileName, QString builtPath);

    // The program's modules: the web view's engine, the camera view, and the
    // local socket and downloads (Qt Network).
    static LazyModule& webEngine();
    static LazyModule& camera();
    static LazyModule& network();

    // The places looked at, in order.
    QStringList candidates() const;

    // The entry point `symbol` of the first candidate that loads, or null
    // when none does (the module is missing or broken); any thread. The library
    // stays loaded for the life of the process: its widgets may outlive any
    // owner of ours, and some of its Qt libraries cannot be unloaded.
    QFunctionPointer resolve(const char* symbol);

    template <typename Fn>
    Fn entry(const char* symbol) {
        return reinterpret_cast<Fn>(resolve(symbol));
    }

private:
    const char* envVariable_;
    QString fileName_;
    QString builtPath_;
    QMutex mutex_;
    QLibrary* library_ = nullptr;
    bool searched_ = false;
};

}  // namespace ui
