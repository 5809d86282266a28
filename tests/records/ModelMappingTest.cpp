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

    std::vector<Property> properties() const override {
        using M = ModelMappingTestModel;
        return {{QStringLiteral("title"), stringReader(&M::title)},
                {QStringLiteral("note"), stringReader(&M::note)},
                {QStringLiteral("desc"), stringReader(&M::desc)}};
    }
    KeyTable keyTable() const override {
        return {{QStringLiteral("title"), QStringLiteral("name")},
                {QStringLiteral("note"), std::nullopt}};
    }
};

struct ModelMappingTest : ::testing::Test {
    ModelMappingTest() {
        VARQTranslatorHelper::registerClass(QStringLiteral("ModelMappingTestModel"), [] {
            return std::make_shared<ModelMappingTestModel>();
        });
    }
};

TEST_F(ModelMappingTest, DepartmentRecordMapsByOwnNamesAndKeepsTheRecordTheCallerSets) {
    auto record = backend::Object::objectWithClassName(QStringLiteral("Department"));
    record->setObject(QStringLiteral("内科"), QStringLiteral("name"));
    record->setObject(backend::ValueList{QStringLiteral("心内科"), QStringLiteral("消化内科")},
                      QStringLiteral("subDepartments"));
    record->setObject(qint64(12), QStringLiteral("hits"));
    record->setObject(backend::Object::objectWithoutDataWithClassName(
                          QStringLiteral("Hospital"), QStringLiteral("h1")),
                      QStringLiteral("inHospital"));  // an extra key: ignored

    auto model = VARQTranslatorHelper::translate<VARQSubscribeDepartmentModel>(
        record->dictionary(), QStringLiteral("VARQSubscribeDepartmentModel"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name, QStringLiteral("内科"));
    EXPECT_EQ(model->subDepartments, (QStringList{QStringLiteral("心内科"), QStringLiteral("消化内科")}));
    EXPECT_EQ(model->hits, 12);
    EXPECT_EQ(model->departmentObject, nullptr);
}

TEST_F(ModelMappingTest, KeyTableRenamesAndExcludesAndMissingFieldsStayEmpty) {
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
        EXPECT_EQ(VARQTranslatorHelper::translateModelFromJSON(c.fields, department) != nullptr,
                  c.mapped);
    }
    EXPECT_EQ(VARQTranslatorHelper::translateModelFromJSON({}, QStringLiteral("NoSuchModel")),
              nullptr);
}

TEST_F(ModelMappingTest, UserInformationModelReadsTheMembershipType) {
    for (const auto& [stored, expected] :
         {std::pair{backend::Value(QStringLiteral("VIP2")), QStringLiteral("VIP2")},
          std::pair{backend::Value(), QString()}}) {
        backend::ValueMap fields{{QStringLiteral("name"), QStringLiteral("王医生")}};
        if (!stored.isUndefined()) fields.insert(QStringLiteral("type"), stored);
        auto model = VARQTranslatorHelper::translate<VARQUserInformationModel>(
            fields, QStringLiteral("VARQUserInformationModel"));
        ASSERT_TRUE(model);
        EXPECT_EQ(model->type, expected);
    }
}

TEST_F(ModelMappingTest, CollectionNeedsAListOfDictionaries) {
    const QString name = QStringLiteral("VARQSubscribeDepartmentModel");
    const backend::ValueMap one{{QStringLiteral("name"), QStringLiteral("外科")}};
    const backend::ValueMap two{{QStringLiteral("name"), QStringLiteral("儿科")}};

    auto models = VARQTranslatorHelper::translateCollectionFromJSON(backend::ValueList{one, two}, name);
    ASSERT_TRUE(models);
    ASSERT_EQ(models->size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<VARQSubscribeDepartmentModel>(models->at(1))->name,
              QStringLiteral("儿科"));

    EXPECT_FALSE(VARQTranslatorHelper::translateCollectionFromJSON(one, name));
    EXPECT_FALSE(VARQTranslatorHelper::translateCollectionFromJSON(
        backend::ValueList{one, QStringLiteral("not a dictionary")}, name));
    auto empty = VARQTranslatorHelper::translateCollectionFromJSON(backend::ValueList{}, name);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}
