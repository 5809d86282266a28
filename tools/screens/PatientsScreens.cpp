#include "PatientsScreens.h"

#include <QEvent>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "backend/Object.h"
#include "backend/Query.h"
#include "patients/PagedImageViewer.h"
#include "patients/RArchiveAddController.h"
#include "patients/VARQArchiveViewController.h"
#include "patients/VARQCreateNewArchiveViewController.h"
#include "patients/RArchiveDetailController.h"
#include "patients/RArchiveDocumentDetailController.h"
#include "records/RecordQueries.h"
#include "shell/VARQAPPContext.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"
#include "ui/ImageView.h"

namespace screens {

namespace patientsscreens {

QImage samplePhoto() {
    QImage image(1000, 700, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 700);
    sky.setColorAt(0, QColor(120, 180, 235));
    sky.setColorAt(1, QColor(235, 240, 250));
    p.fillRect(image.rect(), sky);
    p.setPen(QColor(60, 60, 60));
    QFont font;
    font.setPixelSize(64);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("血常规检查"));
    p.setPen(QPen(QColor(60, 60, 60), 6));
    p.drawRect(image.rect().adjusted(20, 20, -20, -20));
    return image;
}

// Opens a new viewer on the thumbnail when it first shows and on every tap.
class ThumbnailOpener : public QObject {
public:
    explicit ThumbnailOpener(ui::ImageView* thumbnail) : QObject(thumbnail), thumbnail_(thumbnail) {
        thumbnail->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !openedOnce_) {
            openedOnce_ = true;
            QTimer::singleShot(0, this, [this] { open(); });
        } else if (event->type() == QEvent::MouseButtonRelease) {
            open();
            return true;
        }
        return false;
    }

private:
    void open() {
        if (!thumbnail_ || !thumbnail_->isVisible()) return;
        auto* viewer = new mirvale::PagedImageViewer;
        viewer->showWithImageViews({thumbnail_.data()}, thumbnail_);
    }

    QPointer<ui::ImageView> thumbnail_;
    bool openedOnce_ = false;
};

// The signed-in doctor's first patient with a family member, as the
// patients tab would hand them over; `done` gets nulls when there is none.
void firstPatientAndMember(std::function<void(backend::ObjectPtr, backend::ObjectPtr)> done) {
    const auto group = mirvale::RecordQueries::chatGroupWithPatients(
        mirvale::VARQAPPContext::sharedAppContext().currentUserInformation());
    if (!group) return done(nullptr, nullptr);
    group->findObjectsInBackground([done](const QList<backend::ObjectPtr>& rows, const backend::Error&) {
        const QList<backend::ObjectPtr> patients = mirvale::RecordQueries::patientsOfGroup(rows);
        const auto family = patients.isEmpty() ? std::nullopt : mirvale::RecordQueries::familyOfPatient(patients.first());
        if (!family) return done(nullptr, nullptr);
        const backend::ObjectPtr patient = patients.first();
        family->findObjectsInBackground([done, patient](const QList<backend::ObjectPtr>& members, const backend::Error&) {
            done(patient, members.value(0));
        });
    });
}

// Pushes the archive of that member on `stack`, and then, as asked, the
// first of its records or the new record form.
enum class Over { Nothing, Record, Form };
void pushArchive(mirvale::VARQNavigationController* stack, Over over) {
    QPointer<mirvale::VARQNavigationController> guard(stack);
    firstPatientAndMember([guard, over](backend::ObjectPtr patient, backend::ObjectPtr member) {
        // An archive is never opened without a member.
        if (!guard || !member) return;
        auto* archive = new mirvale::RArchiveDetailController;
        archive->setUserInfo(patient);
        archive->setMember(member);
        guard->pushViewController(archive, false);
        if (over == Over::Form) archive->clickAddRecord();
        if (over != Over::Record) return;
        QPointer<mirvale::RArchiveDetailController> shown(archive);
        QObject::connect(archive, &mirvale::RArchiveDetailController::doctorDocumentLoaded, archive, [shown] {
            if (!shown || shown->doctorDocument().isEmpty() || !shown->navigationController()) return;
            auto* detail = new mirvale::RArchiveDocumentDetailController;
            detail->setDocument(shown->doctorDocument().first());
            detail->setUserInfo(shown->userInfo());
            detail->setMember(shown->member());
            shown->navigationController()->pushViewController(detail, false);
        });
    });
}

}  // namespace patientsscreens

ui::ViewController* makeMemberArchive() {
    auto* root = new mirvale::VARQBaseViewController;
    root->setTitle(QStringLiteral("患者"));
    auto* stack = new mirvale::VARQNavigationController(root);
    patientsscreens::pushArchive(stack, patientsscreens::Over::Nothing);
    return stack;
}

ui::ViewController* makeRecordDetail() {
    auto* root = new mirvale::VARQBaseViewController;
    root->setTitle(QStringLiteral("患者"));
    auto* stack = new mirvale::VARQNavigationController(root);
    patientsscreens::pushArchive(stack, patientsscreens::Over::Record);
    return stack;
}

ui::ViewController* makeNewRecordForm() {
    auto* root = new mirvale::VARQBaseViewController;
    root->setTitle(QStringLiteral("患者"));
    auto* stack = new mirvale::VARQNavigationController(root);
    patientsscreens::pushArchive(stack, patientsscreens::Over::Form);
    return stack;
}

ui::ViewController* makeGroupPatientList() {
    auto* root = new mirvale::VARQBaseViewController;
    root->setTitle(QStringLiteral("患者"));
    auto* stack = new mirvale::VARQNavigationController(root);
    stack->pushViewController(new mirvale::RArchiveAddController, false);
    return stack;
}

ui::ViewController* makeOwnArchive() {
    return new mirvale::VARQNavigationController(new mirvale::VARQArchiveViewController);
}

ui::ViewController* makeNewArchiveForm() {
    auto* stack = new mirvale::VARQNavigationController(new mirvale::VARQArchiveViewController);
    auto* form = new mirvale::VARQCreateNewArchiveViewController;
    form->setArchiveImage(patientsscreens::samplePhoto());
    stack->pushViewController(form, false);
    return stack;
}

ui::ViewController* makePagedImageViewer() {
    auto* screen = new mirvale::VARQBaseViewController;
    screen->setTitle(QStringLiteral("患者病历"));
    auto* thumbnail = new ui::ImageView(patientsscreens::samplePhoto(), screen->view());
    thumbnail->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    thumbnail->setGeometry(15, 90, 80, 80);
    thumbnail->setAccessibleName(QStringLiteral("血常规检查"));
    new patientsscreens::ThumbnailOpener(thumbnail);
    return new mirvale::VARQNavigationController(screen);
}

}  // namespace screens
