// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kalivue::demo {

struct DemoFile {
  QString name;  // UTF-8 on disk
  QSize size;    // pixels; empty for the sound track
  std::function<QByteArray()> make;
};

// The demo folder's files in name order: twelve pictures and one sound track.
std::vector<DemoFile> DemoFiles();

struct DemoReport {
  QStringList written;
  QStringList kept;    // already there: left as they are
  QStringList errors;  // one message per file that could not be written
};

// Creates folder if needed and writes each demo file that is missing, using
// up to `threads` threads. Files already there, and any other file in the
// folder, are left untouched. Each file appears whole or not at all: it is
// written to a temporary name and renamed. Throws std::runtime_error when
// the folder cannot be created.
DemoReport WriteDemoFolder(const QString& folder, int threads = 2);

}  // namespace kalivue::demo
