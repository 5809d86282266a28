#include "account/SignOutWatch.h"

#include "account/SignOut.h"
#include "realtime/Error.h"

namespace mirvale {

SignOutWatch::SignOutWatch() : noted_(SignOut::endings_) {}

bool SignOutWatch::cutShort() const { return SignOut::endings_ != noted_; }

bool SignOutWatch::cutShort(const realtime::Error& chatError) const {
    return chatError.code == realtime::kErrorSessionRevoked || cutShort();
}

}  // namespace mirvale
