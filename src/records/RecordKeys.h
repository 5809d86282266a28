#pragma once

// Backend class and field names, written once. Stored data fixes them: they
// are used exactly as they stand (misspellings and case included).
namespace mirvale::keys {

// Built-in classes of the service.
inline constexpr char kUserClass[] = "_user";
inline constexpr char kInstallationClass[] = "_installation";

inline constexpr char kObjectId[] = "objectId";
inline constexpr char kCreatedAt[] = "createdAt";
inline constexpr char kUpdatedAt[] = "updatedAt";

// Chat ids the service itself speaks as (the consultation expert): no
// account takes them, and only the operator's tool speaks as them.
namespace serviceid {
inline constexpr char kConsultant[] = "doctor001";
}  // namespace serviceid

namespace user {
inline constexpr char kUsername[] = "username";
inline constexpr char kPassword[] = "password";
inline constexpr char kMobilePhoneNumber[] = "mobilePhoneNumber";
inline constexpr char kMobilePhoneVerified[] = "mobilePhoneVerified";
inline constexpr char kSessionToken[] = "sessionToken";
}  // namespace user

namespace installation {
inline constexpr char kDoctor[] = "doctor";
inline constexpr char kDeviceProfile[] = "deviceProfile";
inline constexpr char kDeviceProfileValue[] = "doctorProd";
}  // namespace installation

namespace doctor {
inline constexpr char kClass[] = "DoctorInformation";
inline constexpr char kUserObject[] = "userObject";
inline constexpr char kName[] = "name";
inline constexpr char kPhoneNumber[] = "phoneNumber";
inline constexpr char kInDepartment[] = "inDepartment";
inline constexpr char kInHospital[] = "inHospital";
inline constexpr char kInChatGroup[] = "inChatGroup";
inline constexpr char kApprovalStatus[] = "approvalStatus";
inline constexpr char kHeadImage[] = "headImage";
inline constexpr char kLevel[] = "level";
inline constexpr char kDescription[] = "description";
inline constexpr char kSpecialize[] = "specialize";
inline constexpr char kEducation[] = "education";
inline constexpr char kAchievement[] = "achievement";
inline constexpr char kAvatar[] = "avatar";

// Values of approvalStatus that carry meaning; anything else is pending.
inline constexpr char kApproved[] = "审核通过";
inline constexpr char kRefused[] = "审核未通过";
inline constexpr char kPending[] = "待审核";
}  // namespace doctor

namespace department {
inline constexpr char kClass[] = "GeneralDepartment";
inline constexpr char kName[] = "name";
inline constexpr char kDesc[] = "desc";
inline constexpr char kGid[] = "gid";
}  // namespace department

namespace hospital {
inline constexpr char kClass[] = "Hospital";
inline constexpr char kName[] = "name";
inline constexpr char kArea[] = "area";
inline constexpr char kLevel[] = "level";
}  // namespace hospital

namespace chatgroup {
inline constexpr char kClass[] = "ChatGroup";
inline constexpr char kHasUsers[] = "hasUsers";
inline constexpr char kConversation[] = "conversation";
}  // namespace chatgroup

namespace patient {
inline constexpr char kClass[] = "UserInformation";
inline constexpr char kUserObject[] = "userObject";
inline constexpr char kName[] = "name";
inline constexpr char kHeadImage[] = "headImage";
inline constexpr char kSex[] = "sex";
inline constexpr char kBirthday[] = "birthday";
inline constexpr char kIsMarried[] = "isMarried";
inline constexpr char kMedicalRecord[] = "medicalRecord";
inline constexpr char kNewDocument[] = "newDocument";
inline constexpr char kPatientName[] = "patientName";
inline constexpr char kPatientPhoneNumber[] = "patientPhoneNumber";
inline constexpr char kPatientIDNumber[] = "patientIDNumber";
inline constexpr char kType[] = "type";
}  // namespace patient

namespace member {
inline constexpr char kClass[] = "Members";
inline constexpr char kUserObject[] = "userObject";
inline constexpr char kPatientName[] = "patientName";
inline constexpr char kPatientRelationship[] = "patientRelationship";
inline constexpr char kPatientPhoneNumber[] = "patientPhoneNumber";
inline constexpr char kPatientIDNumber[] = "patientIDNumber";
inline constexpr char kNewDocument[] = "newDocument";
inline constexpr char kHeadImage[] = "headImage";
}  // namespace member

namespace document {
inline constexpr char kClass[] = "Document";
inline constexpr char kType[] = "type";
inline constexpr char kDescriptionRemark[] = "descriptionRemark";
inline constexpr char kDepartment[] = "department";
inline constexpr char kFiles[] = "files";
inline constexpr char kFile[] = "file";
inline constexpr char kOwner[] = "owner";
inline constexpr char kPatient[] = "patient";
inline constexpr char kDoctor[] = "doctor";
}  // namespace document

namespace news {
inline constexpr char kClass[] = "News";
inline constexpr char kTitle[] = "title";
inline constexpr char kDesc[] = "desc";
inline constexpr char kUrl[] = "url";
inline constexpr char kCoverImage[] = "coverImage";
inline constexpr char kDoctorId[] = "doctorId";
}  // namespace news

namespace bookable {
inline constexpr char kClass[] = "Department";
inline constexpr char kName[] = "name";
inline constexpr char kSubDepartments[] = "subDepartments";
inline constexpr char kInHospital[] = "inHospital";
inline constexpr char kHits[] = "hits";
}  // namespace bookable

namespace order {
inline constexpr char kClass[] = "Order";
inline constexpr char kOwner[] = "owner";
inline constexpr char kStatus[] = "status";
inline constexpr char kOrderId[] = "orderId";
inline constexpr char kConfirmedTime[] = "confirmedTime";
inline constexpr char kConfirmedDoctor[] = "confirmedDoctor";
inline constexpr char kExpectedTime[] = "expectedTime";
inline constexpr char kExpectedDoctor[] = "expectedDoctor";
inline constexpr char kHospital[] = "hospital";
inline constexpr char kDepartment[] = "department";
inline constexpr char kPatientName[] = "patientName";
inline constexpr char kIdNumber[] = "idNumber";
inline constexpr char kPhoneNumber[] = "phoneNumber";
inline constexpr char kIllnessInfo[] = "illnessInfo";
inline constexpr char kSeeDoctorPhone[] = "seeDoctorPhone";
inline constexpr char kSeeDoctorNumber[] = "seeDoctorNumber";

// The statuses the back office sets; any other value is shown as it is.
inline constexpr char kStatusPending[] = "待处理";
inline constexpr char kStatusBooked[] = "预约成功";
inline constexpr char kStatusVisited[] = "已就诊";
inline constexpr char kStatusFailed[] = "预约失败";
}  // namespace order

namespace agency {
inline constexpr char kClass[] = "Agency";
inline constexpr char kArea[] = "area";
inline constexpr char kName[] = "name";
inline constexpr char kPhoneNumber[] = "phoneNumber";
}  // namespace agency

namespace recommendnews {
inline constexpr char kClass[] = "RecommendNews";
inline constexpr char kNews[] = "news";
inline constexpr char kPos[] = "pos";
inline constexpr char kSliderImage[] = "sliderImage";
}  // namespace recommendnews

}  // namespace mirvale::keys
