#include "backend/Error.h"

#include "backend/ErrorTexts.h"

namespace backend {

Error Error::make(Code c) {
    const char* text = texts::kServiceError;
    switch (c) {
    case None: return {};
    case NetworkError: text = texts::kNetworkError; break;
    case ServiceError: text = texts::kServiceError; break;
    case ObjectNotFound: text = texts::kObjectNotFound; break;
    case InvalidName: text = texts::kInvalidName; break;
    case InvalidQuery: text = texts::kInvalidQuery; break;
    case InvalidValue: text = texts::kInvalidValue; break;
    case ValueTooLong: text = texts::kValueTooLong; break;
    case InvalidCharacters: text = texts::kInvalidCharacters; break;
    case NotSignedIn: text = texts::kNotSignedIn; break;
    case Forbidden: text = texts::kForbidden; break;
    case SessionInvalid: text = texts::kSessionInvalid; break;
    case UsernameTaken: text = texts::kUsernameTaken; break;
    case MobileTaken: text = texts::kMobileTaken; break;
    case NoSuchUser: text = texts::kNoSuchUser; break;
    case WrongPassword: text = texts::kWrongPassword; break;
    case EmptyUsername: text = texts::kEmptyUsername; break;
    case EmptyPassword: text = texts::kEmptyPassword; break;
    case PasswordTooShort: text = texts::kPasswordTooShort; break;
    case InvalidMobile: text = texts::kInvalidMobile; break;
    case CodeWrongOrExpired: text = texts::kCodeWrongOrExpired; break;
    case TooManyTries: text = texts::kTooManyTries; break;
    case SendTooOften: text = texts::kSendTooOften; break;
    case MobileNotVerified: text = texts::kMobileNotVerified; break;
    case UsernameNotMobile: text = texts::kUsernameNotMobile; break;
    case UnsavedFile: text = texts::kUnsavedFile; break;
    case FileFailed: text = texts::kFileFailed; break;
    case FileTooLarge: text = texts::kFileTooLarge; break;
    case BadCredentials: text = texts::kBadCredentials; break;
    case NotInitialised: text = texts::kNotInitialised; break;
    case NotSetUp: text = texts::kNotSetUp; break;
    }
    return Error(c, QString::fromUtf8(text));
}

}  // namespace backend
