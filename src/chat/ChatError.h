#pragma once

#include <QString>
#include <QVariantMap>

namespace mirvale {

// An error of the chat glue as a value: a domain naming who made it, a code,
// the text to show and the user information that came with it.
struct ChatError {
    QString domain;
    int code = 0;
    QString localizedDescription;
    QVariantMap userInfo;
};

}  // namespace mirvale
