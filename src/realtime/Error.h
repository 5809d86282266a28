#pragma once

#include <QString>
#include <QVariantMap>

namespace realtime {

// Error codes of the realtime service. The 43xx/44xx/4111/4114 values are the
// ones callers branch on (full group, invalid conversation, kicked by a forced
// open, ended with its credential).
enum ErrorCode : int {
    kErrorNone = 0,
    kErrorInvalidArgument = 4000,
    // Beyond the service's bounds (see Store.h).
    kErrorTooLong = 4020,
    kErrorTimedOut = 4008,
    kErrorClientNotOpened = 4101,
    kErrorSessionKicked = 4111,
    kErrorIdentityRefused = 4112,
    kErrorIdentityCheckMissing = 4113,
    // The credential the session was opened with has been revoked (see
    // Store::revokeCredentials): the session is over, and none opens with it.
    kErrorSessionRevoked = 4114,
    kErrorConversationFull = 4304,
    kErrorNotMember = 4305,
    kErrorConversationInvalid = 4401,
    kErrorServiceUnavailable = 4500,
    kErrorFileUploadFailed = 4600,
};

// An error as a value: code 0 without a domain means success. The service's
// own errors have no domain; a program that reports errors of its own through
// the callbacks names itself in the domain (its code may then be 0).
struct Error {
    int code = kErrorNone;
    QString localizedDescription;
    QString domain;
    QVariantMap userInfo;

    bool isError() const { return code != kErrorNone || !domain.isEmpty(); }
    static Error none() { return {}; }
    static Error make(int code, const QString& description) { return {code, description, {}, {}}; }
    static Error make(const QString& domain, int code, const QString& description, QVariantMap userInfo = {}) {
        return {code, description, domain, std::move(userInfo)};
    }
};

}  // namespace realtime
