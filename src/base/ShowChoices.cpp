// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ShowChoices.h"

#include <charconv>
#include <optional>
#include <system_error>

#include <QString>

#include "base/AwakeSchedule.h"
#include "base/Reveals.h"

namespace kalivue {
namespace {

// Turns each choice of the show between text and ShowOptions, through one constant table with a
// row for each ChoiceKey. A row carries plain functions: print spells the value in force, parse
// reads a text and writes the option once it has accepted it, and values lists what the menu
// offers. What print gives is meant to be readable by the same row's parse, so both sides must
// share their spellings. Callers reach the rows through ShowChoices or, by index, through Choice,
// which relies on the table standing in the keys' order. ChoiceEffects is separate: it runs the
// function registered for a key with the options it is handed.
constexpr const char* kOff = "false";
constexpr const char* kOn = "true";

// The member is a template argument, not a parameter, so each flag gets a function of its own with
// the very signature ShowChoice::print asks for. A lambda capturing the member could not be stored
// in that plain pointer.
template <bool ShowOptions::*flag>
std::string PrintFlag(const ShowOptions& options) {
  return options.*flag ? kOn : kOff;
}

template <bool ShowOptions::*flag>
bool ParseFlag(const std::string& text, ShowOptions& options) {
  // Compares contents, since one side is a std::string. The two spellings are exact: "True", "1"
  // and an empty text are refused, and the flag keeps its value.
  if (text != kOn && text != kOff) return false;
  options.*flag = text == kOn;
  return true;
}

// Off comes first and on last, because OnValue takes the last value as the one a marked item
// stands for. The captions stay empty: a check item shows its row's caption.
std::vector<ChoiceValue> FlagValues() { return {{kOff, {}}, {kOn, {}}}; }

// A whole number of seconds from `least` to `most`, nothing around it.
bool ParseSeconds(const std::string& text, int least, int most, int& seconds) {
  int value = -1;
  const char* end = text.data() + text.size();
  // from_chars skips no leading space, takes no plus sign and ignores the locale. It stops at the
  // first character that does not belong to the number, so "12s" leaves stop at the "s", short of
  // end, and is refused. A number too big for an int comes back as an error, not as a wrapped
  // value. "-3" reads well but then falls below `least`; "007" is taken as 7 and will be printed
  // as "7".
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < least || value > most) return false;
  // Written only after every check, so a refused text leaves the caller's option as it was. The
  // parsers that pass an option straight in count on this.
  seconds = value;
  return true;
}

std::string PrintDelay(const ShowOptions& options) { return std::to_string(options.delay); }

// Any delay up to a day, not only the menu's: a value set by hand or given
// on the command line stays as it is.
bool ParseDelay(const std::string& text, ShowOptions& options) {
  // The delay row's help and badValue spell these bounds out as 1 and 86400; a change to either
  // constant has to be made in those texts too.
  return ParseSeconds(text, kShortestDelay, kLongestDelay, options.delay);
}

// The seed's items, then the long delays of the level below.
std::vector<ChoiceValue> DelayValues() {
  std::vector<ChoiceValue> values;
  // The items marked seedItem are offered by the menu's own top entries; those of the second loop
  // keep the mark false and so belong to the level captioned by the delay row.
  for (const Delay& delay : kDelays)
    values.push_back({.text = std::to_string(delay.seconds), .caption = delay.caption, .seedItem = true});
  for (const Delay& delay : kLongDelays) values.push_back({std::to_string(delay.seconds), delay.caption});
  return values;
}

std::string PrintScreen(const ShowOptions& options) { return options.screen; }

// Any name: a screen that is not there now may come back (empty: the primary).
bool ParseScreen(const std::string& text, ShowOptions& options) {
  options.screen = text;
  return true;
}

// An empty list tells the menu to find the values itself as it opens. OnValue must not be asked
// for such a row, as it reads the last value.
std::vector<ChoiceValue> KnownWhenTheMenuOpens() { return {}; }

std::string PrintTransition(const ShowOptions& options) { return TransitionText(options.transition); }

bool ParseTransitionValue(const std::string& text, ShowOptions& options) {
  // ParseTransition assigns its result only when it accepts the text, so handing it the option
  // itself still leaves the options alone on a refusal.
  return ParseTransition(text, options.transition);
}

std::vector<ChoiceValue> TransitionValues() {
  std::vector<ChoiceValue> values{{"random", "Aléatoires"}, {"fade", "Fondu enchaîné"}, {"none", "Aucune"}};
  // Each reveal is spelt by its number, which ParseTransition reads back: "7" becomes mode Reveal
  // with reveal 7. The third field is `apart`, true for number 0 alone, so a separator parts the
  // three words from the reveals.
  for (const RevealName& reveal : kReveals)
    values.push_back({std::to_string(reveal.number), reveal.frenchName, reveal.number == 0});
  return values;
}

std::string PrintTransitionTime(const ShowOptions& options) { return std::to_string(options.transitionTime); }

bool ParseTransitionTime(const std::string& text, ShowOptions& options) {
  return ParseSeconds(text, kShortestTransition, kLongestTransition, options.transitionTime);
}

std::vector<ChoiceValue> TransitionTimeValues() {
  // The menu offers five of the ten lengths the parser takes: 4, say, is valid but has no item.
  // Ten has its accelerator on the 0 because the 1 already serves the first item.
  return {{"1", "&1 s"}, {"2", "&2 s"}, {"3", "&3 s"}, {"5", "&5 s"}, {"10", "1&0 s"}};
}

std::string PrintFill(const ShowOptions& options) { return FillText(options.fill); }

bool ParseFillValue(const std::string& text, ShowOptions& options) { return ParseFill(text, options.fill); }

// Black, then blur: the check item marks the blur.
std::vector<ChoiceValue> FillValues() {
  // The texts come from FillText, not from literals, so the menu cannot drift from the spelling it
  // prints. Swapping the two values would make OnValue answer "black" and turn the check mark
  // round.
  return {{FillText(BackgroundFill::Black), {}}, {FillText(BackgroundFill::Blur), {}}};
}

std::string PrintClipLength(const ShowOptions& options) { return std::to_string(options.clipLength); }

// Any whole number of seconds up to a day, not only the menu's: a value set
// by hand in the settings file stays as it is.
bool ParseClipLength(const std::string& text, ShowOptions& options) {
  // The lower bound is 0, unlike the delay's, because 0 is a value of its own here: the clip plays
  // to its end. "-1" is still refused.
  return ParseSeconds(text, 0, kLongestClipCap, options.clipLength);
}

std::vector<ChoiceValue> ClipLengthValues() {
  // "0" comes last with `apart` set, so a separator keeps the absence of a limit away from the
  // real lengths. A default of 120 finds its item here, under "2 min".
  return {{"30", "&30 s"},   {"60", "&1 min"},   {"120", "&2 min"},
          {"300", "&5 min"}, {"600", "1&0 min"}, {"0", "&Sans limite", true}};
}

std::string PrintLivePhotos(const ShowOptions& options) { return LivePhotosText(options.livePhotos); }

bool ParseLivePhotosValue(const std::string& text, ShowOptions& options) {
  return ParseLivePhotos(text, options.livePhotos);
}

// The still, then the clip: the check item marks the clip.
std::vector<ChoiceValue> LivePhotosValues() {
  // As with the fill, the order carries meaning: OnValue returns the last text, "motion", for the
  // marked item.
  return {{LivePhotosText(LivePhotos::Still), {}}, {LivePhotosText(LivePhotos::Motion), {}}};
}

std::string PrintAwake(const ShowOptions& options) { return options.awake; }

// Empty: always awake, as without a schedule.
bool ParseAwake(const std::string& text, ShowOptions& options) {
  if (text.empty()) {
    options.awake.clear();
    return true;
  }
  const std::optional<AwakeSchedule> schedule = AwakeSchedule::Parse(text);
  if (!schedule) return false;
  // Keeps the schedule's own spelling, not the text received, so PrintAwake may give back
  // something other than what was typed. The schedule itself is not stored: whoever needs the
  // hours parses this text again.
  options.awake = schedule->Text();
  return true;
}

std::string ExplainAwake(const std::string& text) {
  std::string why;
  // Reads the text a second time just for the reason, since parse can answer only true or false.
  // The schedule returned is dropped; what Parse puts into `why` is the answer.
  AwakeSchedule::Parse(text, &why);
  return why;
}

std::string PrintRemote(const ShowOptions& options) { return options.remote; }

// Empty: no remote page.
bool ParseRemoteValue(const std::string& text, ShowOptions& options) {
  // ParseRemote serves as a check here and its result is dropped. The text is stored as typed,
  // unlike the awake schedule's, and has to go through ParseRemote again to give an address and a
  // port.
  if (!text.empty() && !ParseRemote(text)) return false;
  options.remote = text;
  return true;
}

// Known only from the command line and the settings file.
std::vector<ChoiceValue> NoValues() { return {}; }

// Fields a row leaves out take the defaults of ShowChoice: music and fullScreen name no option, so
// the command line does not offer them. The designators must follow the order in which the struct
// declares its fields. The sixteen captions use sixteen different accelerator letters, which is
// why some sit inside a word: "Sa&ns surveillance" takes the n because S and a are in use. A new
// row needs a free letter too.
constexpr ShowChoice kTable[] = {
    // Its settings key is not the seed's "delay", which held the timer's
    // interval in milliseconds (see SettingsFile.cpp).
    {.key = ChoiceKey::delay,
     .name = "delay",
     .settingsKey = "delaySeconds",
     .option = "delay",
     .valueSyntax = "SECONDS",
     .help = "How long a picture stays once its transition has ended, in seconds (1 to 86400; 5 by default).",
     .badValue = "delay '%1' is not a number of seconds from 1 to 86400",
     .menu = MenuKind::Radio,
     .caption = "D&élai long",
     .seed = true,
     .syntax = ValueSyntax::Number,
     .print = PrintDelay,
     .parse = ParseDelay,
     .values = DelayValues},
    {.key = ChoiceKey::music,
     .name = "music",
     .settingsKey = "music",
     .menu = MenuKind::Check,
     .caption = "&Ambiance sonore",
     .seed = true,
     .syntax = ValueSyntax::Flag,
     .print = PrintFlag<&ShowOptions::music>,
     .parse = ParseFlag<&ShowOptions::music>,
     .values = FlagValues},
    {.key = ChoiceKey::fullScreen,
     .name = "fullScreen",
     .settingsKey = "fullScreen",
     .menu = MenuKind::Check,
     .caption = "&Plein écran",
     .seed = true,
     .syntax = ValueSyntax::Flag,
     .print = PrintFlag<&ShowOptions::fullScreen>,
     .parse = ParseFlag<&ShowOptions::fullScreen>,
     .values = FlagValues},
    {.key = ChoiceKey::subfolders,
     .name = "subfolders",
     .settingsKey = "subfolders",
     .option = "subfolders",
     .help = "Show the pictures of every subfolder too.",
     .menu = MenuKind::Check,
     .caption = "&Sous-dossiers",
     .syntax = ValueSyntax::Flag,
     .print = PrintFlag<&ShowOptions::subfolders>,
     .parse = ParseFlag<&ShowOptions::subfolders>,
     .values = FlagValues},
    {.key = ChoiceKey::shuffle,
     .name = "shuffle",
     .settingsKey = "shuffle",
     .option = "shuffle",
     .help = "Show the pictures in a random order, each once per round.",
     .menu = MenuKind::Check,
     .caption = "Ordre a&léatoire",
     .syntax = ValueSyntax::Flag,
     .print = PrintFlag<&ShowOptions::shuffle>,
     .parse = ParseFlag<&ShowOptions::shuffle>,
     .values = FlagValues},
    {.key = ChoiceKey::unattended,
     .name = "unattended",
     .settingsKey = "unattended",
     .option = "unattended",
     .help = "Never stop on a message: write it to standard error and show it for a moment.",
     .menu = MenuKind::Check,
     .caption = "Sa&ns surveillance",
     .syntax = ValueSyntax::Flag,
     .print = PrintFlag<&ShowOptions::unattended>,
     .parse = ParseFlag<&ShowOptions::unattended>,
     .values = FlagValues},
    {.key = ChoiceKey::screen,
     .name = "screen",
     .settingsKey = "screen",
     .option = "screen",
     .valueSyntax = "NAME|NUMBER",
     .help = "The screen to show on, by name or by number from 1.",
     .badValue = "the screen name is empty",
     .listOption = "list-screens",
     .listHelp = "List the screens and exit.",
     .menu = MenuKind::Level,
     .caption = "É&cran",
     .syntax = ValueSyntax::Name,
     .print = PrintScreen,
     .parse = ParseScreen,
     .values = KnownWhenTheMenuOpens},
    {.key = ChoiceKey::transition,
     .name = "transition",
     .settingsKey = "transition",
     .option = "transition",
     .valueSyntax = "random|fade|none|0..22",
     .help = "How pictures come in: random, fade, none, or a reveal 0 to 22.",
     .badValue = "unknown transition '%1': random, fade, none or 0 to 22",
     .menu = MenuKind::Level,
     .caption = "&Transitions",
     .syntax = ValueSyntax::Word,
     .print = PrintTransition,
     .parse = ParseTransitionValue,
     .values = TransitionValues},
    {.key = ChoiceKey::transitionTime,
     .name = "transitionTime",
     .settingsKey = "transitionTime",
     .option = "transition-time",
     .valueSyntax = "SECONDS",
     .help = "How long a transition lasts, in seconds (1 to 10; 2 by default).",
     .badValue = "transition time '%1' is not a number of seconds from 1 to 10",
     .menu = MenuKind::Level,
     .caption = "Durée des t&ransitions",
     .syntax = ValueSyntax::Number,
     .print = PrintTransitionTime,
     .parse = ParseTransitionTime,
     .values = TransitionTimeValues},
    {.key = ChoiceKey::fill,
     .name = "fill",
     .settingsKey = "fill",
     .option = "fill",
     .valueSyntax = "black|blur",
     .help = "Around a picture that does not fill the screen: black, or the picture itself blurred.",
     .badValue = "unknown fill '%1': black or blur",
     .menu = MenuKind::Check,
     .caption = "Fond &flou",
     .syntax = ValueSyntax::Word,
     .print = PrintFill,
     .parse = ParseFillValue,
     .values = FillValues},
    {.key = ChoiceKey::caption,
     .name = "caption",
     .settingsKey = "caption",
     .option = "caption",
     .help = "Show the date each photo was taken under it.",
     .menu = MenuKind::Check,
     .caption = "Lé&gende",
     .syntax = ValueSyntax::Flag,
     .print = PrintFlag<&ShowOptions::caption>,
     .parse = ParseFlag<&ShowOptions::caption>,
     .values = FlagValues},
    {.key = ChoiceKey::clipLength,
     .name = "clipLength",
     .settingsKey = "clipLength",
     .option = "clip-length",
     .valueSyntax = "SECONDS",
     .help = "How long a clip plays at most, in seconds (0: to its end; 120 by default).",
     .badValue = "clip length '%1' is not a number of seconds from 0 to 86400",
     .menu = MenuKind::Level,
     .caption = "&Durée des vidéos",
     .syntax = ValueSyntax::Number,
     .print = PrintClipLength,
     .parse = ParseClipLength,
     .values = ClipLengthValues},
    {.key = ChoiceKey::clipSound,
     .name = "clipSound",
     .settingsKey = "clipSound",
     .option = "clip-sound",
     .help = "Play the clips' sound, the music paused meanwhile.",
     .menu = MenuKind::Check,
     .caption = "S&on des vidéos",
     .syntax = ValueSyntax::Flag,
     .print = PrintFlag<&ShowOptions::clipSound>,
     .parse = ParseFlag<&ShowOptions::clipSound>,
     .values = FlagValues},
    {.key = ChoiceKey::livePhotos,
     .name = "livePhotos",
     .settingsKey = "livePhotos",
     .option = "live-photos",
     .valueSyntax = "still|motion",
     .help = "Live Photos and Motion Photos: their still, or their clip once and then the still.",
     .badValue = "unknown live photo mode '%1': still or motion",
     .menu = MenuKind::Check,
     .caption = "P&hotos animées",
     .syntax = ValueSyntax::Word,
     .print = PrintLivePhotos,
     .parse = ParseLivePhotosValue,
     .values = LivePhotosValues},
    {.key = ChoiceKey::awake,
     .name = "awake",
     .settingsKey = "awake",
     .option = "awake",
     .valueSyntax = "SCHEDULE",
     .help = "The hours the frame is awake, e.g. 07:00-23:00 or \"mon-fri 06:30-08:15,17:00-23:30; sat,sun "
             "08:00-23:59\"; outside them the screen sleeps.",
     .badValue = "cannot read the awake schedule '%1'",
     .explain = ExplainAwake,
     .menu = MenuKind::None,
     .caption = "Mettre en &veille",
     .syntax = ValueSyntax::Word,
     .print = PrintAwake,
     .parse = ParseAwake,
     .values = NoValues},
    // The menu's entry shows the page's address and starts it where it was
    // not asked for.
    {.key = ChoiceKey::remote,
     .name = "remote",
     .settingsKey = "remote",
     .option = "remote",
     .valueSyntax = "[ADDRESS:]PORT",
     .help = "Serves the remote page for phones on that port, on every address of the machine or on ADDRESS alone "
             "(e.g. 8642 or 127.0.0.1:8642); plain HTTP, paired by a code shown on the screen.",
     .badValue = "cannot read the remote's address '%1': give PORT or ADDRESS:PORT",
     .menu = MenuKind::None,
     .caption = "Télécommand&e",
     .syntax = ValueSyntax::Name,
     .print = PrintRemote,
     .parse = ParseRemoteValue,
     .values = NoValues},
};

// Runs while compiling. With the music and fullScreen rows swapped, row 1 would hold the key of
// value 2 and the build would stop.
constexpr bool InKeyOrder() {
  for (std::size_t i = 0; i < std::size(kTable); ++i)
    if (kTable[i].key != static_cast<ChoiceKey>(i)) return false;
  return true;
}
// Choice indexes the table by the key's value without looking at the row's key, so a row out of
// place would silently give another choice's functions. A new key needs its row at the same
// position and kChoiceCount raised with it.
static_assert(std::size(kTable) == kChoiceCount && InKeyOrder(), "one row for each key, in the keys' order");

}  // namespace

// The span looks at a constant of static storage, so it and the references Choice returns stay
// valid for the whole run.
std::span<const ShowChoice, kChoiceCount> ShowChoices() { return kTable; }

// No bounds check: the key must be one of the enumerators. A number cast from outside has to be
// checked against kChoiceCount first.
const ShowChoice& Choice(ChoiceKey key) { return kTable[static_cast<std::size_t>(key)]; }

// Gives "true" for a flag, "blur" for the fill and "motion" for live photos. The list must not be
// empty, which rules out the screen, awake and remote rows: back() on an empty vector is
// undefined.
std::string OnValue(const ShowChoice& choice) { return choice.values().back().text; }

void ChoiceEffects::Apply(ChoiceKey key, const ShowOptions& options) const {
  // A key nobody has set holds an empty function, which tests false and is passed over; calling it
  // would throw std::bad_function_call.
  if (const Effect& effect = effects_[static_cast<std::size_t>(key)]) effect(options);
}

}  // namespace kalivue
