#pragma once

// The one reset of every process-wide object, which every fixture calls as it
// sets up and as it tears down, so no test meets what another left behind.
// A test program links only some layers; the build says which
// (MIRVALE_TESTS_LINK_UI, _BACKEND, _REALTIME, _CHATKIT, _SETUP, _CORE).

#ifdef MIRVALE_TESTS_LINK_UI
#include "ui/Device.h"
#include "ui/ImageLoader.h"
#include "ui/KeyValueCache.h"
#include "ui/MessageBar.h"
#include "ui/ScrollView.h"
#include "ui/Tint.h"
#include "ui/WebView.h"
#endif
#ifdef MIRVALE_TESTS_LINK_BACKEND
#include "backend/Client.h"
#endif
#ifdef MIRVALE_TESTS_LINK_REALTIME
#include "realtime/Client.h"
#include "realtime/Store.h"
#endif
#ifdef MIRVALE_TESTS_LINK_CHATKIT
#include "chatkit/ChatKit.h"
#endif
#if defined(MIRVALE_TESTS_LINK_BACKEND) || defined(MIRVALE_TESTS_LINK_REALTIME)
#include "servicewatch/ServiceLogLimit.h"
#endif
#if defined(MIRVALE_TESTS_LINK_BACKEND) || defined(MIRVALE_TESTS_LINK_CHATKIT)
#include "background/BackgroundPriority.h"
#endif
#ifdef MIRVALE_TESTS_LINK_SETUP
#include "setup/AppSettings.h"
#endif
#ifdef MIRVALE_TESTS_LINK_CORE
#include "chat/ChatServiceSetup.h"
#include "chat/ParticipantProfiles.h"
#include "shell/HudHelper.h"
#include "shell/VARQAPPContext.h"
#endif

namespace testsupport {

// The bound on each wait of the code under test (a read, a wait for another
// connection's write, a realtime command's answer) in every test program: a
// test that does not test a bound must not fail because the machine it
// shares is busy. Reads the tests make take milliseconds on a quiet machine
// and seconds on one loaded several times over; a minute is far above that,
// and still well under the 120 s a test may take, so a wait that never ends
// fails as its own error, not as the program cut off. The tests of a bound
// set their own short one.
inline constexpr int kProcessBoundMs = 60000;

inline void useProcessBounds() {
#if defined(MIRVALE_TESTS_LINK_BACKEND) || defined(MIRVALE_TESTS_LINK_CHATKIT)
    // The code under test's background threads keep the test's own priority:
    // lowered, they got a tenth of a core shared with other work, and a read
    // of 2 s took 86 s. The tests of the priority lower them again.
    background::setNiceOffset(0);
#endif
#ifdef MIRVALE_TESTS_LINK_BACKEND
    backend::Client::setDefaultReadBoundMs(kProcessBoundMs);
    backend::ServiceEngine::setDefaultBusyTimeoutMs(kProcessBoundMs);
#endif
#ifdef MIRVALE_TESTS_LINK_REALTIME
    realtime::Store::setBusyTimeoutMs(kProcessBoundMs);
    realtime::Client::setTimeoutIntervalInSeconds(kProcessBoundMs / 1000.0);
#endif
}

// Before the first test: not every client is made under a fixture.
[[maybe_unused]] static const bool processBoundsAtStart = (useProcessBounds(), true);

inline void resetProcessState() {
    useProcessBounds();
#ifdef MIRVALE_TESTS_LINK_CORE
    mirvale::ChatServiceSetup::setSharedInstance(nullptr);
    mirvale::forgetParticipantProfiles();
    auto& context = mirvale::VARQAPPContext::sharedAppContext();
    context.setCurrentUser(nullptr);
    context.setCurrentUserInformation(nullptr);
    mirvale::HudHelper::getInstance().setWindow(nullptr);
#endif
#ifdef MIRVALE_TESTS_LINK_SETUP
    mirvale::AppSettings::setCurrent({});
#endif
#ifdef MIRVALE_TESTS_LINK_CHATKIT
    chatkit::ChatKit::destroySharedInstance();
#endif
#ifdef MIRVALE_TESTS_LINK_BACKEND
    if (auto* client = backend::Client::defaultClient()) client->waitForIdle();
    backend::Client::setDefaultClient(nullptr);
#endif
#if defined(MIRVALE_TESTS_LINK_BACKEND) || defined(MIRVALE_TESTS_LINK_REALTIME)
    // A checkpoint still to run would open the folder the test is about to remove.
    servicewatch::ServiceLogLimit::waitForCheckpoints();
#endif
#ifdef MIRVALE_TESTS_LINK_REALTIME
    realtime::Client::setDefaultConfiguration({});
    realtime::Client::setUserOptions({});
#endif
#ifdef MIRVALE_TESTS_LINK_UI
    ui::MessageBar::hideAll();
    ui::KeyValueCache::resetShared();
    ui::ImageLoader::shared().setLocalFolders({});
    ui::Device::setSystemVersion({});
    ui::WebView::setFactory({});
    ui::ScrollView::setAnimationsEnabled(true);
    ui::Tint::setDefaultColor(ui::Tint::kToolkitDefault);
#endif
}

}  // namespace testsupport
