// Frame capture for scripts/progress-window-frames.sh: grabs the X screen
// as fast as it can around the moment a command (the key press on Save)
// runs, and judges every frame in which the progress window is on screen.
//
//   progress-window-frames OUT_DIR TITLE DPI MS COMMAND [ARGUMENT...]
//
// It starts COMMAND and grabs frames for MS milliseconds from then (what
// lies beneath the window is on the frames before the window shows); with
// each frame it asks the X server, before and after
// the grab, whether the window called TITLE is viewable and where. A frame
// is judged when the window is viewable at the same place both times (a
// frame between the two answers is counted as unclear). Then it waits
// until 0.7 s after COMMAND for the reference: the window as it is
// painted. A frame of the window is bad when (for a frame of the window at
// another place, the painted window is taken as its background colour):
//   - see-through: of the pixels where what lay beneath (the last frame
//     without the window) is neither black nor the window's background
//     colour and differs from the painted window, more than a tenth show
//     what lay beneath;
//   - black: a square of DPI/16 pixels a side is black where the painted
//     window is not;
//   - unpainted: more than a quarter of its pixels differ from the painted
//     window (the labels that change during a run cover far less).
// So a frame of the window's background with only its labels missing, in
// neither black nor what lay beneath, passes.
// Writes OUT_DIR/frames.csv (a line a frame: milliseconds after COMMAND,
// viewable before and after, the window's place, the three measures, the
// verdict), PNGs of the reference, what lay beneath, the first judged
// frames and every bad one, and prints one line: frames judged, bad frames,
// unclear frames. Then waits (at most two minutes) for the window to leave
// the screen, at the end of the run. Exits 0 when it judged at least one
// frame, 2 when the window never showed, 1 on a failure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <png.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  int viewable, x, y, w, h;
} Place;

typedef struct {
  double ms;
  Place before, after;
  uint32_t* pixels;  // the window's rectangle (after), or NULL
} Frame;

static Display* display;
static Window root;
static XImage* image;
static XShmSegmentInfo shm;
static int screenW, screenH;

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int IgnoreErrors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

static int HasTitle(Window w, const char* title) {
  char* name = NULL;
  int found = 0;
  if (XFetchName(display, w, &name) && name != NULL) found = strcmp(name, title) == 0;
  if (name != NULL) XFree(name);
  if (found) return 1;
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* value = NULL;
  if (XGetWindowProperty(display, w, netName, 0, 256, False, utf8, &type, &format, &count, &after,
                         &value) == Success &&
      value != NULL) {
    found = strcmp((const char*)value, title) == 0;
    XFree(value);
  }
  return found;
}

static Window FindWindow(Window from, const char* title) {
  if (HasTitle(from, title)) return from;
  Window parent, rootReturn, *children = NULL;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(display, from, &rootReturn, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) found = FindWindow(children[i], title);
  if (children != NULL) XFree(children);
  return found;
}

static Place PlaceOf(Window w) {
  Place p = {0, 0, 0, 0, 0};
  XWindowAttributes a;
  if (w == 0 || !XGetWindowAttributes(display, w, &a)) return p;
  Window child;
  XTranslateCoordinates(display, w, root, 0, 0, &p.x, &p.y, &child);
  p.viewable = a.map_state == IsViewable;
  p.w = a.width;
  p.h = a.height;
  return p;
}

static int SamePlace(Place a, Place b) {
  return a.viewable == b.viewable && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// The screen into image; 0 on failure.
static int Grab(void) { return XShmGetImage(display, root, image, 0, 0, AllPlanes); }

// The pixel of the grabbed screen at x, y (0xRRGGBB), magenta off the
// screen. The screen has 32 bits a pixel (depth 24).
static uint32_t ScreenPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= screenW || y >= screenH) return 0xff00ff;
  return ((const uint32_t*)(image->data + (size_t)y * image->bytes_per_line))[x] & 0xffffff;
}

static uint32_t* CopyRect(Place p) {
  uint32_t* out = malloc(sizeof(uint32_t) * p.w * p.h);
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) out[y * p.w + x] = ScreenPixel(p.x + x, p.y + y);
  }
  return out;
}

static int WritePng(const char* path, const uint32_t* pixels, int w, int h) {
  FILE* f = fopen(path, "wb");
  if (f == NULL) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    fclose(f);
    return 0;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  unsigned char* row = malloc(3 * w);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = pixels[y * w + x];
      row[3 * x] = p >> 16;
      row[3 * x + 1] = p >> 8;
      row[3 * x + 2] = p;
    }
    png_write_row(png, row);
  }
  free(row);
  png_write_end(png, NULL);
  png_destroy_write_struct(&png, &info);
  fclose(f);
  return 1;
}

static int Black(uint32_t p) {
  return ((p >> 16) & 0xff) <= 16 && ((p >> 8) & 0xff) <= 16 && (p & 0xff) <= 16;
}

// The number of side x side squares that are black in frame but not in
// painted (when given).
static long BlackSquares(const uint32_t* frame, const uint32_t* painted, int w, int h, int side) {
  // Summed-area tables of the black pixels of each picture.
  long* sf = calloc((size_t)(w + 1) * (h + 1), sizeof(long));
  long* sp = calloc((size_t)(w + 1) * (h + 1), sizeof(long));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      size_t i = (size_t)(y + 1) * (w + 1) + x + 1;
      sf[i] = Black(frame[y * w + x]) + sf[i - 1] + sf[i - w - 1] - sf[i - w - 2];
      sp[i] = (painted != NULL && Black(painted[y * w + x])) + sp[i - 1] + sp[i - w - 1] -
              sp[i - w - 2];
    }
  }
  long squares = 0;
  long full = (long)side * side;
  for (int y = 0; y + side <= h; ++y) {
    for (int x = 0; x + side <= w; ++x) {
      size_t a = (size_t)y * (w + 1) + x, b = a + side, c = a + (size_t)side * (w + 1),
             d = c + side;
      if (sf[d] - sf[b] - sf[c] + sf[a] == full && sp[d] - sp[b] - sp[c] + sp[a] != full) {
        ++squares;
      }
    }
  }
  free(sf);
  free(sp);
  return squares;
}

// The rectangle p of what lay beneath (a whole screen).
static uint32_t* BeneathRect(const uint32_t* beneath, Place p) {
  uint32_t* out = malloc(sizeof(uint32_t) * p.w * p.h);
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      int sx = p.x + x, sy = p.y + y;
      out[y * p.w + x] = (sx >= 0 && sy >= 0 && sx < screenW && sy < screenH)
                             ? beneath[sy * screenW + sx]
                             : 0xff00ff;
    }
  }
  return out;
}

static uint32_t MostCommon(const uint32_t* pixels, long n) {
  // Few colours: a small open-addressed table.
  enum { kSlots = 1 << 16 };
  static uint32_t keys[kSlots];
  static long counts[kSlots];
  memset(counts, 0, sizeof counts);
  for (long i = 0; i < n; ++i) {
    uint32_t k = pixels[i], s = (k * 2654435761u) >> 16;
    while (counts[s] != 0 && keys[s] != k) s = (s + 1) & (kSlots - 1);
    keys[s] = k;
    ++counts[s];
  }
  long best = 0;
  uint32_t colour = 0;
  for (long s = 0; s < kSlots; ++s) {
    if (counts[s] > best) best = counts[s], colour = keys[s];
  }
  return colour;
}

int main(int argc, char** argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: %s OUT_DIR TITLE DPI MS COMMAND [ARGUMENT...]\n", argv[0]);
    return 1;
  }
  const char* out = argv[1];
  const char* title = argv[2];
  const int dpi = atoi(argv[3]);
  const double durationMs = atof(argv[4]);
  display = XOpenDisplay(NULL);
  if (display == NULL || !XShmQueryExtension(display) ||
      DefaultDepth(display, DefaultScreen(display)) != 24) {
    fprintf(stderr, "progress-window-frames: no display with MIT-SHM\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  int screen = DefaultScreen(display);
  root = RootWindow(display, screen);
  screenW = DisplayWidth(display, screen);
  screenH = DisplayHeight(display, screen);
  image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                          ZPixmap, NULL, &shm, screenW, screenH);
  shm.shmid = shmget(IPC_PRIVATE, image->bytes_per_line * image->height, IPC_CREAT | 0600);
  shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
  shm.readOnly = False;
  XShmAttach(display, &shm);
  XSync(display, False);
  shmctl(shm.shmid, IPC_RMID, NULL);

  enum { kMaxFrames = 4000 };
  static Frame frames[kMaxFrames];
  int count = 0;
  Window window = FindWindow(root, title);
  // What lay beneath: the whole screen of the last frame without the window.
  uint32_t* beneath = malloc(sizeof(uint32_t) * screenW * screenH);
  int haveBeneath = 0;

  double start = NowMs();
  pid_t command = fork();
  if (command == 0) {
    execvp(argv[5], argv + 5);
    _exit(127);
  }
  while (NowMs() - start < durationMs && count < kMaxFrames) {
    if (window == 0) window = FindWindow(root, title);
    Frame* f = &frames[count];
    f->before = PlaceOf(window);
    if (!Grab()) continue;
    // A window that appears during the grab is found after it: the frame is
    // then unclear, not one of what lay beneath.
    if (window == 0) window = FindWindow(root, title);
    f->after = PlaceOf(window);
    f->ms = NowMs() - start;
    f->pixels = NULL;
    if (!f->before.viewable && !f->after.viewable) {
      for (int y = 0; y < screenH; ++y) {
        for (int x = 0; x < screenW; ++x) beneath[y * screenW + x] = ScreenPixel(x, y);
      }
      haveBeneath = 1;
    } else if (f->after.viewable) {
      f->pixels = CopyRect(f->after);
    }
    ++count;
  }
  waitpid(command, NULL, 0);
  while (NowMs() - start < 700) usleep(1000);
  Place painted = PlaceOf(window);
  if (!painted.viewable || !Grab()) {
    printf("the window was not on screen 0.7 s after the command\n");
    return 2;
  }
  uint32_t* reference = CopyRect(painted);
  char path[4096];
  snprintf(path, sizeof path, "%s/painted.png", out);
  WritePng(path, reference, painted.w, painted.h);
  const long area = (long)painted.w * painted.h;
  const uint32_t background = MostCommon(reference, area);
  if (haveBeneath) {
    uint32_t* under = BeneathRect(beneath, painted);
    snprintf(path, sizeof path, "%s/beneath.png", out);
    WritePng(path, under, painted.w, painted.h);
    free(under);
  }

  snprintf(path, sizeof path, "%s/frames.csv", out);
  FILE* csv = fopen(path, "w");
  fprintf(csv,
          "ms,viewable_before,viewable_after,x,y,w,h,see_through,black_squares,differing,"
          "verdict\n");
  const int side = dpi / 16 > 4 ? dpi / 16 : 4;
  int judged = 0, bad = 0, unclear = 0, shown = 0;
  for (int i = 0; i < count; ++i) {
    Frame* f = &frames[i];
    if (!f->before.viewable && !f->after.viewable) continue;
    const char* verdict = "ok";
    double seeThrough = -1, differing = -1;
    long black = -1;
    if (!SamePlace(f->before, f->after)) {
      verdict = "unclear";
      ++unclear;
    } else {
      ++judged;
      // A frame of the window at another place than the painted one (before
      // it was laid out) is judged without the painted window.
      const uint32_t* painting = SamePlace(f->after, painted) ? reference : NULL;
      uint32_t* under = haveBeneath ? BeneathRect(beneath, f->after) : NULL;
      const long pixels = (long)f->after.w * f->after.h;
      long beneathShown = 0, beneathContent = 0, differ = 0;
      for (long p = 0; p < pixels; ++p) {
        const uint32_t own = painting != NULL ? painting[p] : background;
        if (f->pixels[p] != own) ++differ;
        if (under != NULL && under[p] != background && !Black(under[p]) &&
            (painting == NULL || under[p] != painting[p])) {
          ++beneathContent;
          if (f->pixels[p] == under[p]) ++beneathShown;
        }
      }
      free(under);
      seeThrough = beneathContent > 0 ? (double)beneathShown / beneathContent : 0;
      differing = (double)differ / pixels;
      black = BlackSquares(f->pixels, painting, f->after.w, f->after.h, side);
      if (seeThrough > 0.1) {
        verdict = "see-through";
      } else if (black > 0) {
        verdict = "black";
      } else if (differing > 0.25) {
        verdict = "unpainted";
      }
      int isBad = strcmp(verdict, "ok") != 0;
      bad += isBad;
      if (isBad || shown < 3) {
        snprintf(path, sizeof path, "%s/frame-%04d-%06.1fms-%s.png", out, i, f->ms, verdict);
        WritePng(path, f->pixels, f->after.w, f->after.h);
        ++shown;
      }
    }
    fprintf(csv, "%.2f,%d,%d,%d,%d,%d,%d,%.4f,%ld,%.4f,%s\n", f->ms, f->before.viewable,
            f->after.viewable, f->after.x, f->after.y, f->after.w, f->after.h, seeThrough, black,
            differing, verdict);
  }
  fclose(csv);
  printf("frames %d judged %d bad %d unclear %d\n", count, judged, bad, unclear);
  fflush(stdout);
  // The run ends when the window leaves the screen: wait for that, at most
  // two minutes.
  const double judgedMs = NowMs();
  while (PlaceOf(window).viewable && NowMs() - judgedMs < 120000) usleep(10000);
  return judged > 0 ? 0 : 2;
}
