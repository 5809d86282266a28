#pragma once

#include <QString>

#include <optional>

namespace mirvale::account {

// What the registration and reset forms check before they send, in the
// order they check it; a field the form does not have stays unset.
struct FormInput {
    std::optional<QString> phone = std::nullopt;
    std::optional<QString> verifyCode = std::nullopt;
    std::optional<QString> realName = std::nullopt;
    std::optional<QString> department = std::nullopt;
    std::optional<QString> password = std::nullopt;
};

// The message of the first check that fails, or nullptr when all pass.
const char* firstFailure(const FormInput& input);

}  // namespace mirvale::account
