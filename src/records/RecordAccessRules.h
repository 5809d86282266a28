#pragma once

// Who may read and write the app's records: the table the service enforces.
//
// Reads. A client reads only what its screens need:
//   catalogues (GeneralDepartment, Hospital, Department, Agency, News,
//   RecommendNews)             anyone, signed in or not
//   DoctorInformation          its doctor: whole; others: the public profile
//                              (name, photo, title, texts, department,
//                              hospital), and signed-in users also its user and
//                              phone number (chat participants are looked up
//                              by them), the number only when it is its
//                              user's user name
//   _user                      its user: whole; an approved doctor: the user
//                              name of a patient in the doctor's chat group
//                              (the patient's chat id); nobody else
//   ChatGroup                  the approved doctor whose group it is
//   UserInformation, Members   their user, and the approved doctor whose chat
//                              group holds that patient
//   Document                   the user whose record its owner or member is,
//                              and the approved doctor whose chat group holds
//                              that patient
//   Order                      the user whose record its owner is, and its
//                              confirmed doctor when approved
//   _installation, others      nobody but the service
//
// Writes. The service side (the operator's tool) writes anything; clients:
//   class                   create                          change / delete
//   catalogues, ChatGroup   never                           never
//   _user                   only by sign-up                 own row; never password, username,
//                                                           mobilePhoneNumber, mobilePhoneVerified;
//                                                           no delete
//   DoctorInformation       signed in, userObject = self,   own row, which stays own; never
//                           the user's first one            approvalStatus, inChatGroup, type
//                                                           (the membership it carries as the
//                                                           user's patient profile); phoneNumber
//                                                           only the user's own user name
//   UserInformation,        signed in, userObject = self    owner: any key (UserInformation: never
//   Members                 (UserInformation: the user's    type); a doctor who may read it:
//                           first one)                      only clearing newDocument; only the
//                                                           service sets newDocument
//   Document                an approved doctor of the patient's group, as its author (`doctor`
//                           = the doctor's record), for a patient of the group; or, without an
//                           author, the user whose record `owner` (and member `patient`) is; a
//                           change or delete passes the same test on the stored row
//   Order                   signed in, `owner` is a record  the creator; never status, orderId,
//                           of the user                     confirmedTime, confirmedDoctor
//   _installation           anyone (bound to the device     its device; `doctor` only the user's
//                           that made it)                   own DoctorInformation, and it leaves
//                                                           every other installation; no delete
//   any other class         signed in                       the creator
//   files                   signed in                       (files are never changed)
//
// "A record of the user" is one whose `userObject` points to the user. A
// user's user name is the number it signed up with; no sign-up takes the ids
// the service itself speaks as (the consultation expert's).
//
// Bounds. A client's texts are held to the service's bounds (WriteBounds),
// and these keys to the app's own: names and other short texts (one line, no
// control or direction characters, at most 100 characters): DoctorInformation
// name, phoneNumber, level and its patient-profile keys; UserInformation name,
// sex, isMarried, patientName, patientIDNumber, patientPhoneNumber; Members
// patientName, patientRelationship, patientPhoneNumber, patientIDNumber; Order
// patientName, idNumber, phoneNumber, seeDoctorPhone, seeDoctorNumber;
// Document type (at most 20). The forms' limits: DoctorInformation
// description 50, specialize, education and achievement 500; Order
// illnessInfo 500.

#include <memory>

#include "backend/AccessRules.h"

namespace mirvale {

class RecordAccessRules {
public:
    // From this many profiles in one read (the group's own patients, included
    // with it), a doctor's group is read whole, in one parse, rather than
    // asked about profile by profile by index.
    static constexpr int kWholeGroupBatch = 500;

    static std::shared_ptr<const backend::AccessRuleTable> table();
    // Makes the table the default of every service this process opens.
    static void install();
};

}  // namespace mirvale
