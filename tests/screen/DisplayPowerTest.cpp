// SPDX-License-Identifier: GPL-3.0-or-later
// The display's power: the way each platform gets, and the wlroots protocol
// spoken to a stand-in compositor that records what it is asked.
#include "screen/DisplayPower.h"

#include <stdlib.h>
#include <wayland-server.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "EventLoop.h"
#include "dpms-server-protocol.h"
#include "wlr-output-power-management-unstable-v1-server-protocol.h"

namespace kalivue {
namespace {

// The platform's way, as the script that runs the test under a display
// expects it (Xvfb and weston offer none); "none" offscreen.
TEST(DisplayPowerTest, ThePlatformGetsItsWayOrNone) {
  // The script names the way it expects in the variable. Without it the test expects "none", which
  // is still an object with a name and not a null pointer.
  const QByteArray expected =
      qEnvironmentVariableIsSet("KALIVUE_DISPLAY_POWER") ? qgetenv("KALIVUE_DISPLAY_POWER") : QByteArray("none");
  EXPECT_TRUE(QGuiApplication::platformName().startsWith(qEnvironmentVariable("QT_QPA_PLATFORM", "offscreen")));
  std::unique_ptr<DisplayPower> power = MakeDisplayPower();
  ASSERT_TRUE(power);
  EXPECT_EQ(power->Name(), expected.toStdString()) << "platform " << QGuiApplication::platformName().toStdString();
  if (expected == "none") {
    EXPECT_FALSE(MakeX11DisplayPower());
  }
  // Both calls have to be harmless when there is no way to control the power. Off comes first so
  // that a real display is left on.
  power->SetDisplayOn(false);
  power->SetDisplayOn(true);
}

enum class Offer { Nothing, Wlr, Kwin };

// A compositor with outputs and the power protocol it offers, on a thread of
// its own. It refuses the first wlroots power object of the output `refused`
// (-1: none), as when another client holds it.
class StandInCompositor {
 public:
  // The runtime folder is set first because the socket is created in it. WAYLAND_DISPLAY then
  // leads clients of this process to that socket. Outputs and protocol are added before the thread
  // starts; from then on only that thread works on the display, as libwayland's server side takes
  // no locks of its own.
  StandInCompositor(int outputs, Offer offer, int refused = -1) : refused_(refused) {
    EXPECT_TRUE(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    display_ = wl_display_create();
    const char* socket = wl_display_add_socket_auto(display_);
    EXPECT_NE(socket, nullptr);
    qputenv("WAYLAND_DISPLAY", socket);
    for (int i = 0; i < outputs; ++i) AddOutputNow();
    if (offer == Offer::Wlr) wl_global_create(display_, &zwlr_output_power_manager_v1_interface, 1, this, &BindWlr);
    if (offer == Offer::Kwin) wl_global_create(display_, &org_kde_kwin_dpms_manager_interface, 1, this, &BindKwin);
    thread_ = std::thread([this] {
      wl_event_loop* loop = wl_display_get_event_loop(display_);
      while (!stop_) {
        // The count falls only after the announcement is flushed, so when AddOutput() sees zero
        // the new output is already on its way to connected clients.
        for (; pendingOutputs_ > 0; --pendingOutputs_) {
          AddOutputNow();
          wl_display_flush_clients(display_);
        }
        wl_display_flush_clients(display_);
        // Waits 10 ms at most, so that a stop or a new output asked for by the test's thread is
        // soon noticed.
        wl_event_loop_dispatch(loop, 10);
      }
    });
  }

  // The thread must have ended before the display it uses is destroyed. Removing the variable
  // keeps later tests from looking for this socket.
  ~StandInCompositor() {
    stop_ = true;
    thread_.join();
    wl_display_destroy(display_);
    qunsetenv("WAYLAND_DISPLAY");
  }

  // Plugged in on the compositor's thread; returns once it is announced.
  void AddOutput() {
    ++pendingOutputs_;
    while (pendingOutputs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // (output, on) for each mode asked, in order; then forgotten.
  std::vector<std::pair<int, bool>> TakeModes() {
    std::lock_guard lock(mutex_);
    return std::exchange(modes_, {});
  }

 private:
  // The user data of one power object. The resource owns it, and the destroy callback set in
  // MakePower() frees it.
  struct Power {
    StandInCompositor* compositor;
    int output;
    bool refused;
  };

  void AddOutputNow() {
    // The global keeps a pointer to the index, so each index has its own allocation: plain ints in
    // the vector would move when it grows. The size before the insertion is the index, so the
    // first output is 0.
    outputIndices_.push_back(std::make_unique<int>(static_cast<int>(outputIndices_.size())));
    wl_global_create(display_, &wl_output_interface, 1, outputIndices_.back().get(), &BindOutput);
  }

  static void BindOutput(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
    // Version 1 of wl_output has no requests, so no handlers are needed. The user data is the
    // index that MakePower() reads back.
    wl_resource_set_implementation(resource, nullptr, data, nullptr);
  }

  static void BindWlr(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    // Static because libwayland keeps the pointer and does not copy the table. The handlers must
    // follow the order of the requests in the protocol.
    static const struct zwlr_output_power_manager_v1_interface manager = {&GetWlrPower, &Destroy};
    wl_resource* resource =
        wl_resource_create(client, &zwlr_output_power_manager_v1_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &manager, data, nullptr);
  }

  static void BindKwin(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    static const struct org_kde_kwin_dpms_manager_interface manager = {&GetKwinPower};
    wl_resource* resource =
        wl_resource_create(client, &org_kde_kwin_dpms_manager_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &manager, data, nullptr);
  }

  static wl_resource* MakePower(wl_client* client, wl_resource* manager, const wl_interface* interface,
                                const void* implementation, std::uint32_t id, wl_resource* output) {
    // Joins the two kinds of user data: the manager's leads to the compositor, the output's to its
    // index. Both go into the new Power, by which a later mode request is recorded for the right
    // output.
    auto* self = static_cast<StandInCompositor*>(wl_resource_get_user_data(manager));
    const int index = *static_cast<int*>(wl_resource_get_user_data(output));
    wl_resource* resource = wl_resource_create(client, interface, 1, id);
    auto* state = new Power{self, index, false};
    wl_resource_set_implementation(resource, implementation, state,
                                   [](wl_resource* r) { delete static_cast<Power*>(wl_resource_get_user_data(r)); });
    return resource;
  }

  static void GetWlrPower(wl_client* client, wl_resource* manager, std::uint32_t id, wl_resource* output) {
    static const struct zwlr_output_power_v1_interface power = {&SetWlrMode, &Destroy};
    wl_resource* resource = MakePower(client, manager, &zwlr_output_power_v1_interface, &power, id, output);
    auto* state = static_cast<Power*>(wl_resource_get_user_data(resource));
    // Refuses once: resetting the field lets the next power object for this output work. The
    // refused resource lives on until the client destroys it, and the flag makes Record() pass
    // over its modes.
    if (state->output == state->compositor->refused_) {
      state->compositor->refused_ = -1;
      state->refused = true;
      zwlr_output_power_v1_send_failed(resource);
    }
  }

  static void GetKwinPower(wl_client* client, wl_resource* manager, std::uint32_t id, wl_resource* output) {
    static const struct org_kde_kwin_dpms_interface power = {&SetKwinMode, &Destroy};
    wl_resource* resource = MakePower(client, manager, &org_kde_kwin_dpms_interface, &power, id, output);
    // Tells the client at once that the output can be controlled and is on; "done" closes this
    // group of events.
    org_kde_kwin_dpms_send_supported(resource, 1);
    org_kde_kwin_dpms_send_mode(resource, ORG_KDE_KWIN_DPMS_MODE_ON);
    org_kde_kwin_dpms_send_done(resource);
  }

  static void Record(wl_resource* resource, bool on) {
    const auto* power = static_cast<Power*>(wl_resource_get_user_data(resource));
    if (power->refused) return;
    std::lock_guard lock(power->compositor->mutex_);
    power->compositor->modes_.emplace_back(power->output, on);
  }

  static void SetWlrMode(wl_client*, wl_resource* resource, std::uint32_t mode) {
    Record(resource, mode == ZWLR_OUTPUT_POWER_V1_MODE_ON);
  }
  // This protocol also has standby and suspend; anything other than on is recorded as off.
  static void SetKwinMode(wl_client*, wl_resource* resource, std::uint32_t mode) {
    Record(resource, mode == ORG_KDE_KWIN_DPMS_MODE_ON);
  }

  // Also runs the resource's destroy callback, which frees the Power of a power object.
  static void Destroy(wl_client* /*client*/, wl_resource* resource) { wl_resource_destroy(resource); }

  QTemporaryDir runtime_;
  wl_display* display_ = nullptr;
  std::thread thread_;
  // Like pendingOutputs_, shared between the test's thread and the compositor's without the mutex,
  // hence atomic.
  std::atomic<bool> stop_ = false;
  std::atomic<int> pendingOutputs_ = 0;
  std::vector<std::unique_ptr<int>> outputIndices_;
  // Index of the output still to be refused, or -1. Once the thread runs, only the compositor's
  // handlers touch it.
  int refused_;
  std::mutex mutex_;
  std::vector<std::pair<int, bool>> modes_;
};

using Modes = std::vector<std::pair<int, bool>>;
constexpr bool kOff = false;
constexpr bool kOn = true;

TEST(DisplayPowerTest, WlrTurnsEveryOutputOffAndOnAgain) {
  StandInCompositor compositor(2, Offer::Wlr, 1);
  std::unique_ptr<DisplayPower> power = MakeWlrDisplayPower();
  ASSERT_TRUE(power);
  EXPECT_STREQ(power->Name(), "wlr-output-power");

  // The second output is held by another client at first: asked again on
  // the next call.
  power->SetDisplayOn(false);
  // Output 1 refused its first power object, so just output 0 is recorded. The next call gets a
  // new object for it, and both outputs are turned on.
  EXPECT_EQ(compositor.TakeModes(), (Modes{{0, kOff}}));
  power->SetDisplayOn(true);
  EXPECT_EQ(compositor.TakeModes(), (Modes{{0, kOn}, {1, kOn}}));

  // An output plugged in meanwhile is turned off with the others.
  compositor.AddOutput();
  power->SetDisplayOn(false);
  EXPECT_EQ(compositor.TakeModes(), (Modes{{0, kOff}, {1, kOff}, {2, kOff}}));
}

TEST(DisplayPowerTest, KwinTurnsEveryOutputOffAndOnAgain) {
  StandInCompositor compositor(2, Offer::Kwin);
  // The compositor is there but offers the other protocol, so being able to connect is not enough.
  EXPECT_FALSE(MakeWlrDisplayPower());
  std::unique_ptr<DisplayPower> power = MakeKwinDisplayPower();
  ASSERT_TRUE(power);
  EXPECT_STREQ(power->Name(), "kwin-dpms");
  power->SetDisplayOn(false);
  EXPECT_EQ(compositor.TakeModes(), (Modes{{0, kOff}, {1, kOff}}));
  power->SetDisplayOn(true);
  EXPECT_EQ(compositor.TakeModes(), (Modes{{0, kOn}, {1, kOn}}));
}

TEST(DisplayPowerTest, WaylandWaysAreNotOfferedWithoutTheirProtocolOrACompositor) {
  {
    StandInCompositor compositor(1, Offer::Nothing);
    EXPECT_FALSE(MakeWlrDisplayPower());
    EXPECT_FALSE(MakeKwinDisplayPower());
  }
  // An explicit name that no socket has. With the variable unset, a client would try the default
  // name, which could be a real compositor's.
  qputenv("WAYLAND_DISPLAY", "kalivue-no-such-compositor");
  EXPECT_FALSE(MakeWlrDisplayPower());
  EXPECT_FALSE(MakeKwinDisplayPower());
  qunsetenv("WAYLAND_DISPLAY");
}

// GNOME's display settings service as far as its power goes.
class StandInMutter : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.DisplayConfig")
  Q_PROPERTY(int PowerSaveMode READ PowerSaveMode WRITE SetPowerSaveMode)

 public:
  int PowerSaveMode() const { return mode_; }
  void SetPowerSaveMode(int mode) { mode_ = mode; }

 private:
  // The test takes 0 as on and 3 as off.
  int mode_ = 0;
};

// Only on the private bus the test's script starts: the service's name must
// not be taken on a desktop's own bus.
TEST(DisplayPowerTest, MutterIsAskedOverTheSessionBus) {
  if (qEnvironmentVariable("KALIVUE_PRIVATE_BUS") != QLatin1String("1")) GTEST_SKIP() << "needs a private session bus";
  // Before the service has its name on the bus, this way must not be offered.
  EXPECT_FALSE(MakeMutterDisplayPower());
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in-mutter"));
  StandInMutter mutter;
  // The object is in place before the name is taken, so whoever sees the service finds its
  // property too.
  ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/gnome/Mutter/DisplayConfig"), &mutter,
                                 QDBusConnection::ExportAllProperties));
  ASSERT_TRUE(bus.registerService(QStringLiteral("org.gnome.Mutter.DisplayConfig")));

  std::unique_ptr<DisplayPower> power = MakeMutterDisplayPower();
  ASSERT_TRUE(power);
  EXPECT_STREQ(power->Name(), "gnome-mutter");
  power->SetDisplayOn(false);
  EXPECT_TRUE(test::PumpUntil([&] { return mutter.PowerSaveMode() == 3; }));
  power->SetDisplayOn(true);
  EXPECT_TRUE(test::PumpUntil([&] { return mutter.PowerSaveMode() == 0; }));
  bus.unregisterService(QStringLiteral("org.gnome.Mutter.DisplayConfig"));
  QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-mutter"));
}

}  // namespace
}  // namespace kalivue

#include "DisplayPowerTest.moc"
