#pragma once

#include "realtime/Error.h"

namespace mirvale {

// An error of the chat glue as a value: the domain naming who made it, a code,
// the text to show and the user information that came with it. The same value
// the realtime client reports, so the glue's errors and the service's pass
// through the same callbacks.
using ChatError = realtime::Error;

}  // namespace mirvale
