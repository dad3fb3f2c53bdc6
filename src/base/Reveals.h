// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

namespace kalivue {

// One reveal transition: its number on the slide page and in the settings,
// the view's name for it, and the menu's.
struct RevealName {
  int number;
  const char* name;
  const char* frenchName;
};

// The reveals by number. The view draws each one; the menu, the command line
// and the settings file know them by these numbers.
inline constexpr std::array<RevealName, 23> kReveals{{
    {0, "box in", "Carré rentrant"},
    {1, "box out", "Carré sortant"},
    {2, "circle in", "Cercle rentrant"},
    {3, "circle out", "Cercle sortant"},
    {4, "wipe up", "Balayage vers le haut"},
    {5, "wipe down", "Balayage vers le bas"},
    {6, "wipe right", "Balayage vers la droite"},
    {7, "wipe left", "Balayage vers la gauche"},
    {8, "vertical blinds", "Stores verticaux"},
    {9, "horizontal blinds", "Stores horizontaux"},
    {10, "checkerboard across", "Damier horizontal"},
    {11, "checkerboard down", "Damier vertical"},
    {12, "random dissolve", "Dissolution aléatoire"},
    {13, "split vertical in", "Ouverture verticale rentrante"},
    {14, "split vertical out", "Ouverture verticale sortante"},
    {15, "split horizontal in", "Ouverture horizontale rentrante"},
    {16, "split horizontal out", "Ouverture horizontale sortante"},
    {17, "strips left down", "Bandes vers le bas à gauche"},
    {18, "strips left up", "Bandes vers le haut à gauche"},
    {19, "strips right down", "Bandes vers le bas à droite"},
    {20, "strips right up", "Bandes vers le haut à droite"},
    {21, "random bars horizontal", "Barres aléatoires horizontales"},
    {22, "random bars vertical", "Barres aléatoires verticales"},
}};

inline constexpr int kRevealCount = static_cast<int>(kReveals.size());
static_assert(kRevealCount == 23, "the page's revealTrans knows 23 reveals");

constexpr bool RevealsInNumberOrder() {
  for (int i = 0; i < kRevealCount; ++i)
    if (kReveals[static_cast<std::size_t>(i)].number != i) return false;
  return true;
}
static_assert(RevealsInNumberOrder());

}  // namespace kalivue
