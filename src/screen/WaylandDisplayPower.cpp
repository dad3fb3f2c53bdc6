// SPDX-License-Identifier: GPL-3.0-or-later
#include <wayland-client.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dpms-client-protocol.h"
#include "screen/DisplayPower.h"
#include "wlr-output-power-management-unstable-v1-client-protocol.h"

namespace kalivue {
namespace {

// The output power protocol of wlroots compositors, or KWin's own. A
// connection of its own to the compositor: Qt 6.4 does not hand out its
// wl_display, and this one is used a few times a day. Outputs plugged in
// since the last call are met at the next one.
class WaylandDisplayPower final : public DisplayPower {
 public:
  // Decides which manager Global binds and which of an Output's two power handles is used; the
  // other one stays null.
  enum class Protocol { Wlr, Kwin };

  explicit WaylandDisplayPower(Protocol protocol) : protocol_(protocol) {}

  // Goes from the outputs' objects to the managers, the registry and last the connection, which
  // the others need in order to be destroyed. Each pointer is checked, so an object whose Connect
  // stopped halfway is released as well.
  ~WaylandDisplayPower() override {
    for (const auto& output : outputs_) Drop(*output);
    if (wlr_) zwlr_output_power_manager_v1_destroy(wlr_);
    // KWin's manager has no destructor request.
    if (kwin_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(kwin_));
    if (registry_) wl_registry_destroy(registry_);
    if (display_) wl_display_disconnect(display_);
  }

  // False when the compositor does not offer the protocol.
  bool Connect() {
    display_ = wl_display_connect(nullptr);
    if (!display_) return false;
    registry_ = wl_display_get_registry(display_);
    // Static because libwayland keeps the pointer to the listener, not a copy of it.
    static const wl_registry_listener listener = {&Global, &GlobalRemove};
    wl_registry_add_listener(registry_, &listener, this);
    // The compositor announces its globals before it answers the roundtrip, so once this returns
    // Global has run for each of them and the manager is either bound or not offered.
    if (wl_display_roundtrip(display_) < 0) return false;
    return protocol_ == Protocol::Wlr ? wlr_ != nullptr : kwin_ != nullptr;
  }

  const char* Name() const override { return protocol_ == Protocol::Wlr ? "wlr-output-power" : "kwin-dpms"; }

  void SetDisplayOn(bool on) override {
    // Reads the hotplug events waiting since the last call, so outputs_ is up to date before the
    // loop. Nothing in the loop dispatches events, so Global and GlobalRemove cannot change the
    // vector while it is walked.
    if (!display_ || wl_display_roundtrip(display_) < 0) return;
    for (const auto& output : outputs_) {
      if (protocol_ == Protocol::Wlr) {
        // The power handle is made at first use and kept for later calls. Global could not make
        // it, as an output may be announced before the manager. It is null again after WlrFailed.
        if (!output->wlr) {
          output->wlr = zwlr_output_power_manager_v1_get_output_power(wlr_, output->output);
          static const zwlr_output_power_v1_listener listener = {&WlrMode, &WlrFailed};
          zwlr_output_power_v1_add_listener(output->wlr, &listener, output.get());
        }
        zwlr_output_power_v1_set_mode(output->wlr, on ? ZWLR_OUTPUT_POWER_V1_MODE_ON : ZWLR_OUTPUT_POWER_V1_MODE_OFF);
      } else {
        if (!output->kwin) {
          output->kwin = org_kde_kwin_dpms_manager_get(kwin_, output->output);
          static const org_kde_kwin_dpms_listener listener = {&KwinSupported, &KwinMode, &KwinDone};
          org_kde_kwin_dpms_add_listener(output->kwin, &listener, output.get());
        }
        org_kde_kwin_dpms_set(output->kwin, on ? ORG_KDE_KWIN_DPMS_MODE_ON : ORG_KDE_KWIN_DPMS_MODE_OFF);
      }
    }
    // Sends the queued requests and waits for the compositor to handle them; a refusal that
    // arrives by then runs WlrFailed here.
    wl_display_roundtrip(display_);
  }

 private:
  // Its address is the listener data of its power handle, so it lives behind a unique_ptr and
  // stays put when outputs_ grows or shrinks.
  struct Output {
    // The registry's number for the global, the only thing GlobalRemove is given to find the
    // output by.
    std::uint32_t name = 0;
    wl_output* output = nullptr;
    zwlr_output_power_v1* wlr = nullptr;
    org_kde_kwin_dpms* kwin = nullptr;
  };

  // Destroys the power handle before the Output that its listener points to is freed.
  static void Drop(Output& output) {
    if (output.wlr) zwlr_output_power_v1_destroy(output.wlr);
    if (output.kwin) org_kde_kwin_dpms_release(output.kwin);
    wl_output_destroy(output.output);
  }

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t /*version*/) {
    auto* self = static_cast<WaylandDisplayPower*>(data);
    // Only the first manager of the chosen protocol is bound. Another one, or the other
    // protocol's, matches no branch and is ignored.
    if (self->protocol_ == Protocol::Wlr && !self->wlr_ &&
        std::strcmp(interface, zwlr_output_power_manager_v1_interface.name) == 0) {
      self->wlr_ = static_cast<zwlr_output_power_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_output_power_manager_v1_interface, 1));
    } else if (self->protocol_ == Protocol::Kwin && !self->kwin_ &&
               std::strcmp(interface, org_kde_kwin_dpms_manager_interface.name) == 0) {
      self->kwin_ = static_cast<org_kde_kwin_dpms_manager*>(
          wl_registry_bind(registry, name, &org_kde_kwin_dpms_manager_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
      auto output = std::make_unique<Output>();
      output->name = name;
      output->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
      self->outputs_.push_back(std::move(output));
    }
  }

  static void GlobalRemove(void* data, wl_registry* /*registry*/, std::uint32_t name) {
    auto& outputs = static_cast<WaylandDisplayPower*>(data)->outputs_;
    for (auto it = outputs.begin(); it != outputs.end(); ++it)
      if ((*it)->name == name) {
        Drop(**it);
        // The erase invalidates the iterator, hence the return right after it; a name stands for
        // one global at a time.
        outputs.erase(it);
        return;
      }
  }

  // Empty, but it must exist: libwayland aborts on an event whose listener entry is null.
  static void WlrMode(void* /*data*/, zwlr_output_power_v1* /*power*/, std::uint32_t /*mode*/) {}

  // Another client holds the output, or it has no power control: the next
  // call asks anew.
  static void WlrFailed(void* data, zwlr_output_power_v1* power) {
    zwlr_output_power_v1_destroy(power);
    // Cleared so that Drop does not destroy the same handle twice.
    static_cast<Output*>(data)->wlr = nullptr;
  }

  // KWin says which outputs it cannot turn off; asking them does no harm.
  static void KwinSupported(void*, org_kde_kwin_dpms*, std::uint32_t) {}
  static void KwinMode(void*, org_kde_kwin_dpms*, std::uint32_t) {}
  static void KwinDone(void*, org_kde_kwin_dpms*) {}

  Protocol protocol_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  zwlr_output_power_manager_v1* wlr_ = nullptr;
  org_kde_kwin_dpms_manager* kwin_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
};

// When Connect fails, the destructor closes whatever was opened and the caller gets null.
std::unique_ptr<DisplayPower> Connected(WaylandDisplayPower::Protocol protocol) {
  auto power = std::make_unique<WaylandDisplayPower>(protocol);
  if (!power->Connect()) return nullptr;
  return power;
}

}  // namespace

std::unique_ptr<DisplayPower> MakeWlrDisplayPower() { return Connected(WaylandDisplayPower::Protocol::Wlr); }
std::unique_ptr<DisplayPower> MakeKwinDisplayPower() { return Connected(WaylandDisplayPower::Protocol::Kwin); }

}  // namespace kalivue
