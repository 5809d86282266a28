#pragma once

#include <QPointer>
#include <QString>

#include "backend/Value.h"

namespace mirvale {

class VARQBaseViewController;

// What both sign-in screens do once their checks pass: sign in at the
// backend, fetch the doctor's record, set up the context, route by approval
// status (chat sign-in when approved), confirm with "登录成功", remember the
// user name once the confirmation has gone, and bind this device's
// installation to the doctor.
class LoginContinuation {
public:
    enum class Kind {
        Form,       // the form sign-in screen
        Returning,  // the returning-user screen: a spinner while signing in,
                    // its stack popped to the root when done
    };

    // Failures show on `screen`'s view for a second; the screen may go
    // away meanwhile (the routing replaces it). The screen's request runs
    // from here until a completion, whichever it is, ends it.
    static void logIn(VARQBaseViewController* screen, Kind kind, const QString& username,
                      const QString& password);

    // The form screen's password rule.
    static bool passwordLengthAllowed(const QString& password);

private:
    static void showMessage(const QPointer<VARQBaseViewController>& screen, const QString& text);
    static void rememberUserName(const QString& username);
    static void finish(const QPointer<VARQBaseViewController>& screen, Kind kind, const backend::ObjectPtr& user,
                       const backend::ObjectPtr& record);
};

}  // namespace mirvale
