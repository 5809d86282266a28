// The realtime tables, and what a folder made by an earlier version gets on its next open.
#include <QUuid>

#include <string>

#include <SQLiteCpp/SQLiteCpp.h>

#include "realtime/Store.h"
#include "realtime/StoreSql.h"

namespace realtime {

namespace storeschema {

constexpr char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS rt_conversations(
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  attributes TEXT NOT NULL DEFAULT '{}',
  creator TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  member_limit INTEGER NOT NULL,
  unique_key TEXT,
  member_count INTEGER NOT NULL DEFAULT 0,
  message_count INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX IF NOT EXISTS rt_conversations_unique ON rt_conversations(unique_key)
  WHERE unique_key IS NOT NULL;
CREATE TABLE IF NOT EXISTS rt_members(
  conversation_id TEXT NOT NULL,
  client_id TEXT NOT NULL,
  position INTEGER NOT NULL,
  joined_seq INTEGER NOT NULL,
  read_seq INTEGER NOT NULL,
  read_count INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(conversation_id, client_id)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS rt_members_client ON rt_members(client_id);
CREATE INDEX IF NOT EXISTS rt_members_position ON rt_members(conversation_id, position);
CREATE TABLE IF NOT EXISTS rt_messages(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  conversation_id TEXT NOT NULL,
  sender TEXT NOT NULL,
  media_type INTEGER NOT NULL,
  content TEXT NOT NULL,
  sent_at INTEGER NOT NULL,
  origin_session INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS rt_messages_conversation ON rt_messages(conversation_id, seq);
CREATE TABLE IF NOT EXISTS rt_sessions(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  client_id TEXT NOT NULL,
  tag TEXT NOT NULL,
  state TEXT NOT NULL,
  opened_at INTEGER NOT NULL,
  pid INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS rt_sessions_client ON rt_sessions(client_id, tag, state);
CREATE TABLE IF NOT EXISTS rt_revoked_credentials(
  credential TEXT PRIMARY KEY,
  revoked_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS rt_service(id TEXT NOT NULL);
)";

// A conversation's member count is kept with it, so checking the limit before
// adding someone does not count a group of thousands each time.
constexpr char kMemberCountTriggers[] = R"(
CREATE TRIGGER IF NOT EXISTS rt_members_counted AFTER INSERT ON rt_members BEGIN
  UPDATE rt_conversations SET member_count = member_count + 1 WHERE id = NEW.conversation_id;
END;
CREATE TRIGGER IF NOT EXISTS rt_members_uncounted AFTER DELETE ON rt_members BEGIN
  UPDATE rt_conversations SET member_count = member_count - 1 WHERE id = OLD.conversation_id;
END;
)";

// A member's unread count is its conversation's message count less the
// messages it has read: those up to its read mark, and its own past it. Both
// are kept as messages arrive and marks move, whoever writes them, so reading
// a count never counts the backlog. A new message lies past every read mark
// (sequences only grow, and a mark is always a sequence already used), so it
// is unread to everyone but its sender. Where a member joins or its mark
// moves, only the messages past the new mark are counted: none, as joining,
// reading and sending put the mark at the newest message.
constexpr char kUnreadCountTriggers[] = R"(
CREATE TRIGGER IF NOT EXISTS rt_messages_counted AFTER INSERT ON rt_messages BEGIN
  UPDATE rt_conversations SET message_count = message_count + 1 WHERE id = NEW.conversation_id;
  UPDATE rt_members SET read_count = read_count + 1
    WHERE conversation_id = NEW.conversation_id AND client_id = NEW.sender;
END;
)";

// The recount of a member's read messages when it joins or its mark moves;
// the body of the two triggers below.
constexpr char kRecountRead[] = R"( BEGIN
  UPDATE rt_members SET read_count =
      (SELECT message_count FROM rt_conversations WHERE id = NEW.conversation_id) -
      (SELECT COUNT(*) FROM rt_messages WHERE conversation_id = NEW.conversation_id
         AND seq > NEW.read_seq AND sender <> NEW.client_id)
    WHERE conversation_id = NEW.conversation_id AND client_id = NEW.client_id;
END;
)";

}  // namespace storeschema

void Store::createSchema() {
    Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
    db_->exec(storeschema::kSchema);
    // Folders made before the count was kept: counted once.
    if (!storesql::hasColumn(*db_, "rt_conversations", "member_count")) {
        db_->exec("ALTER TABLE rt_conversations ADD COLUMN member_count INTEGER NOT NULL DEFAULT 0");
        db_->exec("UPDATE rt_conversations SET member_count = "
                  "(SELECT COUNT(*) FROM rt_members WHERE conversation_id = rt_conversations.id)");
    }
    db_->exec(storeschema::kMemberCountTriggers);
    // Folders made before unread counts were kept: counted once, as they were
    // counted on every read before.
    if (!storesql::hasColumn(*db_, "rt_conversations", "message_count")) {
        db_->exec("ALTER TABLE rt_conversations ADD COLUMN message_count INTEGER NOT NULL DEFAULT 0");
        db_->exec("UPDATE rt_conversations SET message_count = "
                  "(SELECT COUNT(*) FROM rt_messages WHERE conversation_id = rt_conversations.id)");
    }
    if (!storesql::hasColumn(*db_, "rt_members", "read_count")) {
        db_->exec("ALTER TABLE rt_members ADD COLUMN read_count INTEGER NOT NULL DEFAULT 0");
        db_->exec("UPDATE rt_members SET read_count = "
                  "(SELECT message_count FROM rt_conversations WHERE id = rt_members.conversation_id) - "
                  "(SELECT COUNT(*) FROM rt_messages WHERE conversation_id = rt_members.conversation_id "
                  "AND seq > rt_members.read_seq AND sender <> rt_members.client_id)");
    }
    // Folders made before sessions carried their owner's credential: the
    // sessions already open carry none.
    if (!storesql::hasColumn(*db_, "rt_sessions", "credential"))
        db_->exec("ALTER TABLE rt_sessions ADD COLUMN credential TEXT NOT NULL DEFAULT ''");
    db_->exec("CREATE INDEX IF NOT EXISTS rt_sessions_credential ON rt_sessions(credential) WHERE credential <> ''");
    db_->exec(storeschema::kUnreadCountTriggers);
    db_->exec(std::string("CREATE TRIGGER IF NOT EXISTS rt_members_joined_read AFTER INSERT ON rt_members") +
              storeschema::kRecountRead +
              "CREATE TRIGGER IF NOT EXISTS rt_members_read AFTER UPDATE OF read_seq ON rt_members" +
              storeschema::kRecountRead);
    storesql::prepare(*db_, "INSERT INTO rt_service(id) SELECT ? WHERE NOT EXISTS(SELECT 1 FROM rt_service)",
            QUuid::createUuid().toString(QUuid::Id128))
        .exec();
    tx.commit();
}

}  // namespace realtime
