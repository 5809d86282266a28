/*
 * Tests how a translator helper builds typed models from a backend dictionary: classes are found
 * by a registered name, properties read keys, and values of the wrong type make the whole result
 * null. A small local model shows how a key table renames and excludes keys, and app models
 * (department, user information, order, hospital) are checked against typed values. The tests also
 * cover when a pointer becomes a name, when a day becomes text, when a nested model is built, and
 * the rule that the mapping never sets a model's record. The fixture registers the local model
 * before each test, so it can be translated by name.
 */
#include <gtest/gtest.h>

#include "backend/Object.h"
#include "records/PatientSideModels.h"
#include "records/VARQTranslatorHelper.h"

using mirvale::MappingModel;
using mirvale::VARQSubscribeDepartmentModel;
using mirvale::VARQTranslatorHelper;
using mirvale::VARQUserInformationModel;

// A model with a key table: `title` comes from "name", `note` is never read,
// `desc` comes from its own name.
class ModelMappingTestModel : public mirvale::RBackendObjectModel {
public:
    QString title;
    QString note;
    QString desc;

    // Only the properties listed here are filled; the key table then decides which dictionary key
    // feeds each one.
    std::vector<Property> properties() const override {
        using M = ModelMappingTestModel;
        return {{QStringLiteral("title"), stringReader(&M::title)},
                {QStringLiteral("note"), stringReader(&M::note)},
                {QStringLiteral("desc"), stringReader(&M::desc)}};
    }
    // When a property is mapped to another key, its own name is not read at all, so the
    // dictionary's "title" entry below is ignored and only "name" feeds `title`.
    KeyTable keyTable() const override {
        return {{QStringLiteral("title"), QStringLiteral("name")},
                {QStringLiteral("note"), std::nullopt}};
    }
};

struct ModelMappingTest : ::testing::Test {
    // gtest builds a new fixture for each test, so this registration runs before every test body;
    // without it, the name "ModelMappingTestModel" would not resolve to a class.
    ModelMappingTest() {
        VARQTranslatorHelper::registerClass(QStringLiteral("ModelMappingTestModel"), [] {
            return std::make_shared<ModelMappingTestModel>();
        });
    }
};

TEST_F(ModelMappingTest, DepartmentRecordMapsByOwnNamesAndKeepsTheRecordTheCallerSets) {
    auto record = backend::Object::objectWithClassName(QStringLiteral("Department"));
    // setObject takes the value first and the key second, the reverse of a map insert.
    record->setObject(QStringLiteral("内科"), QStringLiteral("name"));
    record->setObject(backend::ValueList{QStringLiteral("心内科"), QStringLiteral("消化内科")},
                      QStringLiteral("subDepartments"));
    record->setObject(qint64(12), QStringLiteral("hits"));
    record->setObject(backend::Object::objectWithoutDataWithClassName(
                          QStringLiteral("Hospital"), QStringLiteral("h1")),
                      QStringLiteral("inHospital"));  // an extra key: ignored

    // translate<T> resolves the class by the given name, fills it from the dictionary, and returns
    // a typed pointer, or null when any value does not fit.
    auto model = VARQTranslatorHelper::translate<VARQSubscribeDepartmentModel>(
        record->dictionary(), QStringLiteral("VARQSubscribeDepartmentModel"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name, QStringLiteral("内科"));
    EXPECT_EQ(model->subDepartments, (QStringList{QStringLiteral("心内科"), QStringLiteral("消化内科")}));
    EXPECT_EQ(model->hits, 12);
    // The dictionary holds no key for the record, so the mapping leaves this pointer empty; the
    // caller is expected to attach the record afterwards.
    EXPECT_EQ(model->departmentObject, nullptr);
}

TEST_F(ModelMappingTest, KeyTableRenamesAndExcludesAndMissingFieldsStayEmpty) {
    // Each key probes one rule: "name" feeds `title` through the key table, "title" and "note"
    // must be ignored, and "object" must not reach the record pointer.
    const backend::ValueMap fields{{QStringLiteral("name"), QStringLiteral("协和医院")},
                                   {QStringLiteral("title"), QStringLiteral("not this")},
                                   {QStringLiteral("note"), QStringLiteral("never read")},
                                   {QStringLiteral("object"), QStringLiteral("not the record")}};
    auto model = VARQTranslatorHelper::translate<ModelMappingTestModel>(
        fields, QStringLiteral("ModelMappingTestModel"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->title, QStringLiteral("协和医院"));
    EXPECT_TRUE(model->note.isEmpty());
    EXPECT_TRUE(model->desc.isEmpty());  // missing: no error
    EXPECT_EQ(model->object(), nullptr);  // the mapping never fills the record

    auto record = backend::Object::objectWithClassName(QStringLiteral("Hospital"));
    // Setting the record is the caller's job and only this call fills object(); the pointer read
    // back is the same record that was passed in.
    model->setObject(record);
    EXPECT_EQ(model->object(), record);
}

TEST_F(ModelMappingTest, ValuesThatDoNotFitGiveNoModel) {
    const QString department = QStringLiteral("VARQSubscribeDepartmentModel");
    struct Case {
        const char* what;
        backend::ValueMap fields;
        bool mapped;
    };
    // Counts accept only whole numbers: 3.0 passes while 1.5 and the text "12" fail. Strings and
    // lists of strings reject numbers, a stored null leaves a field empty without failing, and an
    // empty dictionary still gives a model.
    const Case cases[] = {
        {"text count", {{QStringLiteral("hits"), QStringLiteral("12")}}, false},
        {"fractional count", {{QStringLiteral("hits"), 1.5}}, false},
        {"whole double count", {{QStringLiteral("hits"), 3.0}}, true},
        {"number as name", {{QStringLiteral("name"), qint64(3)}}, false},
        {"list with a number", {{QStringLiteral("subDepartments"),
                                 backend::ValueList{QStringLiteral("a"), qint64(1)}}}, false},
        {"name not a list", {{QStringLiteral("subDepartments"), QStringLiteral("a")}}, false},
        {"stored null", {{QStringLiteral("name"), backend::Value::null()}}, true},
        {"empty dictionary", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The untyped entry point returns a base pointer, so each case only checks whether a model
        // was produced.
        EXPECT_EQ(VARQTranslatorHelper::translateModelFromJSON(c.fields, department) != nullptr,
                  c.mapped);
    }
    // An unregistered name gives no model even for the empty dictionary, which maps for a
    // registered name.
    EXPECT_EQ(VARQTranslatorHelper::translateModelFromJSON({}, QStringLiteral("NoSuchModel")),
              nullptr);
}

TEST_F(ModelMappingTest, UserInformationModelReadsEveryKeyByItsOwnName) {
    const QDateTime birthday(QDate(1985, 3, 15), QTime(9, 30));
    const backend::ValueMap full{{QStringLiteral("patientName"), QStringLiteral("张三")},
                                 {QStringLiteral("patientPhoneNumber"), QStringLiteral("13900000009")},
                                 {QStringLiteral("sex"), QStringLiteral("保密")},
                                 {QStringLiteral("name"), QStringLiteral("王医生")},
                                 {QStringLiteral("type"), QStringLiteral("VIP2")},
                                 {QStringLiteral("patientIDNumber"), QStringLiteral("11010119850315002X")},
                                 {QStringLiteral("isMarried"), QStringLiteral("未婚")},
                                 {QStringLiteral("birthday"), birthday}};
    auto model = VARQTranslatorHelper::translate<VARQUserInformationModel>(
        full, QStringLiteral("VARQUserInformationModel"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->patientName, QStringLiteral("张三"));
    EXPECT_EQ(model->patientPhoneNumber, QStringLiteral("13900000009"));
    EXPECT_EQ(model->sex, QStringLiteral("保密"));
    EXPECT_EQ(model->name, QStringLiteral("王医生"));
    EXPECT_EQ(model->type, QStringLiteral("VIP2"));
    EXPECT_EQ(model->patientIDNumber, QStringLiteral("11010119850315002X"));
    EXPECT_EQ(model->isMarried, QStringLiteral("未婚"));
    EXPECT_EQ(model->birthday, birthday);

    // No type: not a member; a birthday that is not a date gives no model.
    auto noType = VARQTranslatorHelper::translate<VARQUserInformationModel>(
        {{QStringLiteral("name"), QStringLiteral("王医生")}}, QStringLiteral("VARQUserInformationModel"));
    ASSERT_TRUE(noType);
    EXPECT_TRUE(noType->type.isEmpty());
    EXPECT_FALSE(noType->birthday.isValid());
    // A birthday given as text is not parsed into a date; the wrong type fails the whole model.
    EXPECT_EQ(VARQTranslatorHelper::translateModelFromJSON({{QStringLiteral("birthday"), QStringLiteral("1985-03-15")}},
                                                          QStringLiteral("VARQUserInformationModel")),
              nullptr);
}

TEST_F(ModelMappingTest, OrderModelTakesDaysAsTextNamesOfPointersAndTheOwnersModel) {
    auto hospital = backend::Object::objectWithoutDataWithClassName(QStringLiteral("Hospital"), QStringLiteral("h1"));
    hospital->setObject(QStringLiteral("协和医院"), QStringLiteral("name"));
    auto department = backend::Object::objectWithoutDataWithClassName(QStringLiteral("Department"), QStringLiteral("d1"));
    department->setObject(QStringLiteral("心内科"), QStringLiteral("name"));
    auto owner = backend::Object::objectWithoutDataWithClassName(QStringLiteral("DoctorInformation"), QStringLiteral("o1"));
    owner->setObject(QStringLiteral("李四"), QStringLiteral("patientName"));
    owner->setObject(QStringLiteral("VIP3"), QStringLiteral("type"));
    const auto notIncluded = [](const char* cls) {
        return backend::Object::objectWithoutDataWithClassName(QString::fromUtf8(cls), QStringLiteral("x"));
    };
    // Midnight of the day in the device's zone, as the booking form stores it;
    // a late hour must not move it to the next day in the same zone.
    const QDateTime booked(QDate(2016, 3, 5), QTime(0, 0));
    // 23:59 is the last minute of the day, so any conversion through another zone would push the
    // day to the 7th in zones behind UTC; the expected text "2016-03-06" pins the day to the
    // device's zone.
    const QDateTime lateConfirmed(QDate(2016, 3, 6), QTime(23, 59));

    struct Case {
        const char* what;
        backend::ValueMap fields;
        bool mapped;
        // The two times are expected as "yyyy-MM-dd" text, and hospital and department as the
        // names read from the pointed-to records.
        QString status, expectedTime, confirmedTime, hospital, department;
        qint64 orderId;
        // An empty name, unlike "-", expects an owner model that exists but has no patientName, as
        // in the case of an owner that is not included.
        QString ownerName;  // "-" for no owner model
    };
    // The first case passes full records and expects names, day texts and the owner's model. The
    // next two cover absent fields and pointers without data, and the last three show that a day,
    // a hospital or an order number stored as text fails the whole order.
    const QList<Case> cases = {
        {"a booked order with everything included",
         {{QStringLiteral("status"), QStringLiteral("预约成功")},
          {QStringLiteral("orderId"), qint64(2016030500001)},
          {QStringLiteral("expectedTime"), booked},
          {QStringLiteral("confirmedTime"), lateConfirmed},
          {QStringLiteral("hospital"), hospital},
          {QStringLiteral("department"), department},
          {QStringLiteral("owner"), owner}},
         true, QStringLiteral("预约成功"), QStringLiteral("2016-03-05"), QStringLiteral("2016-03-06"),
         QStringLiteral("协和医院"), QStringLiteral("心内科"), 2016030500001, QStringLiteral("李四")},
        {"a new order: no status, number, days or owner",
         {{QStringLiteral("expectedDoctor"), QStringLiteral("王医生")}},
         true, {}, {}, {}, {}, {}, 0, QStringLiteral("-")},
        {"pointers not included carry no names",
         {{QStringLiteral("hospital"), notIncluded("Hospital")}, {QStringLiteral("department"), notIncluded("Department")},
          {QStringLiteral("owner"), notIncluded("DoctorInformation")}},
         true, {}, {}, {}, {}, {}, 0, QString()},
        {"a day stored as text", {{QStringLiteral("expectedTime"), QStringLiteral("2016-03-05")}}, false, {}, {}, {}, {}, {}, 0, {}},
        {"a hospital stored as text", {{QStringLiteral("hospital"), QStringLiteral("协和医院")}}, false, {}, {}, {}, {}, {}, 0, {}},
        {"an order number as text", {{QStringLiteral("orderId"), QStringLiteral("12")}}, false, {}, {}, {}, {}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = VARQTranslatorHelper::translate<mirvale::VARQOrderModel>(c.fields, QStringLiteral("VARQOrderModel"));
        // ASSERT inside the loop stops the whole test at the first case whose mapping result
        // differs; SCOPED_TRACE names that case in the failure.
        ASSERT_EQ(model != nullptr, c.mapped);
        if (!model) continue;
        EXPECT_EQ(model->status, c.status);
        EXPECT_EQ(model->orderId, c.orderId);
        EXPECT_EQ(model->expectedTime, c.expectedTime);
        EXPECT_EQ(model->confirmedTime, c.confirmedTime);
        EXPECT_EQ(model->hospital, c.hospital);
        EXPECT_EQ(model->department, c.department);
        if (c.ownerName == QStringLiteral("-")) {
            EXPECT_EQ(model->userInformationModel, nullptr);
        } else {
            ASSERT_TRUE(model->userInformationModel);
            EXPECT_EQ(model->userInformationModel->patientName, c.ownerName);
        }
    }
    // A second translation checks that the nested owner model reads more than the name: the
    // owner's "type" must also come through.
    auto booked2 = VARQTranslatorHelper::translate<mirvale::VARQOrderModel>(
        {{QStringLiteral("owner"), owner}}, QStringLiteral("VARQOrderModel"));
    ASSERT_TRUE(booked2 && booked2->userInformationModel);
    EXPECT_EQ(booked2->userInformationModel->type, QStringLiteral("VIP3"));
}

TEST_F(ModelMappingTest, HospitalsMapByNameAndThePatientModelCopiesAMember) {
    auto hospital = VARQTranslatorHelper::translate<mirvale::VARQSubscribeHospitalsModel>(
        {{QStringLiteral("name"), QStringLiteral("协和医院")},
         {QStringLiteral("level"), QStringLiteral("三甲")},
         {QStringLiteral("area"), QStringLiteral("东城区")}},
        QStringLiteral("VARQSubscribeHospitalsModel"));
    ASSERT_TRUE(hospital);
    EXPECT_EQ(hospital->name, QStringLiteral("协和医院"));
    EXPECT_EQ(hospital->level, QStringLiteral("三甲"));
    EXPECT_EQ(hospital->area, QStringLiteral("东城区"));
    // Like the test model, a hospital mapped from a dictionary has no record attached.
    EXPECT_EQ(hospital->object(), nullptr);

    auto member = backend::Object::objectWithoutDataWithClassName(QStringLiteral("Members"), QStringLiteral("m1"));
    member->setObject(QStringLiteral("陈小宝"), QStringLiteral("patientName"));
    member->setObject(QStringLiteral("儿子"), QStringLiteral("patientRelationship"));
    member->setObject(QStringLiteral("13900000001"), QStringLiteral("patientPhoneNumber"));
    member->setObject(QStringLiteral("11010120100601001X"), QStringLiteral("patientIDNumber"));
    // withMember copies the four patient fields from the member record and keeps the member itself
    // as object(); a null member gives no model, as checked below.
    auto patient = mirvale::RSubscribePatientModel::withMember(member);
    ASSERT_TRUE(patient);
    EXPECT_EQ(patient->patientName, QStringLiteral("陈小宝"));
    EXPECT_EQ(patient->patientRelationship, QStringLiteral("儿子"));
    EXPECT_EQ(patient->patientPhoneNumber, QStringLiteral("13900000001"));
    EXPECT_EQ(patient->patientIDNumber, QStringLiteral("11010120100601001X"));
    EXPECT_EQ(patient->object(), member);
    EXPECT_EQ(mirvale::RSubscribePatientModel::withMember(nullptr), nullptr);
}

TEST_F(ModelMappingTest, CollectionNeedsAListOfDictionaries) {
    const QString name = QStringLiteral("VARQSubscribeDepartmentModel");
    const backend::ValueMap one{{QStringLiteral("name"), QStringLiteral("外科")}};
    const backend::ValueMap two{{QStringLiteral("name"), QStringLiteral("儿科")}};

    // The collection entry point takes a list value whose items must all be dictionaries; the
    // models come back in list order as base pointers.
    auto models = VARQTranslatorHelper::translateCollectionFromJSON(backend::ValueList{one, two}, name);
    ASSERT_TRUE(models);
    ASSERT_EQ(models->size(), 2);
    // The cast is needed because the collection holds base pointers; item 1 is the second
    // dictionary, "儿科", which confirms the order is kept.
    EXPECT_EQ(std::dynamic_pointer_cast<VARQSubscribeDepartmentModel>(models->at(1))->name,
              QStringLiteral("儿科"));

    // A single dictionary is not a list, so the whole collection fails.
    EXPECT_FALSE(VARQTranslatorHelper::translateCollectionFromJSON(one, name));
    // One item that is not a dictionary fails the whole collection, even though the other item
    // maps.
    EXPECT_FALSE(VARQTranslatorHelper::translateCollectionFromJSON(
        backend::ValueList{one, QStringLiteral("not a dictionary")}, name));
    // An empty list is valid input and gives an empty collection, not a null one.
    auto empty = VARQTranslatorHelper::translateCollectionFromJSON(backend::ValueList{}, name);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}
