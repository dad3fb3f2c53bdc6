// SPDX-License-Identifier: GPL-3.0-or-later
// The display's power: the way each platform gets, and the wlroots protocol
// spoken to a stand-in compositor that records what it is asked.
#include "screen/DisplayPower.h"

#include <stdlib.h>
#include <wayland-server.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QDBusConnection>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "EventLoop.h"
#include "wlr-output-power-management-unstable-v1-server-protocol.h"

namespace kalivue {
namespace {

// The platform's way, as the script that runs the test under a display
// expects it (Xvfb and weston offer none); "none" offscreen.
TEST(DisplayPowerTest, ThePlatformGetsItsWayOrNone) {
  const QByteArray expected = qEnvironmentVariableIsSet("KALIVUE_DISPLAY_POWER")
                                  ? qgetenv("KALIVUE_DISPLAY_POWER")
                                  : QByteArray("none");
  EXPECT_TRUE(QGuiApplication::platformName().startsWith(qEnvironmentVariable("QT_QPA_PLATFORM", "offscreen")));
  std::unique_ptr<DisplayPower> power = MakeDisplayPower();
  ASSERT_TRUE(power);
  EXPECT_EQ(power->Name(), expected.toStdString()) << "platform " << QGuiApplication::platformName().toStdString();
  if (expected == "none") {
    EXPECT_FALSE(MakeX11DisplayPower());
  }
  power->SetDisplayOn(false);
  power->SetDisplayOn(true);
}

// A compositor with outputs and, if asked, the output power protocol, on a
// thread of its own. It refuses the first power object of the output
// `refused` (-1: none), as when another client holds it.
class StandInCompositor {
 public:
  StandInCompositor(int outputs, bool withPower, int refused = -1) : refused_(refused) {
    EXPECT_TRUE(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    display_ = wl_display_create();
    const char* socket = wl_display_add_socket_auto(display_);
    EXPECT_NE(socket, nullptr);
    qputenv("WAYLAND_DISPLAY", socket);
    for (int i = 0; i < outputs; ++i) AddOutputNow();
    if (withPower)
      wl_global_create(display_, &zwlr_output_power_manager_v1_interface, 1, this, &BindManager);
    thread_ = std::thread([this] {
      wl_event_loop* loop = wl_display_get_event_loop(display_);
      while (!stop_) {
        for (; pendingOutputs_ > 0; --pendingOutputs_) {
          AddOutputNow();
          wl_display_flush_clients(display_);
        }
        wl_display_flush_clients(display_);
        wl_event_loop_dispatch(loop, 10);
      }
    });
  }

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

  // (output, mode) for each set_mode, in order; then forgotten.
  std::vector<std::pair<int, std::uint32_t>> TakeModes() {
    std::lock_guard lock(mutex_);
    return std::exchange(modes_, {});
  }

 private:
  struct Power {
    StandInCompositor* compositor;
    int output;
    bool refused;
  };

  void AddOutputNow() {
    outputIndices_.push_back(std::make_unique<int>(static_cast<int>(outputIndices_.size())));
    wl_global_create(display_, &wl_output_interface, 1, outputIndices_.back().get(), &BindOutput);
  }

  static void BindOutput(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, nullptr, data, nullptr);
  }

  static void BindManager(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    static const struct zwlr_output_power_manager_v1_interface manager = {&GetOutputPower, &Destroy};
    wl_resource* resource =
        wl_resource_create(client, &zwlr_output_power_manager_v1_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &manager, data, nullptr);
  }

  static void GetOutputPower(wl_client* client, wl_resource* manager, std::uint32_t id, wl_resource* output) {
    static const struct zwlr_output_power_v1_interface power = {&SetMode, &Destroy};
    auto* self = static_cast<StandInCompositor*>(wl_resource_get_user_data(manager));
    const int index = *static_cast<int*>(wl_resource_get_user_data(output));
    wl_resource* resource = wl_resource_create(client, &zwlr_output_power_v1_interface, 1, id);
    auto* state = new Power{self, index, index == self->refused_};
    wl_resource_set_implementation(resource, &power, state,
                                   [](wl_resource* r) { delete static_cast<Power*>(wl_resource_get_user_data(r)); });
    if (index == self->refused_) {
      self->refused_ = -1;
      zwlr_output_power_v1_send_failed(resource);
    }
  }

  static void SetMode(wl_client* /*client*/, wl_resource* resource, std::uint32_t mode) {
    const auto* power = static_cast<Power*>(wl_resource_get_user_data(resource));
    if (power->refused) return;
    std::lock_guard lock(power->compositor->mutex_);
    power->compositor->modes_.emplace_back(power->output, mode);
  }

  static void Destroy(wl_client* /*client*/, wl_resource* resource) { wl_resource_destroy(resource); }

  QTemporaryDir runtime_;
  wl_display* display_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> pendingOutputs_ = 0;
  std::vector<std::unique_ptr<int>> outputIndices_;
  int refused_;
  std::mutex mutex_;
  std::vector<std::pair<int, std::uint32_t>> modes_;
};

using Modes = std::vector<std::pair<int, std::uint32_t>>;
constexpr std::uint32_t kOff = ZWLR_OUTPUT_POWER_V1_MODE_OFF;
constexpr std::uint32_t kOn = ZWLR_OUTPUT_POWER_V1_MODE_ON;

TEST(DisplayPowerTest, WlrTurnsEveryOutputOffAndOnAgain) {
  StandInCompositor compositor(2, true, 1);
  std::unique_ptr<DisplayPower> power = MakeWlrDisplayPower();
  ASSERT_TRUE(power);
  EXPECT_STREQ(power->Name(), "wlr-output-power");

  // The second output is held by another client at first: asked again on
  // the next call.
  power->SetDisplayOn(false);
  EXPECT_EQ(compositor.TakeModes(), (Modes{{0, kOff}}));
  power->SetDisplayOn(true);
  EXPECT_EQ(compositor.TakeModes(), (Modes{{0, kOn}, {1, kOn}}));

  // An output plugged in meanwhile is turned off with the others.
  compositor.AddOutput();
  power->SetDisplayOn(false);
  EXPECT_EQ(compositor.TakeModes(), (Modes{{0, kOff}, {1, kOff}, {2, kOff}}));
}

TEST(DisplayPowerTest, WlrIsNotOfferedWithoutTheProtocolOrACompositor) {
  {
    StandInCompositor compositor(1, false);
    EXPECT_FALSE(MakeWlrDisplayPower());
  }
  qputenv("WAYLAND_DISPLAY", "kalivue-no-such-compositor");
  EXPECT_FALSE(MakeWlrDisplayPower());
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
  int mode_ = 0;
};

// Only on the private bus the test's script starts: the service's name must
// not be taken on a desktop's own bus.
TEST(DisplayPowerTest, MutterIsAskedOverTheSessionBus) {
  if (qEnvironmentVariable("KALIVUE_PRIVATE_BUS") != QLatin1String("1")) GTEST_SKIP() << "needs a private session bus";
  EXPECT_FALSE(MakeMutterDisplayPower());
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in-mutter"));
  StandInMutter mutter;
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
