#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

#include "ui/PlatformError.h"

namespace mirvale {

// The app's own errors (its domain, a code and an optional message in the
// details) and a wrapper around any other error, with the short text a user
// should see for common network failures.
class VARQError : public ui::PlatformError {
public:
    static constexpr char kDomain[] = "com.tolvik.futures";
    static constexpr char kErrorCodeKey[] = "error_code";
    static constexpr char kErrorMessageKey[] = "error_message";
    static constexpr char kURLErrorDomain[] = "NSURLErrorDomain";
    static constexpr char kPOSIXErrorDomain[] = "NSPOSIXErrorDomain";
    static constexpr char kCFNetworkErrorDomain[] = "kCFErrorDomainCFNetwork";
    static constexpr qint64 kURLErrorCancelled = -999;
    static constexpr qint64 kURLErrorTimedOut = -1001;
    static constexpr qint64 kURLErrorCannotConnectToHost = -1004;
    static constexpr qint64 kURLErrorNotConnectedToInternet = -1009;

    VARQError() = default;
    VARQError(const QString& domain, qint64 code, const QVariantMap& userInfo);

    // Extra details for callers; the class itself neither sets nor reads them.
    QVariantMap errorInfo() const { return errorInfo_; }
    void setErrorInfo(const QVariantMap& info) { errorInfo_ = info; }

    // A request that ran out of time.
    bool isRequestTimeOut() const;
    // The text to show: the network failures' own texts, else the message in
    // the details, else "出错了~".
    QString errorMessage() const;

    // The message kept for an app error code; there is none yet.
    static std::optional<QString> errorMessageWithCode(qint64 code);
    static VARQError errorWithCode(qint64 code);
    // A missing message stands as "出错了~".
    static VARQError errorWithCode(qint64 code, const std::optional<QString>& errorMessage);
    // The same domain, code and details; nothing for nothing.
    static std::optional<VARQError> errorWithNSError(const ui::PlatformError* error);

private:
    QString fallbackMessage() const;

    QVariantMap errorInfo_;
};

}  // namespace mirvale
