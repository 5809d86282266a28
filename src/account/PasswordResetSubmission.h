#pragma once

#include <QString>

#include <functional>

namespace mirvale {

class VARQBaseViewController;

// What both password-reset forms do once their checks pass: the reset, with
// the number of the form's phone row (so a code texted before the app last
// started still works), is sent as the screen's one request under the
// progress overlay; a failure
// shows the service's message, a success shows "重置密码成功" and, as that
// message hides, `leave` takes the screen away. Nothing runs once the screen
// has gone.
class PasswordResetSubmission {
public:
    static void send(VARQBaseViewController* screen, const QString& phone, const QString& verifyCode,
                     const QString& password, std::function<void()> leave);
};

}  // namespace mirvale
