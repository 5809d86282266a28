#pragma once

#include <functional>

#include "backend/Value.h"

namespace mirvale {

// Where a doctor's record leads, the same after start-up, its refresh and
// either sign-in.
class ApprovalRouting {
public:
    // "审核通过": the main state, then the chat sign-in with the signed-in
    // user's name, which joins the group chats when it succeeds. Anything
    // else, also no record: the approval-status state with "审核未通过" or
    // "待审核".
    static void routeByApprovalStatus(const backend::ObjectPtr& record);
    // The chat sign-in of an approved doctor: as the signed-in user's name,
    // joining the group chats when it succeeds. `opened`, when given, runs
    // once it has ended, with whether it succeeded.
    static void openChatOfSignedInUser(std::function<void(bool)> opened = {});
};

}  // namespace mirvale
