#pragma once

// The demo service (`mirvale-admin init` and `seed-demo`) is made once per
// build, in a template folder beside the test programs, and every test that
// needs it takes a copy: seeding hashes every demo password at its real cost,
// which a test process per case would otherwise pay again and again.

#include <QString>

namespace testsupport {

// Fills `dataDir` (made when missing, expected empty) with a fresh copy of the
// demo service; empty on success, else what failed. The template is made on
// first use and again whenever the operator tool has been rebuilt since; test
// processes running side by side wait for the one that makes it.
QString copyDemoService(const QString& dataDir);

}  // namespace testsupport
