#pragma once

#include <QtGlobal>

namespace realtime {
struct Error;
}

namespace mirvale {

// Taken by a request of the signed-in session as it goes out, and asked when
// it answers: did the service sign the app out meanwhile (SignOut::sessionEnded)?
// Such a request fails with the sign-out (its 209 reaches the sign-out
// before the request's own answer), and the sign-in screen's line is then
// all the doctor should read about it: no failure words, no spinner, no
// further step. Every request whose failure would show words asks here.
class SignOutWatch {
public:
    SignOutWatch();

    // The service has signed the app out since the request went out.
    bool cutShort() const;
    // The same for a chat command, which may also be refused because the
    // service ended the chat session: the chat's hook signs out right after
    // the command's answer.
    bool cutShort(const realtime::Error& chatError) const;

private:
    quint64 noted_;
};

}  // namespace mirvale
