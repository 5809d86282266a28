#pragma once

#include <QString>

namespace realtime {

// Error codes of the realtime service. The 43xx/44xx/4111 values are the ones
// callers branch on (full group, invalid conversation, kicked by a forced open).
enum ErrorCode : int {
    kErrorNone = 0,
    kErrorInvalidArgument = 4000,
    kErrorTimedOut = 4008,
    kErrorClientNotOpened = 4101,
    kErrorSessionKicked = 4111,
    kErrorIdentityRefused = 4112,
    kErrorIdentityCheckMissing = 4113,
    kErrorConversationFull = 4304,
    kErrorNotMember = 4305,
    kErrorConversationInvalid = 4401,
    kErrorServiceUnavailable = 4500,
    kErrorFileUploadFailed = 4600,
};

// An error as a value: code 0 means success.
struct Error {
    int code = kErrorNone;
    QString localizedDescription;

    bool isError() const { return code != kErrorNone; }
    static Error none() { return {}; }
    static Error make(int code, const QString& description) { return {code, description}; }
};

}  // namespace realtime
