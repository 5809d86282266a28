// The toolbox's text helpers: tag strippers, containment and error texts,
// each a table of cases.
#include <gtest/gtest.h>

#include "shell/StringContainsString.h"
#include "shell/StringRemoveHtml.h"
#include "shell/VARQError.h"

using mirvale::StringContainsString;
using mirvale::StringRemoveHtml;
using mirvale::VARQError;

// Checks the toolbox's text helpers against tables of cases. Both HTML strippers must agree on
// every row. Containment must depend on presence and case. VARQError must pick its shown text from
// domain, code and user info. Each row carries its own input and expectation, and SCOPED_TRACE or
// a streamed message names the row that fails. Errors are built through the constructor, the
// errorWithCode factories and errorWithNSError, then read back through errorMessage and
// isRequestTimeOut.
TEST(ToolboxTexts, BothStrippersTakeOutEveryTagAndNothingElse) {
    const struct {
        const char* what;
        QString text;
        QString expected;
    } cases[] = {
        {"a paragraph holding a bold word", QStringLiteral("<p>Hello <b>world</b></p>"), QStringLiteral("Hello world")},
        {"brackets around text count as a tag", QStringLiteral("a < b > c"), QStringLiteral("a  c")},
        {"an empty pair is no tag", QStringLiteral("a <> b"), QStringLiteral("a <> b")},
        {"a lone bracket stays", QStringLiteral("1 < 2"), QStringLiteral("1 < 2")},
        {"entities stay", QStringLiteral("<i>&amp;&lt;</i>"), QStringLiteral("&amp;&lt;")},
        {"attributes and Chinese text", QStringLiteral("<a href=\"x\">资讯</a>中心"), QStringLiteral("资讯中心")},
        {"a tag swallows a bracket before its end", QStringLiteral("<<b>x>"), QStringLiteral("x>")},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both strippers share one expectation, so a row fails if either differs. A tag runs from
        // a '<' to the next '>' with at least one character between. In "a < b > c" the span "< b
        // >" goes and the spaces on both sides stay, giving "a  c". In "<<b>x>" the first '<'
        // opens a tag that the '>' after b closes, leaving "x>". "<>" has nothing inside, so it
        // stays.
        EXPECT_EQ(StringRemoveHtml::stringByStrippingHTML(c.text), c.expected);
        EXPECT_EQ(StringRemoveHtml::stringByRemovingTags(c.text), c.expected);
    }
}

TEST(ToolboxTexts, ContainsNeedsANonEmptyTextThatOccurs) {
    const struct {
        QString text, other;
        bool expected;
    } cases[] = {
        {QStringLiteral("资讯中心"), QString(), false},
        {QStringLiteral("资讯中心"), QStringLiteral("会诊"), false},
        {QStringLiteral("资讯中心"), QStringLiteral("中心"), true},
        {QStringLiteral("Abc"), QStringLiteral("abc"), false},
        {QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301"), true},
        {QString(), QString(), false},
    };
    // A null other is never contained. Matching is case-sensitive, since "Abc" lacks "abc". A
    // composed é and an e followed by a combining acute count as equal, so the comparison follows
    // canonical equivalence, not raw code units.
    for (const auto& c : cases)
        EXPECT_EQ(StringContainsString::myContainsString(c.text, c.other), c.expected)
            << c.text.toStdString() << " / " << c.other.toStdString();
}

// In the URL domain, -1009, -1004 and -999 show the unavailable text even when error_message is
// set. -1001 shows the timed-out text and is the only row with isRequestTimeOut true. The same
// code in another domain is not a time-out. Other URL codes show error_message, or else the
// fallback. The POSIX and CFNetwork rows show the unavailable text, and any other domain shows the
// fallback.
TEST(ToolboxTexts, ErrorsShowTheTextOfTheirDomainAndCode) {
    const QString fallback = QStringLiteral("出错了~");
    const QString unavailable = QStringLiteral("网络不可用，请检查设置");
    const QString timedOut = QStringLiteral("连接超时");
    const QVariantMap withMessage{{QStringLiteral("error_message"), QStringLiteral("自己的话")}};
    const struct {
        const char* domain;
        qint64 code;
        QVariantMap info;
        QString shown;
        bool timeOut;
    } cases[] = {
        {"NSURLErrorDomain", -1009, {}, unavailable, false},
        {"NSURLErrorDomain", -1004, withMessage, unavailable, false},
        {"NSURLErrorDomain", -999, {}, unavailable, false},
        {"NSURLErrorDomain", -1001, withMessage, timedOut, true},
        {"NSURLErrorDomain", -1011, withMessage, QStringLiteral("自己的话"), false},
        {"NSURLErrorDomain", -1011, {}, fallback, false},
        {"NSPOSIXErrorDomain", 61, withMessage, unavailable, false},
        {"kCFErrorDomainCFNetwork", 2, {}, unavailable, false},
        {"com.tolvik.futures", -1001, {}, fallback, false},
        {"nsurlerrordomain", -1009, {}, fallback, false},  // domains match exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " " + std::to_string(c.code));
        const VARQError error(QString::fromUtf8(c.domain), c.code, c.info);
        EXPECT_EQ(error.errorMessage(), c.shown);
        EXPECT_EQ(error.isRequestTimeOut(), c.timeOut);
    }
}

TEST(ToolboxTexts, AppErrorsCarryTheirCodeAndMessage) {
    // No message is registered for code 42, so errorWithCode(42) stores only error_code, and
    // errorMessage falls back.
    EXPECT_FALSE(VARQError::errorMessageWithCode(42).has_value());
    const VARQError plain = VARQError::errorWithCode(42);
    EXPECT_EQ(plain.domain, QStringLiteral("com.tolvik.futures"));
    EXPECT_EQ(plain.code, 42);
    EXPECT_EQ(plain.userInfo, (QVariantMap{{QStringLiteral("error_code"), 42}}));
    EXPECT_EQ(plain.errorMessage(), QStringLiteral("出错了~"));

    const VARQError told = VARQError::errorWithCode(7, QStringLiteral("保存失败"));
    EXPECT_EQ(told.userInfo.value(QStringLiteral("error_code")).toLongLong(), 7);
    EXPECT_EQ(told.errorMessage(), QStringLiteral("保存失败"));
    // An explicit nullopt stores the fallback text under error_message, whereas the one-argument
    // form above leaves that key out.
    const VARQError untold = VARQError::errorWithCode(7, std::nullopt);
    EXPECT_EQ(untold.userInfo.value(QStringLiteral("error_message")).toString(), QStringLiteral("出错了~"));

    // A null platform error gives no value. A real one is copied field by field and then read by
    // the same domain rules, so POSIX code 54 shows the unavailable text.
    EXPECT_FALSE(VARQError::errorWithNSError(nullptr).has_value());
    const ui::PlatformError posix{QStringLiteral("NSPOSIXErrorDomain"), 54, {{QStringLiteral("k"), 1}}};
    const auto wrapped = VARQError::errorWithNSError(&posix);
    ASSERT_TRUE(wrapped.has_value());
    EXPECT_EQ(wrapped->domain, posix.domain);
    EXPECT_EQ(wrapped->code, 54);
    EXPECT_EQ(wrapped->userInfo, posix.userInfo);
    EXPECT_EQ(wrapped->errorMessage(), QStringLiteral("网络不可用，请检查设置"));
}
