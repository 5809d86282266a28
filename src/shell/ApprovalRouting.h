#pragma once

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
};

}  // namespace mirvale
