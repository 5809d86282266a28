#include "ScreenCatalog.h"

#include "ShellScreens.h"
#include "ToolkitSample.h"

namespace screens {

const std::vector<ScreenEntry>& catalog() {
    static const std::vector<ScreenEntry> entries = {
        {QStringLiteral("ToolkitSample"),
         QStringLiteral("the UI toolkit: a table in a navigation stack inside the tab bar"), nullptr,
         makeToolkitSample},
        {QStringLiteral("VARQBaseViewController"),
         QStringLiteral("the base screen: brand bar, personal-centre and right buttons"), nullptr,
         makeBaseScreen},
        {QStringLiteral("VARQNavigationController"),
         QStringLiteral("a stack of two screens; drag right anywhere to go back"), nullptr,
         makeDragBackStack},
        {QStringLiteral("VARQTabbarController"),
         QStringLiteral("the two tabs as built: consultations and patients"), nullptr, makeTabBar},
        {QStringLiteral("RPatientListController"),
         QStringLiteral("the patients tab; loads the signed-in doctor's patient group"), nullptr,
         makePatientList},
        {QStringLiteral("VARQWebViewController"),
         QStringLiteral("a web page with its own title: the consultation rules"), nullptr,
         makeWebScreen},
        {QStringLiteral("VARQApplyForMemberViewController"),
         QStringLiteral("the membership page \"申请会员\""), nullptr, makeApplyForMember},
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
