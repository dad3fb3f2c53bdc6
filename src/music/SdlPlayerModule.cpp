// SPDX-License-Identifier: GPL-3.0-or-later
// The entry of libkalivue_sdl_player.so, loaded by LoadedMediaPlayer.
#include "music/SdlMediaPlayer.h"

extern "C" __attribute__((visibility("default"))) kalivue::MediaPlayer* KalivueMakeSdlPlayer() {
  return new kalivue::SdlMediaPlayer();
}
