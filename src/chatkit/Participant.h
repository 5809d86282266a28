#pragma once

#include <QString>
#include <QUrl>
#include <memory>

namespace chatkit {

// Someone taking part in conversations, as the program describes them. The
// component knows people only by client id; the program hands it these.
class Participant {
public:
    virtual ~Participant() = default;
    virtual QString userId() const = 0;
    virtual QString name() const = 0;
    virtual QUrl avatarURL() const = 0;
    virtual QString clientId() const = 0;
};

using ParticipantPtr = std::shared_ptr<const Participant>;

// The component's own participant: what it shows while the program has not
// answered, and what it falls back on for ids the program does not know.
class BasicParticipant : public Participant {
public:
    explicit BasicParticipant(QString clientId, QString name = {}, QUrl avatarURL = {},
                              QString userId = {})
        : clientId_(std::move(clientId)),
          name_(std::move(name)),
          avatarURL_(std::move(avatarURL)),
          userId_(std::move(userId)) {}
    static ParticipantPtr make(const QString& clientId) {
        return std::make_shared<BasicParticipant>(clientId);
    }
    QString userId() const override { return userId_; }
    QString name() const override { return name_; }
    QUrl avatarURL() const override { return avatarURL_; }
    QString clientId() const override { return clientId_; }

private:
    QString clientId_;
    QString name_;
    QUrl avatarURL_;
    QString userId_;
};

// What a list or bubble shows for a participant: the name, else the client id.
inline QString displayName(const ParticipantPtr& participant, const QString& clientId) {
    if (participant && !participant->name().isEmpty()) return participant->name();
    return clientId;
}

}  // namespace chatkit
