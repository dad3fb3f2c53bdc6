// SPDX-License-Identifier: GPL-3.0-or-later
#include <wayland-client.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "screen/DisplayPower.h"
#include "wlr-output-power-management-unstable-v1-client-protocol.h"

namespace kalivue {
namespace {

// A connection of its own to the compositor: Qt 6.4 does not hand out its
// wl_display, and this one is used a few times a day. Outputs plugged in
// since the last call are met at the next one.
class WlrDisplayPower final : public DisplayPower {
 public:
  ~WlrDisplayPower() override {
    for (const auto& output : outputs_) Drop(*output);
    if (manager_) zwlr_output_power_manager_v1_destroy(manager_);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) wl_display_disconnect(display_);
  }

  // False when the compositor does not offer the protocol.
  bool Connect() {
    display_ = wl_display_connect(nullptr);
    if (!display_) return false;
    registry_ = wl_display_get_registry(display_);
    static const wl_registry_listener listener = {&Global, &GlobalRemove};
    wl_registry_add_listener(registry_, &listener, this);
    return wl_display_roundtrip(display_) >= 0 && manager_;
  }

  const char* Name() const override { return "wlr-output-power"; }

  void SetDisplayOn(bool on) override {
    if (!display_ || wl_display_roundtrip(display_) < 0) return;
    const auto mode = on ? ZWLR_OUTPUT_POWER_V1_MODE_ON : ZWLR_OUTPUT_POWER_V1_MODE_OFF;
    for (const auto& output : outputs_) {
      if (!output->power) {
        output->power = zwlr_output_power_manager_v1_get_output_power(manager_, output->output);
        static const zwlr_output_power_v1_listener listener = {&Mode, &Failed};
        zwlr_output_power_v1_add_listener(output->power, &listener, output.get());
      }
      zwlr_output_power_v1_set_mode(output->power, mode);
    }
    wl_display_roundtrip(display_);
  }

 private:
  struct Output {
    std::uint32_t name = 0;
    wl_output* output = nullptr;
    zwlr_output_power_v1* power = nullptr;
  };

  static void Drop(Output& output) {
    if (output.power) zwlr_output_power_v1_destroy(output.power);
    wl_output_destroy(output.output);
    output.power = nullptr;
  }

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t /*version*/) {
    auto* self = static_cast<WlrDisplayPower*>(data);
    if (std::strcmp(interface, zwlr_output_power_manager_v1_interface.name) == 0 && !self->manager_) {
      self->manager_ = static_cast<zwlr_output_power_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_output_power_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
      auto output = std::make_unique<Output>();
      output->name = name;
      output->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
      self->outputs_.push_back(std::move(output));
    }
  }

  static void GlobalRemove(void* data, wl_registry* /*registry*/, std::uint32_t name) {
    auto& outputs = static_cast<WlrDisplayPower*>(data)->outputs_;
    for (auto it = outputs.begin(); it != outputs.end(); ++it)
      if ((*it)->name == name) {
        Drop(**it);
        outputs.erase(it);
        return;
      }
  }

  static void Mode(void* /*data*/, zwlr_output_power_v1* /*power*/, std::uint32_t /*mode*/) {}

  // Another client holds the output, or it has no power control: the next
  // call asks anew.
  static void Failed(void* data, zwlr_output_power_v1* power) {
    auto* output = static_cast<Output*>(data);
    zwlr_output_power_v1_destroy(power);
    output->power = nullptr;
  }

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  zwlr_output_power_manager_v1* manager_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
};

}  // namespace

std::unique_ptr<DisplayPower> MakeWlrDisplayPower() {
  auto power = std::make_unique<WlrDisplayPower>();
  if (!power->Connect()) return nullptr;
  return power;
}

}  // namespace kalivue
