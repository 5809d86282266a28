// The local snapshot: a record to a self-describing dictionary and back.
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "backend/Codec.h"
#include "backend/File.h"
#include "backend/Object.h"

using namespace backend;

namespace {

ObjectPtr saved(const QString& cls, const QString& id) {
    auto o = Object::objectWithClassName(cls);
    o->applyServerData(id, QDateTime::fromMSecsSinceEpoch(1'600'000'000'000, Qt::UTC),
                       QDateTime::fromMSecsSinceEpoch(1'600'000'000'500, Qt::UTC), {}, std::nullopt);
    return o;
}

// The signed-in doctor's record as the context holds it after the refresh.
ObjectPtr richDoctor() {
    auto user = Object::objectWithoutDataWithClassName("_user", "aaaaaaaaaaaaaaaaaaaaaaaa");
    auto department = saved("GeneralDepartment", "dddddddddddddddddddddddd");
    department->setObject("内科", "name");
    department->setObject("group-conversation-1", "gid");
    auto conversation = Object::objectWithoutDataWithClassName("_Conversation", "cccccccccccccccccccccccc");
    auto group = saved("ChatGroup", "gggggggggggggggggggggggg");
    group->setObject(conversation, "conversation");
    group->setObject(ValueList{Object::objectWithoutDataWithClassName("UserInformation", "u1"),
                               Object::objectWithoutDataWithClassName("UserInformation", "u2")},
                     "hasUsers");
    auto head = File::fileWithId("ffffffffffffffffffffffff", "userheadimage.png",
                                 "file:///service/files/ffffffffffffffffffffffff.png", "image/png");
    head->setMetaData({{"size", 12}});

    auto doctor = saved("DoctorInformation", "0123456789abcdef01234567");
    doctor->setObject(user, "userObject");
    doctor->setObject("张医生", "name");
    doctor->setObject("审核通过", "approvalStatus");
    doctor->setObject(department, "inDepartment");
    doctor->setObject(group, "inChatGroup");
    doctor->setObject(head, "headImage");
    doctor->setObject(QDateTime::fromString("1980-02-03T04:05:06.789Z", Qt::ISODateWithMs), "birthday");
    doctor->setObject(QByteArray("\x01\x02", 2), "bytes");
    doctor->setObject(Relation{"Document"}, "documents");
    doctor->setObject(ValueMap{{"best", department}, {"n", 1}}, "extra");
    doctor->setObject(Value::null(), "cleared");
    Acl acl;
    acl.entries.insert("*", {true, false});
    acl.entries.insert("role:admin", {true, true});
    doctor->setAcl(acl);
    return doctor;
}

}  // namespace

TEST(SnapshotTest, WritesTheTypedFormOfEveryValue) {
    const QJsonObject s = richDoctor()->dictionaryForObject();
    EXPECT_EQ(s.value("__type"), "Object");
    EXPECT_EQ(s.value("className"), "DoctorInformation");
    EXPECT_EQ(s.value("objectId"), "0123456789abcdef01234567");
    EXPECT_EQ(s.value("createdAt").toObject(),
              (QJsonObject{{"__type", "Date"}, {"iso", "2020-09-13T12:26:40.000Z"}}));
    EXPECT_EQ(s.value("updatedAt").toObject().value("iso"), "2020-09-13T12:26:40.500Z");
    EXPECT_EQ(s.value("birthday").toObject(),
              (QJsonObject{{"__type", "Date"}, {"iso", "1980-02-03T04:05:06.789Z"}}));
    EXPECT_EQ(s.value("bytes").toObject(), (QJsonObject{{"__type", "Bytes"}, {"base64", "AQI="}}));
    EXPECT_EQ(s.value("documents").toObject(), (QJsonObject{{"__type", "Relation"}, {"className", "Document"}}));
    EXPECT_EQ(s.value("ACL").toObject(),
              (QJsonObject{{"*", QJsonObject{{"read", true}}},
                           {"role:admin", QJsonObject{{"read", true}, {"write", true}}}}));
    EXPECT_TRUE(s.value("cleared").isNull());
    EXPECT_EQ(s.value("headImage").toObject(),
              (QJsonObject{{"__type", "File"}, {"name", "userheadimage.png"}, {"id", "ffffffffffffffffffffffff"},
                           {"url", "file:///service/files/ffffffffffffffffffffffff.png"},
                           {"metaData", QJsonObject{{"size", 12}}}, {"mime_type", "image/png"}}));
    // A record held by a field is nested whole; inside a list or dictionary it is a pointer.
    const QJsonObject department = s.value("inDepartment").toObject();
    EXPECT_EQ(department.value("__type"), "Object");
    EXPECT_EQ(department.value("gid"), "group-conversation-1");
    EXPECT_EQ(s.value("extra").toObject().value("best").toObject(),
              (QJsonObject{{"__type", "Pointer"}, {"className", "GeneralDepartment"},
                           {"objectId", "dddddddddddddddddddddddd"}}));
    const QJsonObject group = s.value("inChatGroup").toObject();
    EXPECT_EQ(group.value("conversation").toObject().value("objectId"), "cccccccccccccccccccccccc");
    EXPECT_EQ(group.value("conversation").toObject().value("__type"), "Object");
    EXPECT_EQ(group.value("hasUsers").toArray().at(1).toObject(),
              (QJsonObject{{"__type", "Pointer"}, {"className", "UserInformation"}, {"objectId", "u2"}}));
    // The user class always says whether the number is verified.
    const QJsonObject user = s.value("userObject").toObject();
    EXPECT_EQ(user, (QJsonObject{{"__type", "Object"}, {"className", "_user"},
                                 {"objectId", "aaaaaaaaaaaaaaaaaaaaaaaa"}, {"mobilePhoneVerified", false}}));
}

TEST(SnapshotTest, RoundTripRestoresClassIdTimesFieldsAndNestedRecords) {
    const ObjectPtr doctor = richDoctor();
    const QByteArray text = QJsonDocument(doctor->dictionaryForObject()).toJson(QJsonDocument::Compact);
    const ObjectPtr back = Object::objectWithDictionary(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->className(), "DoctorInformation");
    EXPECT_EQ(back->objectId(), doctor->objectId());
    EXPECT_EQ(back->createdAt(), doctor->createdAt());
    EXPECT_EQ(back->updatedAt(), doctor->updatedAt());
    EXPECT_EQ(back->acl(), doctor->acl());
    // Every field comes back, plus the marker "__type" itself.
    QStringList expectedKeys = doctor->allKeys();
    expectedKeys << "__type";
    expectedKeys.sort();
    QStringList keys = back->allKeys();
    keys.sort();
    EXPECT_EQ(keys, expectedKeys);
    EXPECT_EQ(back->objectForKey("__type").toString(), "Object");
    for (const QString& key : doctor->allKeys())
        EXPECT_EQ(back->objectForKey(key), doctor->objectForKey(key)) << key.toStdString();
    // Nested records keep their own fields.
    const ObjectPtr department = back->objectForKey("inDepartment").toObject();
    EXPECT_EQ(department->objectForKey("gid").toString(), "group-conversation-1");
    EXPECT_EQ(department->createdAt(), doctor->createdAt());
    const ObjectPtr group = back->objectForKey("inChatGroup").toObject();
    EXPECT_EQ(group->objectForKey("conversation").toObject()->objectId(), "cccccccccccccccccccccccc");
    EXPECT_EQ(group->objectForKey("hasUsers").toList().size(), 2);
    EXPECT_EQ(back->objectForKey("headImage").toFile()->url(),
              "file:///service/files/ffffffffffffffffffffffff.png");
    EXPECT_EQ(back->objectForKey("birthday").toDate().toMSecsSinceEpoch(),
              doctor->objectForKey("birthday").toDate().toMSecsSinceEpoch());
    EXPECT_EQ(back->objectForKey("bytes").toBytes(), QByteArray("\x01\x02", 2));
    EXPECT_EQ(back->objectForKey("documents").toRelation().targetClassName, "Document");
    // A restored record has nothing pending: saving it would write nothing.
    EXPECT_TRUE(back->pendingChanges().set.isEmpty());
}

TEST(SnapshotTest, AUserSnapshotNeverCarriesPasswordOrSession) {
    auto user = Object::objectWithClassName("_user");
    user->setObject("13800000000", "username");
    user->setObject("13800000000", "mobilePhoneNumber");
    user->setPassword("hunter22");
    user->setObject("also-secret", "password");
    const QJsonObject s = user->dictionaryForObject();
    EXPECT_FALSE(s.contains("password"));
    EXPECT_FALSE(s.contains("sessionToken"));
    EXPECT_FALSE(QJsonDocument(s).toJson().contains("hunter22"));
    EXPECT_FALSE(QJsonDocument(s).toJson().contains("also-secret"));
    EXPECT_FALSE(user->dictionary().contains("password"));
    EXPECT_EQ(s.value("username"), "13800000000");
    EXPECT_EQ(s.value("mobilePhoneVerified"), false);

    QJsonObject forged = s;
    forged.insert("password", "planted");
    forged.insert("sessionToken", "planted");
    const ObjectPtr back = Object::objectWithDictionary(forged);
    EXPECT_FALSE(back->containsKey("password"));
    EXPECT_FALSE(back->containsKey("sessionToken"));
    EXPECT_EQ(back->objectForKey("username").toString(), "13800000000");
}
