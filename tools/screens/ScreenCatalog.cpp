#include "ScreenCatalog.h"

namespace screens {

const std::vector<ScreenEntry>& catalog() {
    static const std::vector<ScreenEntry> entries = {};
    return entries;
}

const ScreenEntry* findScreen(const QString& name) {
    for (const auto& entry : catalog()) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

}  // namespace screens
