#pragma once

#include <QImage>
#include <QSemaphore>
#include <QThread>

#include "chatkit/ChatKit.h"
#include "chatkit/ConversationService.h"
#include "chatkit/ConversationViewController.h"
#include "realtime/RealtimeFixture.h"
#include "ui/ScrollView.h"

namespace chatkittest {

using namespace realtimetest;
using chatkit::ChatKit;

inline bool onGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// A participant as a program would hand it over.
class TestParticipant : public chatkit::Participant {
public:
    TestParticipant(QString clientId, QString name, QUrl avatar = {})
        : clientId_(std::move(clientId)), name_(std::move(name)), avatar_(std::move(avatar)) {}
    QString userId() const override { return QStringLiteral("user-") + clientId_; }
    QString name() const override { return name_; }
    QUrl avatarURL() const override { return avatar_; }
    QString clientId() const override { return clientId_; }

private:
    QString clientId_, name_;
    QUrl avatar_;
};

// A fresh component on a fresh service folder for every test; other members
// of conversations are plain realtime clients.
class ChatKitFixture : public RealtimeFixture {
protected:
    void SetUp() override {
        RealtimeFixture::SetUp();
        ui::ScrollView::setAnimationsEnabled(false);
        kit().setAppId(QStringLiteral("app"), QStringLiteral("key"));
        kit().setRealtimeConfiguration(configuration());
        kit().setDeviceFolder(deviceDir());
    }

    static ChatKit& kit() { return ChatKit::sharedInstance(); }

    static realtime::Error openKit(const QString& clientId, bool force = true) {
        std::optional<realtime::Error> result;
        kit().openWithClientId(clientId, force, [&](bool, const realtime::Error& error) { result = error; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(realtime::Error::make(-1, "no answer"));
    }

    // Profiles from a table, answered as a program does: from the worker
    // thread, after waiting for an answer that comes on the GUI thread.
    void installProfiles(const QHash<QString, QString>& names, QStringList* threads = nullptr) {
        kit().setFetchProfilesHook([names, threads](const QStringList& ids, chatkit::ProfilesCompletion done) {
            if (threads) threads->append(onGuiThread() ? QStringLiteral("gui") : QStringLiteral("worker"));
            QSemaphore answered;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&answered] { answered.release(); },
                                      Qt::QueuedConnection);
            answered.acquire();
            QList<chatkit::ParticipantPtr> list;
            for (const QString& id : ids)
                list.append(std::make_shared<TestParticipant>(id, names.value(id, id)));
            done(list, realtime::Error::none());
        });
    }

    // A conversation screen shown in a window, waited on until its messages are in.
    struct Shown {
        std::unique_ptr<QWidget> host;
        chatkit::ConversationViewController* controller = nullptr;
    };
    static Shown showConversation(chatkit::ConversationViewController* controller) {
        Shown shown;
        shown.host = std::make_unique<QWidget>();
        shown.host->resize(375, 667);
        controller->setParent(shown.host.get());
        controller->view()->setParent(shown.host.get());
        controller->view()->setGeometry(0, 0, 375, 667);
        controller->beginAppearanceTransition(true, false);
        shown.host->show();
        controller->endAppearanceTransition();
        shown.controller = controller;
        return shown;
    }

    static QString writeImage(const QString& folder, const QString& name, QColor color, QSize size = {120, 90}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = QDir(folder).filePath(name);
        image.save(path, "PNG");
        return path;
    }
};

}  // namespace chatkittest
