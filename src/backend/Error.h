#pragma once

#include <QString>

namespace backend {

// An error as the callbacks receive it: a code and a description in Chinese
// that screens show as they are. A default Error means success.
struct [[nodiscard]] Error {
    enum Code {
        None = 0,
        NetworkError = 100,
        ServiceError = 1,
        ObjectNotFound = 101,
        InvalidName = 105,
        InvalidQuery = 102,
        InvalidValue = 111,
        ValueTooLong = 116,
        InvalidCharacters = 112,
        NotSignedIn = 119,
        Forbidden = 403,
        SessionInvalid = 209,
        UsernameTaken = 202,
        MobileTaken = 214,
        NoSuchUser = 211,
        WrongPassword = 210,
        EmptyUsername = 200,
        EmptyPassword = 201,
        PasswordTooShort = 218,
        InvalidMobile = 127,
        CodeWrongOrExpired = 603,
        TooManyTries = 604,
        SendTooOften = 601,
        MobileNotVerified = 215,
        UsernameNotMobile = 216,
        UnsavedFile = 151,
        FileFailed = 152,
        FileTooLarge = 153,
        BadCredentials = 401,
        NotInitialised = 402,
        NotSetUp = 404,
    };

    Code code = None;
    QString localizedDescription;
    // What failed underneath, in the service's own words (a full disk, a lock
    // that was not released in time, a damaged store). Screens never show it:
    // it is for the operator tool and the logs.
    QString cause;

    Error() = default;
    Error(Code c, const QString& description) : code(c), localizedDescription(description) {}

    // The error with its standard text.
    static Error make(Code c);

    bool isError() const { return code != None; }
    explicit operator bool() const { return isError(); }
    bool operator==(const Error& other) const { return code == other.code; }
};

}  // namespace backend
