// What a read rule works out about its caller is reused by the caller's next
// reads only while nothing has been written: a write of another process, of
// this connection, or another caller gets a fresh answer.
#include <QJsonArray>

#include <atomic>

#include "BackendFixture.h"

namespace backendtest {
namespace {

using namespace backend;

class ReadRulesMemoTest : public BackendFixture {
protected:
    // How often the rule worked out a caller's grants.
    static std::atomic<int>& grantLookups() {
        static std::atomic<int> count{0};
        return count;
    }

    void SetUp() override {
        BackendFixture::SetUp();
        grantLookups() = 0;
        auto t = std::make_shared<AccessRuleTable>(*openRules());
        // A "Shared" row is read by the callers whose "Grant" lists its tag.
        ClassRules shared = t->otherClasses;
        shared.read = [](const RuleContext& c, const StoredRecord& r) {
            const QStringList& tags = c.remember<QStringList>("grants", [&] {
                ++grantLookups();
                QStringList granted;
                for (const StoredRecord& grant : c.findEqual("Grant", "owner", c.userId()))
                    for (const QJsonValue& tag : grant.data.value("tags").toArray()) granted << tag.toString();
                return granted;
            });
            return tags.contains(r.data.value("tag").toString()) ? ReadAccess::whole() : ReadAccess::none();
        };
        t->classes.insert("Shared", shared);
        AccessRules::setDefaultTable(t);
        reader_ = openEngine();
        ASSERT_TRUE(reader_);
        write(service(), "g1", "Grant", {{"owner", "u1"}, {"tags", QJsonArray{"a"}}}, true);
        write(service(), "s1", "Shared", {{"tag", "a"}}, true);
        write(service(), "s2", "Shared", {{"tag", "b"}}, true);
    }

    static void write(ServiceEngine& engine, const QString& id, const QString& cls, const QJsonObject& fields,
                      bool isNew = false) {
        QList<SaveResult> results;
        const Error e = engine.save(Actor::service(), {SaveOp{cls, id, isNew, fields, {}}}, &results);
        ASSERT_FALSE(e) << e.localizedDescription.toStdString();
    }

    // The tags of the Shared rows `user` reads through the reader's connection.
    QStringList readTags(const QString& user) {
        StoredQuery query;
        query.className = "Shared";
        QueryResult result;
        const Error e = reader_->find(Actor::user(user), query, &result);
        EXPECT_FALSE(e) << e.localizedDescription.toStdString();
        QStringList tags;
        for (const StoredRecord& row : result.rows) tags << row.data.value("tag").toString();
        tags.sort();
        return tags;
    }

    std::unique_ptr<ServiceEngine> reader_;
};

TEST_F(ReadRulesMemoTest, ACallersRuleWorkIsReusedUntilSomethingIsWritten) {
    EXPECT_EQ(readTags("u1"), QStringList{"a"});
    EXPECT_EQ(readTags("u1"), QStringList{"a"});
    EXPECT_EQ(grantLookups(), 1) << "nothing was written between the reads";

    // Another process (connection) grants more.
    write(service(), "g1", "Grant", {{"tags", QJsonArray{"a", "b"}}});
    EXPECT_EQ(readTags("u1"), (QStringList{"a", "b"}));

    // This connection takes a grant back.
    write(*reader_, "g1", "Grant", {{"tags", QJsonArray{"b"}}});
    EXPECT_EQ(readTags("u1"), QStringList{"b"});

    // A write that touches no grant still starts afresh: the rules see the data as it is.
    const int before = grantLookups();
    write(*reader_, "s3", "Shared", {{"tag", "b"}}, true);
    EXPECT_EQ(readTags("u1"), (QStringList{"b", "b"}));
    EXPECT_EQ(grantLookups(), before + 1);

    // Another caller never gets the first one's grants.
    EXPECT_EQ(readTags("u2"), QStringList{});
}

}  // namespace
}  // namespace backendtest
