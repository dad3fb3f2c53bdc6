// SPDX-License-Identifier: GPL-3.0-or-later
// kalivue-demo OUTPUT_FOLDER: fills a folder with pictures and a sound track
// drawn and composed by our own code, for trying the show out.

#include "DemoFolder.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 2 || args[1].isEmpty() || args[1].startsWith(QLatin1Char('-'))) {
    std::fprintf(stderr,
                 "usage: kalivue-demo OUTPUT_FOLDER\n"
                 "Writes the demo pictures and sound track that are missing from OUTPUT_FOLDER.\n");
    return 2;
  }
  try {
    const kalivue::demo::DemoReport report = kalivue::demo::WriteDemoFolder(args[1]);
    for (const QString& error : report.errors) std::fprintf(stderr, "kalivue-demo: %s\n", qPrintable(error));
    std::printf("kalivue-demo: %lld written, %lld already there, in %s\n", qlonglong(report.written.size()),
                qlonglong(report.kept.size()), qPrintable(args[1]));
    return report.errors.isEmpty() ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kalivue-demo: %s\n", error.what());
    return 1;
  }
}
