#include "ChatScreens.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <optional>

#include "chatkit/ChatKit.h"
#include "chatkit/ConversationListController.h"
#include "chatkit/ConversationViewController.h"
#include "realtime/Client.h"
#include "realtime/Conversation.h"
#include "shell/VARQNavigationController.h"
#include "ui/ImageLoader.h"

namespace screens {

namespace {

const QString kMe = QStringLiteral("13800000001");

struct Person {
    QString clientId;
    QString name;
    QColor colour;
};

const QList<Person>& people() {
    static const QList<Person> list{
        {kMe, QStringLiteral("王医生"), QColor(76, 155, 255)},
        {QStringLiteral("13900000001"), QStringLiteral("张三"), QColor(240, 140, 60)},
        {QStringLiteral("13900000002"), QStringLiteral("李四"), QColor(90, 180, 110)},
        {QStringLiteral("13800000002"), QStringLiteral("李医生"), QColor(150, 110, 210)},
    };
    return list;
}

bool spinUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QString writePng(const QString& path, const QImage& image) {
    image.save(path, "PNG");
    return path;
}

QImage avatarPicture(const Person& person) {
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(person.colour);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(44);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, person.name.left(1));
    return image;
}

// A week of blood-pressure readings, as a patient photographs a chart.
QImage chartPicture() {
    QImage image(480, 320, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 200, 200), 1));
    for (int y = 40; y <= 280; y += 40) p.drawLine(40, y, 450, y);
    const int high[] = {150, 146, 152, 141, 138, 135, 132};
    const int low[] = {96, 94, 98, 90, 88, 86, 85};
    for (const auto& [values, colour] : {std::pair{high, QColor(230, 80, 70)}, std::pair{low, QColor(70, 120, 230)}}) {
        p.setPen(QPen(colour, 4));
        for (int i = 0; i + 1 < 7; ++i)
            p.drawLine(60 + i * 60, 320 - 2 * values[i] + 40, 60 + (i + 1) * 60, 320 - 2 * values[i + 1] + 40);
    }
    return image;
}

// A temporary service with a few conversations for the sample doctor, and the
// chat component signed in on it.
struct ChatSample {
    QTemporaryDir root;
    std::vector<std::unique_ptr<realtime::Client>> clients;
    QString pairConversationId;
    QString failure;

    realtime::ClientConfiguration configuration() const {
        realtime::ClientConfiguration c;
        c.dataDir = root.filePath(QStringLiteral("service"));
        // Sample people on a throw-away folder: nobody signs in.
        c.identityCheck = realtime::ClientConfiguration::acceptAnyClientId();
        return c;
    }

    realtime::Client* open(const QString& clientId) {
        clients.push_back(std::make_unique<realtime::Client>(configuration()));
        realtime::Client* client = clients.back().get();
        std::optional<bool> opened;
        client->open(clientId, false, [&](bool ok, const realtime::Error&) { opened = ok; });
        spinUntil([&] { return opened.has_value(); });
        if (!opened.value_or(false)) failure = QStringLiteral("cannot open ") + clientId;
        return client;
    }

    realtime::ConversationPtr create(realtime::Client* client, const QString& name, const QStringList& members,
                                     bool unique) {
        realtime::ConversationPtr result;
        bool done = false;
        client->createConversation(name, members, {}, realtime::ConversationOptions{unique},
                                   [&](realtime::ConversationPtr c, const realtime::Error&) {
                                       result = c;
                                       done = true;
                                   });
        spinUntil([&] { return done; });
        if (!result) failure = QStringLiteral("cannot create ") + name;
        return result;
    }

    void send(realtime::Client* client, const QString& conversationId, const realtime::Message& message) {
        // Each sender sends through its own object of the conversation.
        realtime::ConversationPtr conversation;
        client->fetchConversation(conversationId, [&](realtime::ConversationPtr c, const realtime::Error&) {
            conversation = c;
            if (!c) failure = QStringLiteral("cannot fetch ") + conversationId;
        });
        spinUntil([&] { return conversation || !failure.isEmpty(); });
        if (!conversation) return;
        bool sent = false;
        conversation->sendMessage(message, [&](bool, const realtime::Error&, const realtime::Message&) { sent = true; });
        spinUntil([&] { return sent; });
    }

    void markRead(realtime::Client* client, const QString& conversationId) {
        bool done = false;
        client->fetchConversation(conversationId, [&](realtime::ConversationPtr c, const realtime::Error&) {
            if (!c) {
                done = true;
                return;
            }
            c->markAsRead([&](bool, const realtime::Error&) { done = true; });
        });
        spinUntil([&] { return done; });
    }

    ChatSample() {
        realtime::Client::setUserOptions({true});
        const QString pictures = root.filePath(QStringLiteral("pictures"));
        QDir().mkpath(pictures);
        // The sample's pictures and its service's files are what the screens may show.
        ui::ImageLoader::shared().setLocalFolders({pictures, root.filePath(QStringLiteral("service/files"))});
        QList<chatkit::ParticipantPtr> profiles;
        for (const Person& person : people()) {
            const QString avatar = writePng(QDir(pictures).filePath(person.clientId + ".png"), avatarPicture(person));
            profiles.append(std::make_shared<chatkit::BasicParticipant>(
                person.clientId, person.name, QUrl::fromLocalFile(avatar), QStringLiteral("user-") + person.clientId));
        }
        const QString chart = writePng(QDir(pictures).filePath(QStringLiteral("chart.png")), chartPicture());

        realtime::Client* me = open(kMe);
        realtime::Client* zhang = open(people()[1].clientId);
        realtime::Client* li = open(people()[2].clientId);
        realtime::Client* doctor = open(people()[3].clientId);
        if (!failure.isEmpty()) return;

        const auto group = create(doctor, QStringLiteral("内科"), {people()[3].clientId, kMe}, false);
        const auto withLi = create(li, {}, {people()[2].clientId, kMe}, true);
        const auto pair = create(zhang, {}, {people()[1].clientId, kMe}, true);
        if (!failure.isEmpty()) return;
        pairConversationId = pair->conversationId();

        using realtime::Message;
        send(doctor, group->conversationId(), Message::textMessage(QStringLiteral("明天下午科室会议改到三点")));
        send(li, withLi->conversationId(), Message::textMessage(QStringLiteral("王医生，复查的结果出来了")));
        send(li, withLi->conversationId(), Message::textMessage(QStringLiteral("血糖比上次低了一些")));
        send(li, withLi->conversationId(), Message::textMessage(QStringLiteral("复诊时间可以改到周五吗？")));
        send(zhang, pairConversationId, Message::textMessage(QStringLiteral("医生您好，我最近血压有点高，头也有点晕。")));
        send(me, pairConversationId,
             Message::textMessage(QStringLiteral("您好，最近一周的血压记录方便发给我看看吗？")));
        send(zhang, pairConversationId, Message::imageMessage(QString(), chart));
        send(zhang, pairConversationId, Message::textMessage(QStringLiteral("这是这周早晚量的记录")));
        send(me, pairConversationId,
             Message::textMessage(QStringLiteral("收到。这周整体在下降，药继续按时吃，饮食清淡一些，下周再量一次。")));
        markRead(me, pairConversationId);
        send(zhang, pairConversationId, Message::textMessage(QStringLiteral("好的，谢谢医生！")));
        if (!failure.isEmpty()) return;

        chatkit::ChatKit& kit = chatkit::ChatKit::sharedInstance();
        kit.setAppId(QStringLiteral("sample"), QStringLiteral("sample"));
        kit.setRealtimeConfiguration(configuration());
        kit.setDeviceFolder(root.filePath(QStringLiteral("device")));
        kit.cacheProfiles(profiles);
        // Anybody else is shown by client id.
        kit.setFetchProfilesHook([](const QStringList& ids, chatkit::ProfilesCompletion done) {
            QList<chatkit::ParticipantPtr> list;
            for (const QString& id : ids) list.append(chatkit::BasicParticipant::make(id));
            done(list, realtime::Error::none());
        });
        std::optional<bool> opened;
        kit.openWithClientId(kMe, true, [&](bool ok, const realtime::Error&) { opened = ok; });
        if (!spinUntil([&] { return opened.has_value(); }) || !*opened) {
            failure = QStringLiteral("the chat session did not open");
            return;
        }
        if (!spinUntil([&] { return kit.recentConversations().size() == 3 && kit.totalUnreadCount() == 5; }))
            failure = QStringLiteral("the sample conversations did not arrive");
    }
};

std::unique_ptr<ChatSample>& sampleSlot() {
    static std::unique_ptr<ChatSample> sample;
    return sample;
}

ChatSample& sample() {
    auto& slot = sampleSlot();
    if (!slot) {
        slot = std::make_unique<ChatSample>();
        if (!slot->failure.isEmpty())
            std::fprintf(stderr, "mirvale-screens: chat sample: %s\n", qPrintable(slot->failure));
        // The component's session and the sample's clients go before the application does.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            chatkit::ChatKit::destroySharedInstance();
            sampleSlot().reset();
        });
    }
    return *slot;
}

mirvale::VARQNavigationController* listStack() {
    auto* list = new chatkit::ConversationListController;
    list->setTitle(QStringLiteral("会诊"));
    return new mirvale::VARQNavigationController(list);
}

}  // namespace

ui::ViewController* makeChatList() {
    sample();
    return listStack();
}

ui::ViewController* makeChatConversation() {
    const QString id = sample().pairConversationId;
    auto* stack = listStack();
    stack->pushViewController(
        new chatkit::ConversationViewController(chatkit::ConversationViewController::OpenBy::ConversationId, id), false);
    return stack;
}

}  // namespace screens
