// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteChoices.h"

#include <algorithm>
#include <array>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "base/ShowOptions.h"
#include "remote/RemoteSnapshot.h"

namespace kalivue {
namespace {

// Every choice of the show makes sense from a phone, but where the phone
// reaches it.
constexpr std::array kOffered{
    ChoiceKey::delay,      ChoiceKey::music,      ChoiceKey::fullScreen, ChoiceKey::subfolders,     ChoiceKey::shuffle,
    ChoiceKey::unattended, ChoiceKey::screen,     ChoiceKey::transition, ChoiceKey::transitionTime, ChoiceKey::fill,
    ChoiceKey::caption,    ChoiceKey::clipLength, ChoiceKey::clipSound,  ChoiceKey::livePhotos,     ChoiceKey::awake};

// A menu caption as text: "&&" is an ampersand, a lone "&" marks the
// accelerator.
QString Plain(const std::string& caption) {
  // "&Play && go" gives "Play & go": on "&" the index moves on and the next character is copied,
  // whatever it is. A "&" at the very end has nothing to copy and is dropped.
  std::string plain;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && ++i == caption.size()) break;
    plain += caption[i];
  }
  return QString::fromStdString(plain);
}

QString Caption(const ShowChoice& choice) {
  // The seed's radio items have their own captions; the row's is that of
  // the level below them.
  if (choice.key == ChoiceKey::delay) return QStringLiteral("Délai");
  // The row's caption is the menu's entry that puts the frame to sleep now.
  if (choice.key == ChoiceKey::awake) return QStringLiteral("Heures d'éveil");
  return choice.caption != nullptr ? Plain(choice.caption) : QString::fromUtf8(choice.name);
}

struct Offer {
  // What the phone sends back, and what Refusal compares byte for byte; the caption is for
  // display.
  std::string value;
  QString caption;
};

// Free: any text the choice takes.
bool Free(const ShowChoice& choice) { return choice.key != ChoiceKey::screen && choice.values().empty(); }

// Json lists these and Refusal checks against them, so what the page shows and what is accepted
// come from the same place.
std::vector<Offer> Offers(const ShowChoice& choice, const RemoteState& state) {
  std::vector<Offer> offers;
  if (choice.key == ChoiceKey::screen) {
    // The empty value stands for the main screen and is offered even when the state names no
    // screen. Empty screen names are skipped below, since they would repeat this value under
    // another caption.
    offers.push_back({"", QStringLiteral("Écran principal")});
    for (const std::string& screen : state.screens)
      if (!screen.empty()) offers.push_back({screen, QString::fromStdString(screen)});
    return offers;
  }
  const std::vector<ChoiceValue> values = choice.values();
  for (std::size_t i = 0; i < values.size(); ++i) {
    QString caption;
    // A check row has no captions of its own here: the first value is read as "Non" and later ones
    // as "Oui", so the table must list the off value first.
    if (choice.menu == MenuKind::Check) caption = i == 0 ? QStringLiteral("Non") : QStringLiteral("Oui");
    else if (!values[i].caption.empty()) caption = Plain(values[i].caption);
    else caption = QString::fromStdString(values[i].text);
    offers.push_back({values[i].text, caption});
  }
  return offers;
}

}  // namespace

const ShowChoice* RemoteChoices::Find(const std::string& name) {
  // The search runs over the offered keys, not the whole table, so a row missing from kOffered is
  // not found here even though the show has it.
  for (const ChoiceKey key : kOffered)
    if (name == Choice(key).name) return &Choice(key);
  return nullptr;
}

std::string RemoteChoices::Json(const RemoteState& state) {
  QJsonArray list;
  for (const ChoiceKey key : kOffered) {
    const ShowChoice& choice = Choice(key);
    QJsonArray values;
    for (const Offer& offer : Offers(choice, state))
      values.append(QJsonObject{{"value", QString::fromStdString(offer.value)}, {"caption", offer.caption}});
    // The state carries choices by name. One it lacks, as before the first publication, is still
    // listed, with an empty value.
    const auto inForce = std::find_if(state.choices.begin(), state.choices.end(),
                                      [&](const auto& pair) { return pair.first == choice.name; });
    list.append(QJsonObject{{"key", QString::fromUtf8(choice.name)},
                            {"caption", Caption(choice)},
                            {"values", values},
                            {"value", QString::fromStdString(inForce == state.choices.end() ? "" : inForce->second)},
                            {"free", Free(choice)}});
  }
  return QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString();
}

std::string RemoteChoices::Refusal(const ShowChoice& choice, const std::string& value, const RemoteState& state) {
  // The parsed result lands in scratch options and is dropped: parse serves here as a check and
  // the show's own options are untouched.
  ShowOptions scratch;
  // The NUL test comes first, so parse never sees a value holding one.
  if (value.find('\0') != std::string::npos || !choice.parse(value, scratch)) return "valeur refusée";
  if (Free(choice)) return {};
  // Parsing is not enough for a row with a list: the value must equal an offered one exactly, so
  // another spelling that parse accepts is refused. For the screen, this limits it to the names in
  // the given state, or "".
  const std::vector<Offer> offers = Offers(choice, state);
  if (std::none_of(offers.begin(), offers.end(), [&](const Offer& offer) { return offer.value == value; }))
    return "valeur non proposée";
  return {};
}

}  // namespace kalivue
