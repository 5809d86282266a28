#pragma once

namespace mirvale::account {

// Makes the account screens' own images known to the toolkit's named assets.
// Safe to call any number of times.
void initAccountAssets();

}  // namespace mirvale::account
