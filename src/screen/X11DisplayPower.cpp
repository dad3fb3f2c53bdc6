// SPDX-License-Identifier: GPL-3.0-or-later
#include <xcb/dpms.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include <QGuiApplication>

#include "screen/DisplayPower.h"

namespace kalivue {
namespace {

class X11DisplayPower final : public DisplayPower {
 public:
  explicit X11DisplayPower(xcb_connection_t* connection) : connection_(connection) {}

  const char* Name() const override { return "x11-dpms"; }

  void SetDisplayOn(bool on) override {
    if (on == !forcedOff_) return;
    if (!on) {
      // Forcing a level needs DPMS enabled; a server that had it off gets it
      // off again on waking, so its own timeouts do not start to count.
      xcb_dpms_info_reply_t* info = xcb_dpms_info_reply(connection_, xcb_dpms_info(connection_), nullptr);
      enabledBefore_ = info && info->state;
      std::free(info);
      if (!enabledBefore_) xcb_dpms_enable(connection_);
      xcb_dpms_force_level(connection_, XCB_DPMS_DPMS_MODE_OFF);
    } else {
      xcb_dpms_force_level(connection_, XCB_DPMS_DPMS_MODE_ON);
      if (!enabledBefore_) xcb_dpms_disable(connection_);
    }
    xcb_flush(connection_);
    forcedOff_ = !on;
  }

 private:
  xcb_connection_t* connection_;  // Qt's own
  bool forcedOff_ = false;
  bool enabledBefore_ = true;
};

}  // namespace

std::unique_ptr<DisplayPower> MakeX11DisplayPower() {
  const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return nullptr;
  // Xvfb, Xorg's dummy driver and remote servers lack the extension, or
  // say they cannot use it.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_dpms_id);
  if (!extension || !extension->present) return nullptr;
  xcb_dpms_capable_reply_t* capable = xcb_dpms_capable_reply(connection, xcb_dpms_capable(connection), nullptr);
  const bool usable = capable && capable->capable;
  std::free(capable);
  if (!usable) return nullptr;
  return std::make_unique<X11DisplayPower>(connection);
}

}  // namespace kalivue
