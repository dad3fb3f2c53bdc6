// SPDX-License-Identifier: GPL-3.0-or-later
/* Screen probe for whole-program timings of any picture viewer on an X server.
 *
 * It watches a grid of screen lines (54 rows and 96 columns, every pixel of
 * each) in whole-screen grabs of the root window (XShmGetImage, one request;
 * XGetImage line by line where shared memory is not offered), so it sees what
 * any client has put on screen, whatever toolkit drew it.
 *
 *   probe [--pidfile F] [--timeout MS] start -- CMD ARGS...
 *       fork/exec CMD, print the milliseconds from the fork to the moment a
 *       sampled pixel shows picture colour (chromatic, unlike black, white,
 *       grey window backgrounds or the server's root pattern) that was not
 *       there before. The viewer keeps running; its pid goes to F.
 *   probe [--timeout MS] key KEYSYM
 *       send KEYSYM through XTest, print the milliseconds until new picture
 *       colour covers at least 0.5% of the samples.
 *   probe [--timeout MS] [--settle MS] pagewatch FILE COUNT
 *       for COUNT changes of FILE (inotify on its folder): the milliseconds
 *       from the write's first modification to the first changed sample,
 *       each followed by the write's CLOCK_MONOTONIC time in milliseconds.
 *   probe press KEYSYM COUNT INTERVAL_MS [--menu-every N]
 *       send KEYSYM COUNT times, one every INTERVAL_MS; every N presses open
 *       and close, in turn, Kalivue's menu, its control bar (a step forth
 *       and back on it) and its about box.
 *
 * Exit status: 0 on success, 2 on a timeout, 1 on a usage or X error.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

/* Lines 20 pixels apart at 1920 x 1080: a reveal is seen within its first
 * frames, whichever way it grows. */
enum { kRows = 54, kColumns = 96 };
/* Channel spread above which a pixel counts as picture colour. */
enum { kChroma = 40 };
/* Per-channel difference that counts as a change (JPEG noise aside). */
enum { kChange = 24 };

static Display* display;
static Window root;
static int screenWidth, screenHeight;
static int timeoutMs = 20000;
static int settleMs = 2500;

typedef struct {
  size_t count;
  uint32_t* pixels; /* 0x00RRGGBB */
} Samples;

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static void SleepMs(double ms) {
  struct timespec t;
  t.tv_sec = (time_t)(ms / 1000.0);
  t.tv_nsec = (long)((ms - t.tv_sec * 1000.0) * 1e6);
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

static void Die(const char* what) {
  fprintf(stderr, "probe: %s\n", what);
  exit(1);
}

static void AllocSamples(Samples* s) {
  s->count = (size_t)kRows * screenWidth + (size_t)kColumns * screenHeight;
  s->pixels = calloc(s->count, sizeof *s->pixels);
  if (!s->pixels) Die("out of memory");
}

static size_t Fetch(int x, int y, int w, int h, uint32_t* out) {
  XImage* image = XGetImage(display, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
  if (!image) Die("XGetImage failed");
  size_t n = 0;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      uint32_t p;
      if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
        p = ((const uint32_t*)(image->data + (size_t)j * image->bytes_per_line))[i];
      } else {
        p = (uint32_t)XGetPixel(image, i, j);
      }
      out[n++] = p & 0xFFFFFFu;
    }
  }
  XDestroyImage(image);
  return n;
}

/* The whole screen in shared memory, when the server offers it. */
static XImage* shared;
static XShmSegmentInfo segment;

static void OpenShared(void) {
  if (!XShmQueryExtension(display)) return;
  const int screen = DefaultScreen(display);
  XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), (unsigned)DefaultDepth(display, screen),
                                  ZPixmap, NULL, &segment, (unsigned)screenWidth, (unsigned)screenHeight);
  if (!image) return;
  segment.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)image->height, IPC_CREAT | 0600);
  if (segment.shmid < 0) {
    XDestroyImage(image);
    return;
  }
  segment.shmaddr = image->data = shmat(segment.shmid, NULL, 0);
  segment.readOnly = False;
  const int attached = image->data != (char*)-1 && XShmAttach(display, &segment);
  XSync(display, False);
  shmctl(segment.shmid, IPC_RMID, NULL); /* gone once both sides detach */
  if (!attached) {
    XDestroyImage(image);
    return;
  }
  shared = image;
}

static uint32_t SharedPixel(int x, int y) {
  if (shared->bits_per_pixel == 32 && shared->byte_order == LSBFirst) {
    return ((const uint32_t*)(shared->data + (size_t)y * shared->bytes_per_line))[x] & 0xFFFFFFu;
  }
  return (uint32_t)XGetPixel(shared, x, y) & 0xFFFFFFu;
}

static void Grab(Samples* s) {
  size_t n = 0;
  if (shared) {
    if (!XShmGetImage(display, root, shared, 0, 0, AllPlanes)) Die("XShmGetImage failed");
    for (int r = 0; r < kRows; ++r) {
      const int y = (2 * r + 1) * screenHeight / (2 * kRows);
      for (int x = 0; x < screenWidth; ++x) s->pixels[n++] = SharedPixel(x, y);
    }
    for (int c = 0; c < kColumns; ++c) {
      const int x = (2 * c + 1) * screenWidth / (2 * kColumns);
      for (int y = 0; y < screenHeight; ++y) s->pixels[n++] = SharedPixel(x, y);
    }
    return;
  }
  for (int r = 0; r < kRows; ++r) {
    const int y = (2 * r + 1) * screenHeight / (2 * kRows);
    n += Fetch(0, y, screenWidth, 1, s->pixels + n);
  }
  for (int c = 0; c < kColumns; ++c) {
    const int x = (2 * c + 1) * screenWidth / (2 * kColumns);
    n += Fetch(x, 0, 1, screenHeight, s->pixels + n);
  }
}

static int Chromatic(uint32_t p) {
  const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  int hi = r > g ? r : g, lo = r < g ? r : g;
  if (b > hi) hi = b;
  if (b < lo) lo = b;
  return hi - lo >= kChroma;
}

static int Differs(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = (int)((a >> shift) & 255) - (int)((b >> shift) & 255);
    if (d > kChange || d < -kChange) return 1;
  }
  return 0;
}

/* Samples that now show picture colour they did not show in `before`. */
static size_t NewPicturePixels(const Samples* before, const Samples* now) {
  size_t n = 0;
  for (size_t i = 0; i < now->count; ++i) {
    if (Chromatic(now->pixels[i]) && Differs(now->pixels[i], before->pixels[i])) ++n;
  }
  return n;
}

static size_t ChangedPixels(const Samples* before, const Samples* now) {
  size_t n = 0;
  for (size_t i = 0; i < now->count; ++i) n += (size_t)Differs(now->pixels[i], before->pixels[i]);
  return n;
}

static void Open(void) {
  display = XOpenDisplay(NULL);
  if (!display) Die("cannot open the display");
  root = DefaultRootWindow(display);
  screenWidth = DisplayWidth(display, DefaultScreen(display));
  screenHeight = DisplayHeight(display, DefaultScreen(display));
  OpenShared();
}

/* Polls until `enough` says the screen shows what is awaited; returns the
 * moment of the grab that showed it, or -1 on timeout. */
static double PollUntil(const Samples* before, size_t minimum, int anyChange, double deadline) {
  Samples now;
  AllocSamples(&now);
  double seen = -1;
  for (;;) {
    const double at = NowMs();
    Grab(&now);
    const double grabbed = NowMs();
    const size_t n = anyChange ? ChangedPixels(before, &now) : NewPicturePixels(before, &now);
    if (n >= minimum) {
      /* The lines are read one after another from `at` on: the screen
       * showed it by the end of the grab at the latest. */
      seen = grabbed;
      break;
    }
    if (at > deadline) break;
    SleepMs(1.0);
  }
  free(now.pixels);
  return seen;
}

/* Prints the milliseconds from t0 to `seen`, or "timeout"; the exit status. */
static int Report(double seen, double t0) {
  if (seen < 0) {
    printf("timeout\n");
    return 2;
  }
  printf("%.1f\n", seen - t0);
  return 0;
}

static int Start(const char* pidFile, char** argv) {
  Samples before;
  AllocSamples(&before);
  Grab(&before);
  XSync(display, False);
  const double t0 = NowMs();
  const pid_t pid = fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    close(ConnectionNumber(display));
    /* Our stdout carries the figure; the viewer's chatter goes to stderr, and
     * a caller reading our stdout to its end is not kept waiting on it. */
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execvp(argv[0], argv);
    perror(argv[0]);
    _exit(127);
  }
  if (pidFile) {
    FILE* f = fopen(pidFile, "w");
    if (!f) Die("cannot write the pid file");
    fprintf(f, "%d\n", (int)pid);
    fclose(f);
  }
  const double seen = PollUntil(&before, 1, 0, t0 + timeoutMs);
  free(before.pixels);
  return Report(seen, t0);
}

static KeyCode Code(const char* keysym) {
  const KeySym sym = XStringToKeysym(keysym);
  if (sym == NoSymbol) Die("unknown keysym");
  const KeyCode code = XKeysymToKeycode(display, sym);
  if (code == 0) Die("keysym has no keycode");
  return code;
}

static void Tap(KeyCode code) {
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
}

static int Key(const char* keysym) {
  const KeyCode code = Code(keysym);
  Samples before;
  AllocSamples(&before);
  Grab(&before);
  const double t0 = NowMs();
  Tap(code);
  XSync(display, False);
  const double seen = PollUntil(&before, before.count / 200 + 1, 0, t0 + timeoutMs);
  free(before.pixels);
  return Report(seen, t0);
}

static int PageWatch(const char* file, int count) {
  char folder[PATH_MAX];
  snprintf(folder, sizeof folder, "%s", file);
  char* slash = strrchr(folder, '/');
  const char* name = slash ? slash + 1 : file;
  if (slash) *slash = '\0';
  else snprintf(folder, sizeof folder, ".");
  const int fd = inotify_init1(IN_CLOEXEC);
  if (fd < 0 || inotify_add_watch(fd, folder, IN_MODIFY | IN_CREATE | IN_MOVED_TO) < 0) Die("inotify failed");
  Samples before;
  AllocSamples(&before);
  int status = 0;
  for (int i = 0; i < count; ++i) {
    /* The previous transition has ended by now: the screen is still. */
    SleepMs(settleMs);
    char buffer[4096] __attribute__((aligned(__alignof__(struct inotify_event))));
    /* Drop events of earlier writes. */
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    fcntl(fd, F_SETFL, flags);
    Grab(&before);
    double t0 = -1;
    while (t0 < 0) {
      struct pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) {
        printf("timeout\n");
        free(before.pixels);
        return 2;
      }
      const double at = NowMs();
      const ssize_t got = read(fd, buffer, sizeof buffer);
      for (ssize_t off = 0; off < got;) {
        const struct inotify_event* e = (const struct inotify_event*)(buffer + off);
        if (e->len > 0 && strcmp(e->name, name) == 0) t0 = at;
        off += (ssize_t)(sizeof *e + e->len);
      }
    }
    const double seen = PollUntil(&before, 1, 1, t0 + timeoutMs);
    if (seen < 0) {
      printf("timeout\n");
      status = 2;
    } else {
      printf("%.1f %.3f\n", seen - t0, t0);
    }
    fflush(stdout);
  }
  free(before.pixels);
  close(fd);
  return status;
}

static void MoveTo(int x, int y) {
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XFlush(display);
}

static void Click(int x, int y) {
  MoveTo(x, y);
  SleepMs(100);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
}

/* One of Kalivue's windows opened and closed, in turn: the menu; manual mode
 * with its control bar at the bottom-right corner, a step forth and back on
 * it, and back to the show;
 * the about box, left to scroll, closed by its "FERMER" button. */
static void OpenAndClose(int round) {
  const KeyCode f1 = Code("F1"), escape = Code("Escape");
  const int width = DisplayWidth(display, DefaultScreen(display));
  const int height = DisplayHeight(display, DefaultScreen(display));
  Tap(f1);
  SleepMs(400);
  switch (round % 3) {
    case 0:
      /* The menu only closes on Escape once it is open; a slow open would
       * turn the Escape into a quit. */
      Tap(escape);
      break;
    case 1:
      Tap(Code("m"));
      SleepMs(500);
      MoveTo(width - 250, height - 17);
      SleepMs(100);
      Tap(Code("Next"));
      SleepMs(200);
      Tap(Code("Prior"));
      SleepMs(200);
      Tap(escape);
      SleepMs(300);
      MoveTo(width / 2, height / 2);
      break;
    default:
      Tap(Code("i"));
      SleepMs(1500);
      Click((width - 325) / 2 + 268, (height - 211) / 2 + 194);
      SleepMs(100);
      MoveTo(width / 2, height / 2);
      break;
  }
  SleepMs(400);
}

static int Press(const char* keysym, int count, int intervalMs, int openEvery) {
  const KeyCode code = Code(keysym);
  double next = NowMs();
  for (int i = 1; i <= count; ++i) {
    Tap(code);
    next += intervalMs;
    const double wait = next - NowMs();
    if (wait > 0) SleepMs(wait);
    if (openEvery > 0 && i % openEvery == 0) {
      OpenAndClose(i / openEvery - 1);
      next = NowMs();
    }
  }
  XSync(display, False);
  return 0;
}

int main(int argc, char** argv) {
  const char* pidFile = NULL;
  int i = 1;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0 && argv[i][2] != '\0'; i += 2) {
    if (i + 1 >= argc) Die("option without value");
    if (strcmp(argv[i], "--pidfile") == 0) pidFile = argv[i + 1];
    else if (strcmp(argv[i], "--timeout") == 0) timeoutMs = atoi(argv[i + 1]);
    else if (strcmp(argv[i], "--settle") == 0) settleMs = atoi(argv[i + 1]);
    else Die("unknown option");
  }
  if (i >= argc) Die("usage: probe [options] start -- CMD... | key KEYSYM | pagewatch FILE N | press KEYSYM N MS");
  signal(SIGCHLD, SIG_DFL);
  Open();
  setvbuf(stdout, NULL, _IOLBF, 0);
  const char* command = argv[i++];
  if (strcmp(command, "start") == 0) {
    if (i < argc && strcmp(argv[i], "--") == 0) ++i;
    if (i >= argc) Die("start needs a command");
    return Start(pidFile, argv + i);
  }
  if (strcmp(command, "key") == 0 && i + 1 == argc) return Key(argv[i]);
  if (strcmp(command, "pagewatch") == 0 && i + 2 == argc) return PageWatch(argv[i], atoi(argv[i + 1]));
  if (strcmp(command, "press") == 0 && (i + 3 == argc || i + 5 == argc)) {
    const int menuEvery = i + 5 == argc && strcmp(argv[i + 3], "--menu-every") == 0 ? atoi(argv[i + 4]) : 0;
    return Press(argv[i], atoi(argv[i + 1]), atoi(argv[i + 2]), menuEvery);
  }
  Die("bad arguments");
  return 1;
}
