/*
 * Checks an account form's present fields in a fixed order: phone, code length, real name,
 * department, password length. It returns the message text of the first failure, and absent fields
 * are skipped.
 */
#include "account/AccountFormChecks.h"

#include "account/AccountTexts.h"
#include "account/LoginContinuation.h"
#include "shell/StringRegular.h"

namespace mirvale::account {

const char* firstFailure(const FormInput& input) {
    // Only the first failure is reported: a bad phone together with an empty name yields
    // kInvalidMobile alone.
    if (input.phone && !StringRegular::validateMobile(*input.phone)) return kInvalidMobile;
    if (input.verifyCode && input.verifyCode->size() != kVerifyCodeLength) return kInvalidVerifyCode;
    if (input.realName && input.realName->isEmpty()) return kRealNameEmpty;
    if (input.department && input.department->isEmpty()) return kDepartmentEmpty;
    if (input.password && !LoginContinuation::passwordLengthAllowed(*input.password)) return kPasswordLengthRule;
    return nullptr;
}

}  // namespace mirvale::account
