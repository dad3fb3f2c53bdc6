// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The demo pictures, each drawn by our own code at the size asked for.
// All return Format_RGB32 images except where noted.

#include <QImage>

#include <vector>

namespace kalivue::demo {

// Landscapes.cpp
QImage DrawMountainLake(int width, int height);
QImage DrawNightSky(int width, int height);
QImage DrawSummerLake(int width, int height);
QImage DrawSunset(int width, int height);
QImage DrawBalloon(int width, int height);

// Fractals.cpp
QImage DrawMandelbrot(int width, int height);
QImage DrawJulia(int width, int height);
// An 8-bit indexed image: the plasma is a palette lookup by nature.
QImage DrawPlasma(int width, int height);

// Patterns.cpp
QImage DrawRoseWindow(int size);
QImage DrawWaves(int width, int height);
QImage DrawTumblingBlocks(int width, int height);

// BouncingBall.cpp: one loop of a bouncing ball.
std::vector<QImage> DrawBouncingBall(int width, int height, int frameCount);

}  // namespace kalivue::demo
