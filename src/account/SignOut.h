#pragma once

#include <QtGlobal>

namespace mirvale {

// Leaving the signed-in state. The settings screen's sign-out does it when
// the doctor asks; the app does it by itself when the service has ended this
// device's session (a password reset on another device ends the sessions of
// the devices it forgets, chat included), and then shows the sign-in screen
// with the service's own words for why, and nothing else: no sign-out bar,
// and no failure words of the requests the sign-out cut short (SignOutWatch).
class SignOut {
public:
    // The chat and consultation clients closed, the backend session ended
    // and the doctor forgotten; the sign-in screen keeps showing the last
    // doctor's head image.
    static void leaveSignedInState();
    // The service no longer takes this device's session: signed out as
    // above, without the chat's sign-out bar and with the window's overlays
    // and message bars gone, then the sign-in screen with the line that says
    // why. Nothing when nobody is signed in (every request of the session
    // hears it).
    static void sessionEnded();

private:
    friend class SignOutWatch;
    static void leave(bool endedByService);

    // How many times the service has signed this app out: what a
    // SignOutWatch compares.
    static inline quint64 endings_ = 0;
};

}  // namespace mirvale
