/*
 * Wraps a platform error and turns it into text for the user. errorMessage maps known network
 * failures from the URL, POSIX and CFNetwork domains to fixed texts passed through the
 * translations. Anything else gets the message stored in userInfo, or failing that a generic line.
 * The factories build errors of the app's own domain with the code and, when there is one, a
 * message in userInfo, or they copy a platform error.
 */
#include "shell/VARQError.h"

#include <QCoreApplication>
#include <QHash>

#include "shell/ShellTexts.h"

namespace mirvale {

VARQError::VARQError(const QString& domain, qint64 code, const QVariantMap& userInfo)
    : ui::PlatformError{domain, code, userInfo} {}

bool VARQError::isRequestTimeOut() const {
    // Only the URL domain's timeout counts; a timeout reported under another domain does not.
    return domain == QLatin1String(kURLErrorDomain) && code == kURLErrorTimedOut;
}

QString VARQError::errorMessage() const {
    const char* text = nullptr;
    if (domain == QLatin1String(kURLErrorDomain)) {
        // A cancelled request is shown as no network too.
        if (code == kURLErrorNotConnectedToInternet || code == kURLErrorCannotConnectToHost ||
            code == kURLErrorCancelled)
            text = shell::kNetworkUnavailable;
        else if (code == kURLErrorTimedOut)
            text = shell::kConnectionTimedOut;
    } else if (domain == QLatin1String(kPOSIXErrorDomain) || domain == QLatin1String(kCFNetworkErrorDomain)) {
        // Every code of these two domains gives the no-network text.
        text = shell::kNetworkUnavailable;
    }
    if (!text) return fallbackMessage();
    // Through the app's translations, which hand the text back when they
    // have none for it.
    const QString shown = QCoreApplication::translate("VARQError", text);
    return shown.isEmpty() ? fallbackMessage() : shown;
}

QString VARQError::fallbackMessage() const {
    // A message present under the key is used even when it is not a string, converted with
    // toString.
    const QVariant message = userInfo.value(QString::fromUtf8(kErrorMessageKey));
    return message.isValid() ? message.toString() : QString::fromUtf8(shell::kSomethingWentWrong);
}

std::optional<QString> VARQError::errorMessageWithCode(qint64 code) {
    // Filled once, read-only afterwards; no code has a message of its own yet.
    static const QHash<qint64, QString> messages;
    const auto found = messages.constFind(code);
    if (found == messages.constEnd()) return std::nullopt;
    return *found;
}

VARQError VARQError::errorWithCode(qint64 code) {
    QVariantMap info{{QString::fromUtf8(kErrorCodeKey), code}};
    // Without a table entry no message key is set, so fallbackMessage gives the generic line.
    if (const auto message = errorMessageWithCode(code)) info.insert(QString::fromUtf8(kErrorMessageKey), *message);
    return VARQError(QString::fromUtf8(kDomain), code, info);
}

VARQError VARQError::errorWithCode(qint64 code, const std::optional<QString>& errorMessage) {
    // A given message is stored as it is, even an empty one. No message at all stores the generic
    // line.
    return VARQError(QString::fromUtf8(kDomain), code,
                     {{QString::fromUtf8(kErrorCodeKey), code},
                      {QString::fromUtf8(kErrorMessageKey),
                       errorMessage ? *errorMessage : QString::fromUtf8(shell::kSomethingWentWrong)}});
}

std::optional<VARQError> VARQError::errorWithNSError(const ui::PlatformError* error) {
    // Null gives no error rather than an empty one. Otherwise the domain, code and user info are
    // copied.
    if (!error) return std::nullopt;
    return VARQError(error->domain, error->code, error->userInfo);
}

}  // namespace mirvale
