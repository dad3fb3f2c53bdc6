// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace kalivue {

// A failed player operation. The message is shown to the user as it is.
class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Play, Pause, Stop or Rewind without an open track.
class NoTrackOpenError : public MediaError {
 public:
  NoTrackOpenError() : MediaError("Aucun périphérique MCI ouvert") {}
};

// The media player behind the background music: one track, opened once,
// played, paused and rewound by the music operations.
//
// Every member is called on the UI thread. OnNotify runs on the UI thread
// too, only when a play has run to the natural end of the track: a play that
// the program pauses, stops, rewinds or replaces, or one that failed to
// start, never notifies.
class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;

  // Names the file that the next Open opens; allowed with or without a track.
  virtual void SetFileName(const std::string& name) = 0;
  virtual const std::string& FileName() const = 0;

  // Opens FileName (a bare name resolves against the current directory now,
  // and keeps resolving to the same file after a later chdir). Waits until
  // done. Throws MediaError with the player's own text, or
  // "Code d'erreur inconnu" when it has none.
  virtual void Open() = 0;
  virtual bool IsOpen() const = 0;

  // Plays from the current position to the end and asks for a notification.
  // A track stopped at its end is rewound first; a paused track resumes.
  // Returns once the play has started. A failure to start is not reported.
  virtual void Play() = 0;
  // Pauses a playing track, keeping its position (waits); resumes a paused
  // one like Play (does not wait); otherwise does nothing.
  virtual void Pause() = 0;
  // Stops playing, keeping the position. Waits.
  virtual void Stop() = 0;
  // Moves the position to the start of the track. Waits.
  virtual void Rewind() = 0;

  // Runs from the event loop, where no exception may pass: whoever sets it
  // reports its own failures.
  std::function<void()> OnNotify;
};

}  // namespace kalivue
