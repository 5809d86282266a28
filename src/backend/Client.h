#pragma once

// The backend client: the app's one way to the service's records, users,
// files and installations. It runs every request on a serial worker thread
// against the embedded service and delivers each completion on the GUI
// thread, exactly once and always after the call has returned.
//
// Operations (callable from any thread):
//   set-up        Client::setApplicationId(applicationId, clientKey, dataDir, deviceDir)
//   records       saveObject, saveAllObjects, deleteObject, fetchObject
//                 (also Object::saveInBackground / saveAllInBackground /
//                  deleteInBackground / fetchInBackground)
//   queries       findObjects, findListElements, getFirstObject, getObjectWithId
//                 (also Query::findObjectsInBackground / getFirstObjectInBackground /
//                  getObjectInBackgroundWithId)
//   users         currentUser, signUp, logInWithUsername, logOut,
//                 requestSmsCodeWithPhoneNumber, verifySmsCode,
//                 requestPasswordResetWithSmsCode, resetPasswordWithSmsCode
//   files         saveFile (background), saveFileNow (blocking);
//                 also File::saveInBackground / File::save
//   installations currentInstallation, setDeviceTokenFromData,
//                 registerForRemoteNotifications, handOverDeviceToken,
//                 setRemoteNotificationHandler
//                 (once registered, the installation's push queue is read
//                 whenever the service folder's database changes, and each
//                 payload handed to the handler)
//
// The signed-in user (id, user name, mobile number, session token; never the
// password), the current installation and the device's own credential (which
// binds the installation to this device at the service) are kept in the
// device folder, in files only the user can read.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <mutex>

#include "backend/Error.h"
#include "backend/File.h"
#include "backend/Object.h"
#include "backend/Query.h"
#include "backend/ServiceEngine.h"
#include "servicewatch/ServiceFolderWatch.h"

namespace backend {

class SerialWorker;

// Part of one record's list, as Client::findListElements answers it.
struct ListPart {
    // The elements that are records, in list order, and each one's position
    // in the list.
    QList<ObjectPtr> objects;
    QList<int> positions;
    // The whole list's length.
    int length = 0;
};
using ListPartCallback = std::function<void(const ListPart& part, const Error& error)>;
// A query's answer as the service keeps it: the rows the caller may read and
// what the query included ("Class/id" -> record), pointers left as stored.
using RecordsCallback = std::function<void(const QueryResult& result, const Error& error)>;

class Client : public QObject {
public:
    // Pushes arrive with a commit to the service folder's database, which its
    // watch reports; the queue is read this long after a change, so a burst
    // of commits (a catch-up, a big save) makes one look, not one per commit.
    static constexpr int kPushWakeDelayMs = 10;
    // The poll behind the watch: while the watch is in place it has only a
    // lost event to catch, and an idle app should hardly wake (each look
    // wakes the GUI thread and the worker): every 10 s. While it cannot be,
    // the poll is what delivers: every second.
    static constexpr int kWatchedPushPollIntervalMs = 10000;
    static constexpr int kPushPollIntervalMs = 1000;

    // A read (a get or a query, with what it includes and the queries it
    // matches against) that runs longer is stopped and answered as a network
    // failure: while it runs it holds its snapshot of the service's database,
    // and the database's log cannot be truncated meanwhile.
    static constexpr int kReadBoundMs = 10000;
    // The bound of every configuration made from now on in this process that
    // names none of its own (kReadBoundMs unless set). A test program raises
    // it: a test that does not test the bound must not depend on how fast
    // the machine it shares is.
    static void setDefaultReadBoundMs(int milliseconds);
    static int defaultReadBoundMs();

    struct Configuration {
        QString applicationId;
        QString clientKey;
        QString dataDir;    // the service folder
        QString deviceDir;  // this device's own folder
        ServiceEngine::Options engineOptions;
        // The tests of the bound lower it.
        int readBoundMs = defaultReadBoundMs();
    };

    // Opens the service and checks the account pair. Returns nothing (and the
    // error) when the folder cannot be opened, is not initialised, or the pair
    // does not match. Call on the GUI thread.
    static std::unique_ptr<Client> create(const Configuration& configuration, Error* error);

    // Set-up of the process-wide client that records, queries and files use.
    static Error setApplicationId(const QString& applicationId, const QString& clientKey,
                                  const QString& dataDir, const QString& deviceDir);
    static Client* defaultClient();
    static void setDefaultClient(std::unique_ptr<Client> client);

    ~Client() override;

    // Records.
    void saveObject(const ObjectPtr& object, BoolCallback callback = {});
    // One transaction: either every record is written or none is.
    void saveAllObjects(const QList<ObjectPtr>& objects, BoolCallback callback = {});
    void deleteObject(const ObjectPtr& object, BoolCallback callback = {});
    void fetchObject(const ObjectPtr& object, ObjectCallback callback = {});

    // Queries.
    void findObjects(const Query& query, ArrayCallback callback);
    // The same query on one of a few readers of its own, each with its own
    // connection, beside the client's other requests: it keeps no order with
    // them (a save asked before it may not be seen yet; answers come as they
    // are ready). For lookups that stand alone, asked many at a time.
    void findObjectsAlongside(const Query& query, ArrayCallback callback);
    // The same read, answered with the stored rows on the reader's own thread
    // as soon as they are read: for a lookup that reads a few fields of many
    // rows and waits off the GUI thread. Making records of a thousand rows,
    // and handing them through the GUI thread, cost more than the read. A
    // query the service cannot take is answered at once, on the caller's
    // thread. `callback` must not block.
    void findRecordsAlongside(const Query& query, RecordsCallback callback);
    static constexpr int kReaders = 2;
    // A read of part of a list (Query::elementsOfList).
    void findListElements(const Query& query, ListPartCallback callback);
    void getFirstObject(const Query& query, ObjectCallback callback);
    void getObjectWithId(const QString& className, const QString& objectId, ObjectCallback callback);

    // Users.
    ObjectPtr currentUser() const;
    QString sessionToken() const;
    // What the service knows this client's session by (ServiceEngine::
    // credentialOfSession); empty when signed out.
    QString sessionCredential() const;
    // Called on the GUI thread when the service answers a request of this
    // client's session that the session has ended (SessionInvalid, 209: a
    // password reset elsewhere ended it), while the client still holds that
    // session; once per session.
    void setSessionEndedHandler(std::function<void()> handler);
    // The current user's name once the service confirms that this client's
    // session belongs to that user; empty otherwise. Waits for the worker.
    QString confirmedUsername();
    // The same answer without waiting: `callback` gets it on the GUI thread,
    // after the requests queued before it.
    void confirmedUsernameInBackground(std::function<void(const QString& username)> callback);
    // `user` holds username, password, mobilePhoneNumber (and any other keys);
    // on success it becomes the current user.
    void signUp(const ObjectPtr& user, BoolCallback callback);
    void logInWithUsername(const QString& username, const QString& password, ObjectCallback callback);
    void logOut();
    void requestSmsCodeWithPhoneNumber(const QString& phone, BoolCallback callback);
    void verifySmsCode(const QString& code, const QString& phone, BoolCallback callback);
    void requestPasswordResetWithSmsCode(const QString& phone, BoolCallback callback);
    // `phone` is the number the code was sent to: the service checks the code
    // against that number's account, and takes it only from the client that
    // asked for it.
    void resetPasswordWithSmsCode(const QString& code, const QString& newPassword, const QString& phone,
                                  BoolCallback callback);

    // Files.
    void saveFile(const FilePtr& file, BoolCallback callback = {});
    Error saveFileNow(const FilePtr& file);

    // Installations and remote notifications.
    ObjectPtr currentInstallation();
    static void setDeviceTokenFromData(const ObjectPtr& installation, const QByteArray& deviceToken);
    // Hands this device's push token over through `didRegister` (on the GUI
    // thread) and starts watching for the installation's pushes.
    void registerForRemoteNotifications(std::function<void(const QByteArray& deviceToken)> didRegister);
    // The token the app was handed becomes this device's token: later
    // registrations hand it over again, and the current installation takes
    // it (saved in the background) unless it already holds it.
    void handOverDeviceToken(const QByteArray& deviceToken);
    void setRemoteNotificationHandler(std::function<void(const QVariantMap& payload)> handler);
    // The poll behind the watch, whether or not the watch is in place.
    void setPushPollInterval(int milliseconds);

    // Waits until every request queued so far has run (tests, shutdown).
    void waitForIdle();

    QString dataDir() const { return configuration_.dataDir; }
    QString deviceDir() const { return configuration_.deviceDir; }

private:
    static std::atomic_int defaultReadBoundMs_;
    explicit Client(const Configuration& configuration);
    void run(std::function<void(ServiceEngine&)> task);
    // A request that only reads: `answer` (called on the worker) gets what
    // `work` returned; once the client is stopping, it gets stopped() instead,
    // and `work` does not run, or is interrupted; past the read bound, it is
    // interrupted and gets timedOut(). Writes (run) always run.
    void read(std::function<Error(ServiceEngine&)> work, std::function<void(const Error&)> answer);
    static Error stopped();
    Error timedOut() const;
    // A read under way on one thread (the worker's or a reader's), as its
    // engine's interrupt check sees it.
    struct ReadRun {
        bool running = false;
        // Why it was interrupted, if it was.
        bool stopped = false;
        bool timedOut = false;
        std::chrono::steady_clock::time_point deadline;
    };
    // Runs `work` as a read of `run`: what it answered, or why it was interrupted.
    Error runRead(ReadRun& run, const std::function<Error()>& work);
    // The interrupt check of an engine whose reads are `run`.
    std::function<bool()> readInterruptCheck(ReadRun& run);
    // A query's rows as records, with what the query included filled in.
    static QList<ObjectPtr> objectsOf(const QueryResult& result, QList<int>* positions = nullptr);
    // The query as the service takes it; a query that cannot be put so is
    // answered with its error, and nothing comes back.
    std::optional<StoredQuery> storedOrFail(const Query& query, const ArrayCallback& callback);
    // Runs `stored` on the reader with the least to do; `answer` gets the
    // result on that reader's thread.
    void readAlongside(const StoredQuery& stored, std::function<void(QueryResult&& result, const Error& error)> answer);
    // Runs a query on `engine` as the session `token` names.
    Error findAs(ServiceEngine& engine, const QString& token, const StoredQuery& stored, QueryResult* result);
    void deliver(std::function<void()> completion);
    void setSession(const ObjectPtr& user, const QString& token);
    void persistSession();
    void persistInstallation();
    void loadDeviceState();
    void pushesMayHaveCome();
    void pollPushes();
    QString deviceFile(const QString& name) const;
    // Writes a file only the user can read or write, replacing it at once.
    static bool writePrivateFile(const QString& path, const QByteArray& bytes);
    // Who this client is to the service: its session's user and this device.
    Error actorFor(ServiceEngine& engine, const QString& token, Actor* actor);
    // Hands an answer of the service about the session `token` to the
    // session-ended handler when it says the session has ended; any thread.
    void noteSessionAnswer(const QString& token, const Error& error);

    Configuration configuration_;
    std::unique_ptr<ServiceEngine> engine_;  // used on the worker thread only
    std::unique_ptr<SerialWorker> worker_;
    mutable std::mutex mutex_;
    ObjectPtr currentUser_;
    QString sessionToken_;
    // GUI thread only.
    std::function<void()> sessionEndedHandler_;
    QString endedSessionReported_;
    ObjectPtr installation_;
    QByteArray deviceToken_;
    QString deviceKey_;  // set when the client is made, then only read
    std::function<void(const QVariantMap&)> pushHandler_;
    servicewatch::ServiceFolderWatch* pushWatch_ = nullptr;  // a child; GUI thread
    QTimer pushWake_;
    // Looks at the push queue asked for since the one on the worker began.
    std::atomic<int> pushLooksAsked_{0};
    // Set as the client goes; the reads still queued need not hold the quit up.
    std::atomic_bool stopping_ = false;
    // Used on the worker only.
    ReadRun read_;
    // A worker with an engine of its own, for queries alongside.
    struct Reader;
    std::vector<std::unique_ptr<Reader>> readers_;  // made with the client, then only read
    std::atomic<unsigned> nextReader_{0};
};

}  // namespace backend
