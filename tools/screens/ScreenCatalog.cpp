#include "ScreenCatalog.h"

#include "ToolkitSample.h"

namespace screens {

const std::vector<ScreenEntry>& catalog() {
    static const std::vector<ScreenEntry> entries = {
        {QStringLiteral("ToolkitSample"),
         QStringLiteral("the UI toolkit: a table in a navigation stack inside the tab bar"), nullptr,
         makeToolkitSample},
    };
    return entries;
}

const ScreenEntry* findScreen(const QString& name) {
    for (const auto& entry : catalog()) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

}  // namespace screens
