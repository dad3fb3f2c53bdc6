// SPDX-License-Identifier: GPL-3.0-or-later
#include "DemoFolder.h"

#include "DemoMusic.h"
#include "GifWriter.h"
#include "Pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kalivue::demo {

namespace {

// Returns the whole encoded file in memory. A quality of -1 leaves the choice to the format's
// writer, and a failure throws with the format's name in front.
QByteArray Encode(const QImage& image, const char* format, int quality = -1, bool progressive = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  writer.setProgressiveScanWrite(progressive);
  if (!writer.write(image))
    throw std::runtime_error(
        QStringLiteral("%1: %2").arg(QString::fromLatin1(format), writer.errorString()).toStdString());
  return bytes;
}

QByteArray Jpeg(const QImage& image, bool progressive = false) { return Encode(image, "jpeg", 90, progressive); }

QByteArray Bmp(const QImage& image) { return Encode(image, "bmp"); }

// The tests run in order and stop at the first failure, a short write included. Without commit,
// QSaveFile drops its temporary file and the target name is not touched.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw std::runtime_error(file.errorString().toStdString());
}

}  // namespace

// Nothing is drawn here: the pictures are made when make is called, so listing the files is cheap.
// The sizes are written twice, in the size field and in the lambda, and must be changed together.
std::vector<DemoFile> DemoFiles() {
  return {
      {QStringLiteral("01-Montagnes.jpg"), {6000, 4000}, [] { return Jpeg(DrawMountainLake(6000, 4000)); }},
      {QStringLiteral("02-aurore.jpg"), {1920, 1080}, [] { return Jpeg(DrawNightSky(1920, 1080)); }},
      {QStringLiteral("03-Mandelbrot.BMP"), {1024, 768}, [] { return Bmp(DrawMandelbrot(1024, 768)); }},
      {QStringLiteral("04-ballon.gif"), {480, 360}, [] { return EncodeGif(DrawBouncingBall(480, 360, 48), 4); }},
      {QString::fromUtf8("05-\xc3\xa9t\xc3\xa9 au lac.jpg"),
       {1200, 1800},
       [] { return Jpeg(DrawSummerLake(1200, 1800), true); }},
      {QStringLiteral("06-rosace.gif"), {1000, 1000}, [] { return EncodeGif({DrawRoseWindow(1000)}, 0); }},
      {QStringLiteral("07-Coucher.JPG"), {4000, 1200}, [] { return Jpeg(DrawSunset(4000, 1200)); }},
      {QStringLiteral("08-julia.jpg"), {1920, 1200}, [] { return Jpeg(DrawJulia(1920, 1200)); }},
      {QStringLiteral("09-plasma.bmp"), {800, 600}, [] { return Bmp(DrawPlasma(800, 600)); }},
      {QStringLiteral("10-montgolfiere.bmp"), {320, 240}, [] { return Bmp(DrawBalloon(320, 240)); }},
      {QStringLiteral("11-vagues.jpg"), {2560, 1440}, [] { return Jpeg(DrawWaves(2560, 1440)); }},
      {QStringLiteral("12-cubes.jpg"), {1500, 1000}, [] { return Jpeg(DrawTumblingBlocks(1500, 1000)); }},
      {QStringLiteral("musique.mid"),
       {},
       [] {
         const std::vector<uint8_t> bytes = ComposeDemoMusic();
         // This constructor copies the bytes, so the vector may die on return.
         return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
       }},
  };
}

DemoReport WriteDemoFolder(const QString& folder, int threads) {
  if (!QDir().mkpath(folder))
    throw std::runtime_error(QStringLiteral("cannot create the folder %1").arg(folder).toStdString());
  const QDir dir(folder);
  DemoReport report;
  std::vector<DemoFile> missing;
  for (DemoFile& file : DemoFiles()) {
    const QFileInfo info(dir.filePath(file.name));
    // A link of that name, even a broken one, is the user's: keep it.
    if (info.exists() || info.isSymLink()) report.kept << file.name;
    else missing.push_back(std::move(file));
  }

  // lock guards the report's lists, and next hands out the indexes. missing does not change once
  // the threads run, so they read it without the lock.
  std::mutex lock;
  std::atomic<size_t> next{0};
  auto work = [&] {
    // next++ yields the old value, so no two workers get the same index, and a worker stops at its
    // first index past the end.
    for (size_t i = next++; i < missing.size(); i = next++) {
      const DemoFile& file = missing[i];
      // An exception leaving a pool thread would end the program; here it becomes an error entry
      // and the worker takes the next file.
      try {
        // Drawing and writing, the slow part, happen before the lock is taken.
        WriteFile(dir.filePath(file.name), file.make());
        const std::lock_guard guard(lock);
        report.written << file.name;
      } catch (const std::exception& error) {
        const std::lock_guard guard(lock);
        report.errors << QStringLiteral("%1: %2").arg(file.name, QString::fromLocal8Bit(error.what()));
      }
    }
  };
  std::vector<std::thread> pool;
  // The calling thread works too: threads = 2 starts one more, 0 starts none, and 20 is cut to 8,
  // so seven more.
  for (int i = 1; i < std::clamp(threads, 1, 8); ++i) pool.emplace_back(work);
  work();
  // The workers use locals by reference, so they must end before the report is read or returned.
  for (std::thread& thread : pool) thread.join();
  // Workers finish in no fixed order; sorting makes the report repeatable.
  report.written.sort();
  report.errors.sort();
  return report;
}

}  // namespace kalivue::demo
