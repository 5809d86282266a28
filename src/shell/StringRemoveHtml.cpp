#include "shell/StringRemoveHtml.h"

#include <QRegularExpression>

#include <vector>

namespace mirvale {

const QRegularExpression& StringRemoveHtml::tagExpression() {
    // Built once (thread-safely, as a function-local static) and only read after.
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    return tag;
}

QString StringRemoveHtml::stringByStrippingHTML(const QString& text) {
    QString result = text;
    for (QRegularExpressionMatch match = tagExpression().match(result); match.hasMatch();
         match = tagExpression().match(result))
        result.remove(match.capturedStart(), match.capturedLength());
    return result;
}

QString StringRemoveHtml::stringByRemovingTags(const QString& text) {
    std::vector<std::pair<qsizetype, qsizetype>> tags;
    for (auto it = tagExpression().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        tags.emplace_back(match.capturedStart(), match.capturedLength());
    }
    QString result = text;
    // From the last: the positions found in the text stay valid.
    for (auto tag = tags.rbegin(); tag != tags.rend(); ++tag) result.remove(tag->first, tag->second);
    return result;
}

}  // namespace mirvale
