#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "realtime/Error.h"

namespace realtime {

// Answers whether a session may open for this client id now.
using IdentityCheck = std::function<bool(const QString& clientId)>;
// The same question for a check that has to ask another thread (the service):
// `answer` is called once, on the client's thread, so the caller never waits
// for that thread's queue.
using IdentityAnswer = std::function<void(bool allowed)>;
using IdentityCheckInBackground = std::function<void(const QString& clientId, IdentityAnswer answer)>;

// The conversations the service has opened to a client id beside those it is
// a member of (as its department's or its group's): the client may find, read
// and join them. Asked on the client's own thread, again for every command
// that needs it, so a change in the records counts at once.
using OpenedConversations = std::function<QStringList(const QString& clientId)>;

// Turns a local image file into a file of the service. The completion may be
// called on any thread, exactly once.
using FileUploadCompletion =
    std::function<void(const QString& url, double width, double height, const Error& error)>;
using FileUploader = std::function<void(const QString& localPath, FileUploadCompletion completion)>;

inline constexpr char kDefaultClientTag[] = "default";

// What a client needs from its owner.
struct ClientConfiguration {
    // The service folder that holds service.db and files/.
    QString dataDir;
    // The kind of session: a forced open closes the other sessions of the same
    // client id and tag only, so two kinds of client for one id live side by side.
    QString tag = QString::fromUtf8(kDefaultClientTag);
    // One of the two is required: without either every open fails. A session
    // only opens for the signed-in user of this client. When both are set,
    // the one in the background is asked.
    IdentityCheck identityCheck;
    IdentityCheckInBackground identityCheckInBackground;
    // The credential a session of this client carries (see
    // Store::openSession): asked on the client's thread, for the client id,
    // as the session opens once the identity check let it through. Empty
    // (or none): the session carries none, and only a close or a forced
    // open ends it.
    std::function<QString(const QString& clientId)> sessionCredential;
    // Empty: the image is copied into `<dataDir>/files/`.
    FileUploader fileUploader;
    // The device folder: what was handed to the app is remembered there, so
    // each device gets every message once, across restarts and crashes.
    // Empty: the process counts as the device and remembers in memory.
    QString deviceDir;
    // Empty: a client reaches only the conversations it is a member of.
    OpenedConversations openedConversations;
    // Whether the app says when it has taken what it was handed
    // (Client::acknowledgeHanded), once what it keeps of it is saved. Without
    // it a message counts as taken once the receivers of its signal returned,
    // which is all an app that keeps nothing of it can say.
    bool appAcknowledgesDeliveries = false;

    // The usual identity check: the client id must be the user signed in now.
    static IdentityCheck signedInUserOnly(std::function<QString()> signedInUserName) {
        return [name = std::move(signedInUserName)](const QString& clientId) {
            return !clientId.isEmpty() && name && name() == clientId;
        };
    }
    // Any client id may open: for tests and the service's own tools only.
    static IdentityCheck acceptAnyClientId() {
        return [](const QString& clientId) { return !clientId.isEmpty(); };
    }
};

}  // namespace realtime
