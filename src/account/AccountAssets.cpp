#include "account/AccountAssets.h"

#include <QtGlobal>
#include <mutex>

// Outside any namespace, as resource initialisation requires.
static void initAccountAssetResources() { Q_INIT_RESOURCE(account_assets); }

namespace mirvale::account {

void initAccountAssets() {
    static std::once_flag once;
    std::call_once(once, [] { initAccountAssetResources(); });
}

}  // namespace mirvale::account
