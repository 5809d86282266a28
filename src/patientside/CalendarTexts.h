#pragma once

// Texts of the calendar: weekday and relative-day names, the lunar month and
// day names, the festivals and the picker's titles, written once.
namespace mirvale::calendar {

inline constexpr char kDateFormat[] = "yyyy-MM-dd";

inline constexpr char kToday[] = "今天";
inline constexpr char kTomorrow[] = "明天";
inline constexpr char kDayAfterTomorrow[] = "后天";

// Weekday names, Sunday first.
inline constexpr const char* kWeekNames[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};

// Lunar months 1 to 12, the leap month's prefix, and the days 1 to 30.
inline constexpr const char* kLunarMonthNames[] = {"正", "二", "三", "四", "五", "六",
                                                   "七", "八", "九", "十", "十一", "腊"};
inline constexpr char kLeapMonthFormat[] = "闰%1";
inline constexpr const char* kLunarDayNames[] = {
    "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
    "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十",
    "廿一", "廿二", "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};
inline constexpr char kLunarSeparator[] = "-";

// Festivals: lunar month text, lunar day text, name; the first match wins.
struct Festival {
    const char* month;
    const char* day;
    const char* name;
};
inline constexpr Festival kFestivals[] = {
    {"正", "初一", "春节"}, {"正", "十五", "元宵"}, {"二", "初二", "龙抬头"}, {"五", "初五", "端午"},
    {"七", "初七", "七夕"}, {"八", "十五", "中秋"}, {"九", "初九", "重阳"},   {"腊", "初八", "腊八"},
    {"腊", "廿四", "小年"}, {"腊", "三十", "除夕"}};

// The picker.
inline constexpr char kPickerTitle[] = "选择日期";
inline constexpr char kMonthTitleFormat[] = "%1年%2月";
inline constexpr char kHeaderMonthTitleFormat[] = "%1年 %2月";
inline constexpr const char* kHeaderDayNames[] = {"日", "一", "二", "三", "四", "五", "六"};
inline constexpr char kPreviousMonth[] = "上个月";
inline constexpr char kNextMonth[] = "下个月";
inline constexpr char kBack[] = "返回";
inline constexpr char kPreviousImage[] = "goPrevious";
inline constexpr char kNextImage[] = "goNext";
inline constexpr char kBackImage[] = "goBack2";
inline constexpr char kHeaderButtonImage[] = "goBack.png";
inline constexpr char kDayCellId[] = "DayCell";
inline constexpr char kMonthHeaderId[] = "MonthHeaderView";
inline constexpr char kMonthArrayLog[] = "NSLog monthArray : {}";

}  // namespace mirvale::calendar
