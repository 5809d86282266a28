#include "ScreenCatalog.h"

#include "AccountScreens.h"
#include "ChatScreens.h"
#include "PatientSideScreens.h"
#include "PatientsScreens.h"
#include "ShellScreens.h"
#include "ToolkitSample.h"
#include "account/RCheckStatusController.h"
#include "account/RInfoSelectListController.h"
#include "account/RIntroduceController.h"
#include "account/RNewLoginController.h"
#include "account/RRetrievePasswordController.h"
#include "account/VARQRegistryViewController.h"
#include "account/RPersonalCenterController.h"
#include "account/VARQSettingViewController.h"
#include "account/VARQLoginViewController.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"

namespace screens {

const std::vector<ScreenEntry>& catalog() {
    static const std::vector<ScreenEntry> entries = {
        {QStringLiteral("ToolkitSample"),
         QStringLiteral("the UI toolkit: a table in a navigation stack inside the tab bar"), nullptr,
         makeToolkitSample},
        {QStringLiteral("VARQBaseViewController"),
         QStringLiteral("the base screen: brand bar, personal-centre and right buttons"), nullptr,
         makeBaseScreen},
        {QStringLiteral("VARQNavigationController"),
         QStringLiteral("a stack of two screens; drag right anywhere to go back"), nullptr,
         makeDragBackStack},
        {QStringLiteral("VARQTabbarController"),
         QStringLiteral("the two tabs as built: consultations and patients"), nullptr, makeTabBar},
        {QStringLiteral("RPatientListController"),
         QStringLiteral("the patients tab: the signed-in doctor's group, red dots, a tap opens a patient's family"), nullptr,
         makePatientList},
        {QStringLiteral("VARQWebViewController"),
         QStringLiteral("a web page with its own title: the consultation rules"), nullptr,
         makeWebScreen},
        {QStringLiteral("VARQApplyForMemberViewController"),
         QStringLiteral("the membership page \"申请会员\""), nullptr, makeApplyForMember},
        {QStringLiteral("VARQAlertController"),
         QStringLiteral("the modal alert \"确定退出登录？\" with 退出 and 取消 over a dimmed screen"), nullptr,
         makeModalAlert},
        {QStringLiteral("RInputTextController"),
         QStringLiteral("single-line input \"姓名\" with 保存"), nullptr, makeInputText},
        {QStringLiteral("RPatientDescribeController"),
         QStringLiteral("multi-line input \"擅长\" with hint and 0/500 counter"), nullptr,
         makeDescribeText},
        {QStringLiteral("AutoSlideScrollView"),
         QStringLiteral("the news centre's banner: three pages turning every 5 s, dots below; tap a page"), nullptr,
         makeAutoSlideBanner},
        {QStringLiteral("PlaceholderTextView"),
         QStringLiteral("the new-archive remark field: empty, hint \"如有，请填写备注\""), nullptr,
         makePlaceholderTextView},
        {QStringLiteral("PullAnimationView"),
         QStringLiteral("the turning image a list's pull-to-refresh header shows while it reloads"), nullptr,
         makePullAnimationView},
        {QStringLiteral("ViewMakeRound"),
         QStringLiteral("rounded cards with grey, blue and thick borders, a capsule and red outlines"), nullptr,
         makeViewMakeRound},
        {QStringLiteral("BarButtonItemCustomImage"),
         QStringLiteral("an orange 编辑 bar item from the factory and the twenty palette colours"), nullptr,
         makeBarButtonItemCustomImage},
        {QStringLiteral("VARQAlertView"),
         QStringLiteral("the system alert wrapper: 清除缓存 with 取消 and 确定"), nullptr, makeAlertWrapper},

        {QStringLiteral("PagedImageViewer"),
         QStringLiteral("the photo viewer on a record photo; tap or drag down to close, tap the thumbnail to reopen"),
         nullptr, makePagedImageViewer},
        {QStringLiteral("RArchiveDetailController"),
         QStringLiteral("a member's archive: 患者档案 and 患者病历 (the signed-in doctor's first patient)"), nullptr,
         makeMemberArchive},
        {QStringLiteral("RArchiveDocumentDetailController"),
         QStringLiteral("a record of that archive: title, time, photos, remark and 发起会诊"), nullptr,
         makeRecordDetail},
        {QStringLiteral("RArchiveAddViewController"),
         QStringLiteral("the new record form 新增医疗档案 over that archive: 标题, 科室, 诊断图片, 备注 and 保存"), nullptr,
         makeNewRecordForm},
        {QStringLiteral("RArchiveAddController"),
         QStringLiteral("the group's patients \"患者病历\" as plain rows; a row opens the patient's own archive"),
         nullptr, makeGroupPatientList},
        {QStringLiteral("VARQArchiveViewController"),
         QStringLiteral("the signed-in user's own archive \"医疗档案\": a card per record; tap a photo, 新增 adds one"),
         nullptr, makeOwnArchive},
        {QStringLiteral("VARQCreateNewArchiveViewController"),
         QStringLiteral("the form that turns a photo into a record: type, remark and 提交"), nullptr,
         makeNewArchiveForm},

        // Patient-side screens.
        {QStringLiteral("CalendarHomeViewController"),
         QStringLiteral("the day picker \"选择时间\": 365 days from now, tomorrow selected, today unbookable from 15:00"),
         nullptr, makeCalendarPicker},
        {QStringLiteral("VARQApplyForMembershipViewController"),
         QStringLiteral("membership \"申请会员\": the agency of 北京, its number and 马上拨打 (seed-demo adds agencies)"),
         nullptr, makeMembership},
        {QStringLiteral("VARQLocationViewController"),
         QStringLiteral("the area picker \"选择地区\": every agency's area, two a row"), nullptr, makeLocationPicker},
        {QStringLiteral("VARQChoseHospitalViewController"),
         QStringLiteral("the hospital chooser \"选择医院\": name, level badge and area of every hospital"), nullptr,
         makeHospitalChooser},
        {QStringLiteral("VARQNewsCenterViewController"),
         QStringLiteral("the news centre \"资讯中心\": the recommended articles' banner over every article"), nullptr,
         makeNewsCentre},
        {QStringLiteral("VARQSubscribeViewController"),
         QStringLiteral("the booking form \"预约就医\": patient, hospital, department, day, card and illness rows, 提交预约"),
         nullptr, makeBookingForm},
        {QStringLiteral("VARQChooseMinistrativeOfficeViewController"),
         QStringLiteral("the department chooser \"选择科室\" of the first hospital: departments left, sub-departments right"),
         nullptr, makeDepartmentChooser},

        // The patient side, for the signed-in doctor as the patient-side user.
        {QStringLiteral("VARQPersonalCenterViewController"),
         QStringLiteral("patient personal centre: avatar, name, membership and the six rows"), nullptr,
         makePatientPersonalCenter},
        {QStringLiteral("VARQPersonalCenterMySubscribeViewController"),
         QStringLiteral("我的预约: the user's orders by visit date with their status badges"), nullptr, makeMySubscribe},
        {QStringLiteral("VARQSubscribeDetailViewController"),
         QStringLiteral("预约详情 of the first listed order: number, status steps and six rows"), nullptr,
         makeSubscribeDetail},
        {QStringLiteral("VARQPainterMessageViewController"),
         QStringLiteral("就诊信息: the visiting person's name, phone and identity-card number"), nullptr,
         makeVisitInformation},
        {QStringLiteral("RMyFamilyListController"),
         QStringLiteral("我的家庭成员: the user's family members, newest first; swipe to delete"), nullptr,
         makeFamilyList},
        {QStringLiteral("RMyFamilyAddController"),
         QStringLiteral("the family member form in add mode: name, phone, identity card, relationship"), nullptr,
         makeFamilyForm},
        {QStringLiteral("VARQNBasicHealthInformationViewController"),
         QStringLiteral("基础健康信息: name, sex, birthday, marital status and medical history"), nullptr,
         makeBasicHealthInformation},

        // The chat component's screens on sample conversations of their own.
        {QStringLiteral("ConversationListController"),
         QStringLiteral("the chat list: sample conversations with last messages, times and unread badges"),
         nullptr, makeChatList},
        {QStringLiteral("ConversationViewController"),
         QStringLiteral("a sample one-to-one chat: text and image messages, names and avatars"), nullptr,
         makeChatConversation},

        // The patient-side consultations, with the signed-in doctor's record as the patient's.
        {QStringLiteral("VARQConsultViewController"),
         QStringLiteral("consultation menu \"咨询\": banner, 我要咨询, 历史咨询 and 热聊群"), nullptr, makeConsultMenu},
        {QStringLiteral("RDepartmentSelectController"),
         QStringLiteral("the fifteen departments of \"选择科室找医生\" in three columns"), nullptr,
         makeDepartmentSelect},
        {QStringLiteral("RDoctorSelectController"),
         QStringLiteral("the doctors of 内科, ten at a time"), nullptr, makeDoctorSelect},
        {QStringLiteral("RDoctorDetailController"),
         QStringLiteral("a doctor's page (sample content) with 我要咨询"), nullptr, makeDoctorDetail},
        {QStringLiteral("VARQConsultChooseDepartmentViewController"),
         QStringLiteral("\"选择科室\": departments on the left, the first one's sub-departments on the right"), nullptr,
         makeConsultChooseDepartment},
        {QStringLiteral("VARQConsultHistoryViewController"),
         QStringLiteral("\"历史咨询\": the signed-in user's consultations (sign in to see them)"), nullptr,
         makeConsultHistory},
        {QStringLiteral("VARQMyConsultViewController"),
         QStringLiteral("new consultation \"我要咨询\": a text and a photo entered, the department still to choose, 提交"), nullptr, makeMyConsult},
        {QStringLiteral("VARQConsultDetailViewController"),
         QStringLiteral("\"咨询详情\": the user's latest consultation as a chat with the expert group"), nullptr,
         makeConsultDetail},
        {QStringLiteral("VARQNotificationViewController"),
         QStringLiteral("\"我的信息\": 通知 and 咨询, the consultations with a new answer"), nullptr, makeMyMessages},

        // Account screens, each at the root of a stack of its own.
        {QStringLiteral("RIntroduceController"),
         QStringLiteral("introduction: gradient, introduction row, 现在进驻 and 已有账号"), nullptr,
         [] { return new mirvale::VARQNavigationController(new mirvale::RIntroduceController); }},
        {QStringLiteral("RNewLoginController"),
         QStringLiteral("form sign-in: mobile number and password rows"), nullptr,
         [] { return new mirvale::VARQNavigationController(new mirvale::RNewLoginController); }},
        {QStringLiteral("VARQLoginViewController"),
         QStringLiteral("returning-user sign-in: head image, remembered user name, password"), nullptr,
         [] { return new mirvale::VARQNavigationController(new mirvale::VARQLoginViewController); }},
        {QStringLiteral("VARQRegistryViewController"),
         QStringLiteral("registration as 现在进驻 opens it: five rows, 获取验证码, 注册 and 已有账号"), nullptr,
         [] {
             auto* screen = new mirvale::VARQRegistryViewController;
             screen->setLoginStyle(true);
             return new mirvale::VARQNavigationController(screen);
         }},
        {QStringLiteral("RRetrievePasswordController"),
         QStringLiteral("password reset \"找回密码\" over the form sign-in: number, code, new password, 确认修改"),
         nullptr,
         [] {
             auto* stack = new mirvale::VARQNavigationController(new mirvale::RNewLoginController);
             stack->pushViewController(new mirvale::RRetrievePasswordController, false);
             return stack;
         }},
        {QStringLiteral("RCheckStatusController"),
         QStringLiteral("approval status: pending (待审核)"), nullptr,
         [] {
             auto* screen = new mirvale::RCheckStatusController;
             screen->setStatus(QStringLiteral("待审核"));
             screen->setTitle(QStringLiteral("会诊"));
             return new mirvale::VARQNavigationController(screen);
         }},
        {QStringLiteral("RPersonalCenterController"),
         QStringLiteral("personal centre: the signed-in doctor's head row, 我的文章 and 设置"), nullptr,
         [] { return new mirvale::VARQNavigationController(new mirvale::RPersonalCenterController); }},
        {QStringLiteral("RArticleController"),
         QStringLiteral("the doctor's articles \"文章\": cover, title and summary (sign in for the demo doctor's)"),
         nullptr, makeArticles},
        {QStringLiteral("RGetVerifyCodeController"),
         QStringLiteral("two-step reset, first step: number and code rows, 获取验证码 and 下一步"), nullptr,
         makeGetVerifyCode},
        {QStringLiteral("VARQRetrieveViewController"),
         QStringLiteral("reset on a scroll view \"找回密码\": 账号, 验证码, 新密码 and 确认提交"), nullptr,
         makeRetrieve},
        {QStringLiteral("IntroPagesView"),
         QStringLiteral("introduction pages: backgrounds cross-fade as you swipe; swiping past the last ends it"),
         makeIntroPages},
        {QStringLiteral("VARQIntroPageViewController"),
         QStringLiteral("first-run introduction: three pictures; the bottom right, or the last picture's start area, ends it"),
         nullptr, makeIntroPageScreen},
        {QStringLiteral("VARQNewsDetailViewController"),
         QStringLiteral("an article's page titled \"文章\": the first demo article"), nullptr, makeNewsDetail},
        {QStringLiteral("RPersonalInfomationController"),
         QStringLiteral("personal information \"个人资料\" over the personal centre: head image, name, department, "
                        "hospital, title, four texts and 提交 (sign in for the doctor's own values)"),
         nullptr, makePersonalInformation},
        {QStringLiteral("VARQSettingViewController"),
         QStringLiteral("settings: 清除缓存 and 退出登录"), nullptr,
         [] { return new mirvale::VARQNavigationController(new mirvale::VARQSettingViewController); }},
        {QStringLiteral("RInfoSelectListController"),
         QStringLiteral("single-choice list \"选择科室\": the departments, 内科 ticked"), nullptr,
         [] {
             auto* stack = new mirvale::VARQNavigationController(new mirvale::VARQBaseViewController);
             auto* list = new mirvale::RInfoSelectListController;
             list->setType(QString::fromUtf8(mirvale::RInfoSelectListController::kDepartmentType));
             list->setSelectString(QStringLiteral("内科"));
             stack->pushViewController(list, false);
             return stack;
         }},
    };
    return entries;
}

const ScreenEntry* findScreen(const QString& name) {
    for (const auto& entry : catalog()) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

}  // namespace screens
