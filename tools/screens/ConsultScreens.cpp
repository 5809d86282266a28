// The patient-side consultation screens in the launcher.
#include "ChatScreens.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "backend/Client.h"
#include "chat/RDepartmentSelectController.h"
#include "chat/RDoctorDetailController.h"
#include "chat/RDoctorSelectController.h"
#include "chat/VARQConsultChooseDepartmentViewController.h"
#include "chat/VARQConsultDetailViewController.h"
#include "chat/VARQMyConsultViewController.h"
#include "chat/VARQNotificationViewController.h"
#include "ui/TextField.h"
#include "chat/VARQConsultHistoryViewController.h"
#include "chat/VARQConsultViewController.h"
#include "chat/VARQMessageManager.h"
#include "realtime/Client.h"
#include "setup/AppSettings.h"
#include "shell/VARQNavigationController.h"

namespace screens {

namespace consultscreens {

// Opens the consultation client for the signed-in user, as the menu does
// before a row leads on; nothing when nobody is signed in.
void openConsultationClient() {
    const QString user = mirvale::VARQMessageManager::signedInUserName();
    if (user.isEmpty()) return;
    bool answered = false;
    mirvale::VARQMessageManager::sharedManager()->openClientWithUserName(
        user, [&](bool, const realtime::Error&) { answered = true; });
    QElapsedTimer timer;
    timer.start();
    while (!answered && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

mirvale::VARQNavigationController* menuStack() {
    return new mirvale::VARQNavigationController(new mirvale::VARQConsultViewController);
}

// The chart a patient photographs for the sample consultation.
QImage samplePhoto() {
    QImage image(600, 800, QImage::Format_RGB32);
    image.fill(QColor(245, 248, 252));
    QPainter p(&image);
    p.setPen(QPen(QColor(76, 155, 255), 10));
    p.drawRect(image.rect().adjusted(30, 30, -30, -30));
    QFont font;
    font.setPixelSize(60);
    p.setFont(font);
    p.setPen(QColor(60, 60, 60));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("血压记录"));
    return image;
}

}  // namespace consultscreens

ui::ViewController* makeConsultMenu() { return consultscreens::menuStack(); }

ui::ViewController* makeDepartmentSelect() {
    auto* stack = consultscreens::menuStack();
    stack->pushViewController(new mirvale::RDepartmentSelectController, false);
    return stack;
}

ui::ViewController* makeDoctorSelect() {
    auto* stack = consultscreens::menuStack();
    stack->pushViewController(new mirvale::RDepartmentSelectController, false);
    auto* doctors = new mirvale::RDoctorSelectController;
    doctors->setDepartmentName(QStringLiteral("内科"));
    stack->pushViewController(doctors, false);
    return stack;
}

ui::ViewController* makeDoctorDetail() {
    auto* stack = consultscreens::menuStack();
    stack->pushViewController(new mirvale::RDoctorDetailController, false);
    return stack;
}

ui::ViewController* makeConsultChooseDepartment() {
    auto* stack = consultscreens::menuStack();
    stack->pushViewController(new mirvale::VARQConsultChooseDepartmentViewController, false);
    return stack;
}

ui::ViewController* makeConsultHistory() {
    consultscreens::openConsultationClient();
    auto* stack = consultscreens::menuStack();
    stack->pushViewController(new mirvale::VARQConsultHistoryViewController, false);
    return stack;
}

}  // namespace screens

namespace screens {

ui::ViewController* makeMyConsult() {
    // As the menu leaves it before a consultation is written.
    consultscreens::openConsultationClient();
    auto* stack = consultscreens::menuStack();
    auto* screen = new mirvale::VARQMyConsultViewController;
    stack->pushViewController(screen, false);
    // Entered once the screen is on show, as a user would. The department is
    // left to choose, so that 提交 can still ask for one.
    QPointer<mirvale::VARQMyConsultViewController> shown(screen);
    QTimer::singleShot(0, screen, [shown] {
        if (!shown) return;
        shown->inputView()->textField()->setText(QStringLiteral("最近早上起床后头晕，血压偏高，需要调整用药吗？"));
        shown->textFieldShouldReturn();
        shown->didPickImage(consultscreens::samplePhoto());
    });
    return stack;
}

ui::ViewController* makeConsultDetail() {
    consultscreens::openConsultationClient();
    auto* stack = consultscreens::menuStack();
    QList<realtime::ConversationPtr> found;
    bool answered = false;
    mirvale::VARQMessageManager::sharedManager()->queryConversationWithCallBack(
        [&](QList<realtime::ConversationPtr> list, const realtime::Error&) {
            found = list;
            answered = true;
        });
    QElapsedTimer timer;
    timer.start();
    while (!answered && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    realtime::ConversationPtr consultation;
    for (const auto& c : found)
        if (mirvale::VARQMessageManager::isConsultation(*c)) {
            consultation = c;
            break;
        }
    auto* detail = new mirvale::VARQConsultDetailViewController;
    detail->setConversation(consultation);
    stack->pushViewController(detail, false);
    return stack;
}

}  // namespace screens

namespace screens {

ui::ViewController* makeMyMessages() {
    consultscreens::openConsultationClient();
    auto* stack = consultscreens::menuStack();
    auto* screen = new mirvale::VARQNotificationViewController;
    stack->pushViewController(screen, false);
    QPointer<mirvale::VARQNotificationViewController> shown(screen);
    QTimer::singleShot(0, screen, [shown] {
        if (!shown || !shown->segmentControl()) return;
        shown->segmentControl()->setSelectedSegmentIndex(1);
        shown->segmentControlAction();
    });
    return stack;
}

}  // namespace screens
