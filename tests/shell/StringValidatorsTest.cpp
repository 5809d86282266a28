#include <gtest/gtest.h>

#include "shell/StringMD5Ext.h"
#include "shell/StringRegular.h"

using mirvale::StringMD5Ext;
using mirvale::StringRegular;

TEST(StringRegular, Mobile) {
    struct Case {
        const char* text;
        bool valid;
    } const cases[] = {
        {"13812345678", true},   {"15912345678", true},  {"18912345678", true},
        {"15012345678", true},   {"15412345678", false}, {"14712345678", false},
        {"17012345678", false},  {"1381234567", false},  {"138123456789", false},
        {"1381234567,", false},  {"138,2345678", false}, {" 13812345678", false},
        {"13812345678 ", false}, {"", false},            {"23812345678", false},
        // Only ASCII digits: fullwidth, Arabic-Indic and Devanagari ones are refused.
        {"１３８12345678", false},   {"1381234567８", false}, {"138123456٧٨", false},
        {"13812345६७८", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringRegular::validateMobile(QString::fromUtf8(c.text)), c.valid) << c.text;
    }
}

TEST(StringRegular, IdentityCard) {
    struct Case {
        const char* text;
        bool valid;
    } const cases[] = {
        {"110105198001011", true},    {"11010519800101123X", true}, {"11010519800101123x", true},
        {"110105198001011234", true}, {"1101051980010112", false},  {"", false},
        {"11010519800101X", true},    {"X10105198001011", false},   {"11010519800101123Y", false},
        {"11010519800101１", false},   {"1101051980010١١", false},  {"11010519800101123०", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringRegular::validateIdentityCard(QString::fromUtf8(c.text)), c.valid) << c.text;
    }
}

TEST(StringRegular, TheOtherPatterns) {
    EXPECT_TRUE(StringRegular::validatePassword("abc123"));
    EXPECT_FALSE(StringRegular::validatePassword(QString(21, 'a')));
    EXPECT_FALSE(StringRegular::validatePassword("abc12"));
    EXPECT_TRUE(StringRegular::validateUserName("doctor2026"));
    EXPECT_FALSE(StringRegular::validateUserName("doc-2026"));
    EXPECT_TRUE(StringRegular::validateEmail("a.b@example.org"));
    EXPECT_FALSE(StringRegular::validateEmail("a.b@example"));
    EXPECT_TRUE(StringRegular::validateNickname(QString::fromUtf8("张三李四")));
    EXPECT_FALSE(StringRegular::validateNickname(QString::fromUtf8("张三")));
    EXPECT_TRUE(StringRegular::validateCarType(QString::fromUtf8("轿车")));
    EXPECT_FALSE(StringRegular::validateCarType(""));
    EXPECT_TRUE(StringRegular::validateCarNo(QString::fromUtf8("京A12345")));
    EXPECT_TRUE(StringRegular::validateCarNo(QString::fromUtf8("京AB123学")));
    EXPECT_FALSE(StringRegular::validateCarNo(QString::fromUtf8("京1123456")));
    // A pattern ICU refuses never matches.
    EXPECT_FALSE(StringRegular::matches("a", "("));
}

TEST(StringMD5Ext, DecodingURLFormat) {
    struct Case {
        const char* text;
        std::optional<QString> expected;
    } const cases[] = {
        {"a+b%20c", QString("a b c")},
        {"1%2B1", QString("1+1")},
        {"webView%3Fa=1%26b=2", QString("webView?a=1&b=2")},
        {"%E6%82%A3%E8%80%85", QString::fromUtf8("患者")},
        {"100%", std::nullopt},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"%zz", std::nullopt},
        {"%FF", std::nullopt},
        {"plain", QString("plain")},
        {"", QString("")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringMD5Ext::stringByDecodingURLFormat(QString::fromUtf8(c.text)), c.expected)
            << c.text;
    }
}

TEST(StringMD5Ext, Md5) {
    EXPECT_EQ(StringMD5Ext::md5(""), QString("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(StringMD5Ext::md5("abc"), QString("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(StringMD5Ext::md5(QString(QChar(0xD800))), std::nullopt);
}
