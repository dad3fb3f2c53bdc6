// SPDX-License-Identifier: GPL-3.0-or-later
// Presented frames per transition in a real window: a full-screen page view
// plays one transition of every kind (the 23 reveals, then the cross-fade,
// 23) between two pictures while a large
// picture is decoded ahead, and counts the frames it painted during each
// (from the KALIVUE_FRAME_LOG lines marked "T").
//
// Usage: bench_view_frames FOLDER   (FOLDER holds a.jpg, b.jpg and big.jpg)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include "view/PageView.h"
#include "view/Transitions.h"

namespace {

std::string PageText(const std::string& picture, QSize size) {
  // The lines the view reads; the rest of a real page does not matter here.
  const std::string w = std::to_string(size.width()), h = std::to_string(size.height());
  return "<html>\r\n<head>\r\n"
         "<meta http-equiv=\"Page-Enter\" content=\"revealTrans(Duration=2,Transition=23)\">\r\n"
         "</head>\r\n"
         "<div id=\"Layer1\" style=\"position:absolute; width:" +
         w + "; height:" + h +
         "; z-index:1; left:0; top:0; background-color: #000000; layer-background-color: #000000; border: 1px none "
         "#000000\">\r\n"
         "<div align=\"center\"><img src=\"" +
         picture + "\" width=\"" + w + "\" height=\"" + h + "\"></div>\r\n</div>\r\n</body>\r\n</html>\r\n";
}

double UiCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

int CountTransitionFrames(const char* log) {
  std::ifstream in(log);
  int count = 0;
  for (std::string line; std::getline(in, line);) count += !line.empty() && line[0] == 'T';
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const char* log = std::getenv("KALIVUE_FRAME_LOG");
  if (argc < 2 || log == nullptr) {
    std::fprintf(stderr, "usage: KALIVUE_FRAME_LOG=FILE bench_view_frames FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const QSize screen = app.primaryScreen()->geometry().size();

  kalivue::PageView view;
  view.SetScreen({screen, app.primaryScreen()->devicePixelRatio()});
  view.setWindowFlags(Qt::FramelessWindowHint);
  view.setGeometry(app.primaryScreen()->geometry());
  view.show();

  const std::string page = folder + "/page.htm";
  auto navigate = [&](const char* picture) {
    std::ofstream(page, std::ios::binary | std::ios::trunc) << PageText(folder + "/" + picture, screen);
    view.Navigate(page);
  };

  QEventLoop loop;
  QObject::connect(&view, &kalivue::PageView::TransitionFinished, &loop, &QEventLoop::quit);
  // Never hang on a picture that does not come.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
  navigate("a.jpg");
  watchdog.start(10000);
  loop.exec();

  std::vector<int> frames;
  int before = CountTransitionFrames(log);
  // A second argument plays that kind alone (to profile it).
  const int only = argc > 2 ? std::atoi(argv[2]) : -1;
  for (int kind = 0; kind <= kalivue::kFadeKind; ++kind) {
    if (only >= 0 && kind != only) continue;
    view.Transitions().SetKind(kind);
    navigate(kind % 2 == 0 ? "b.jpg" : "a.jpg");
    // A different size each time, so that every transition has a fresh
    // decode running beside it.
    view.Prefetch(folder + "/big.jpg", screen.width() - kind, screen.height() - kind);
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = UiCpuMs();
    watchdog.start(10000);
    loop.exec();
    const int now = CountTransitionFrames(log);
    frames.push_back(now - before);
    const double cpu = UiCpuMs() - cpuStart;
    std::printf("%2d %-24s %4d frames in %lld ms, UI thread CPU %.2f ms a frame, %.0f ms in all\n", kind,
                kind == kalivue::kFadeKind ? "cross-fade" : kalivue::TransitionKinds()[static_cast<size_t>(kind)].name,
                now - before, static_cast<long long>(clock.elapsed()), now > before ? cpu / (now - before) : 0.0, cpu);
    std::fflush(stdout);
    before = now;
  }
  int least = frames.front(), total = 0;
  for (int f : frames) {
    least = std::min(least, f);
    total += f;
  }
  std::printf("frames per transition: min %d, mean %.1f\n", least, static_cast<double>(total) / frames.size());
  return 0;
}
