#include "ui/map_picture.h"

#include <wx/image.h>
#include <wx/utils.h>

#include <utility>

#ifdef __WXGTK__
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

// From GTK 3, GDK's X11 backend and GObject, which wxWidgets for GTK is
// built on and links: these few calls need none of their headers.
extern "C" {
void gtk_widget_realize(GtkWidget* widget);
GdkWindow* gtk_widget_get_window(GtkWidget* widget);
unsigned long gdk_x11_window_get_xid(GdkWindow* window);
unsigned long g_signal_connect_data(void* instance, const char* signal, void (*handler)(),
                                    void* data, void (*destroy)(void* data, void* closure),
                                    int flags);
}
#endif

namespace ui {

#ifdef __WXGTK__
namespace {

// The toolkit's connection to the X server, or null where it draws on
// another display system (Wayland).
Display* X11Display() {
  const wxDisplayInfo info = wxGetDisplayInfo();
  return info.type == wxDisplayX11 ? static_cast<Display*>(info.dpy) : nullptr;
}

// The X window of a realized top-level window, or 0 off X11.
::Window XWindowOf(wxTopLevelWindow& window) {
  if (X11Display() == nullptr) return 0;
  GdkWindow* gdk = gtk_widget_get_window(window.GetHandle());
  return gdk == nullptr ? 0 : gdk_x11_window_get_xid(gdk);
}

// A colour channel of 0-255 scaled into its place in a true-colour pixel.
unsigned long Channel(unsigned char value, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long range = mask >> shift;
  return ((value * range + 127) / 255) << shift;
}

}  // namespace
#endif

bool ShowPictureWhenMapped([[maybe_unused]] wxTopLevelWindow& window,
                           [[maybe_unused]] const wxBitmap& picture) {
#ifdef __WXGTK__
  Display* display = X11Display();
  if (display == nullptr || !picture.IsOk()) return false;
  // GTK creates the X window when it first shows the window.
  gtk_widget_realize(window.GetHandle());
  const ::Window xwindow = XWindowOf(window);
  XWindowAttributes attributes;
  if (xwindow == 0 || XGetWindowAttributes(display, xwindow, &attributes) == 0 ||
      attributes.visual->c_class != TrueColor) {
    return false;
  }
  const wxImage rgb = picture.ConvertToImage();
  const int width = rgb.GetWidth();
  const int height = rgb.GetHeight();
  XImage* image = XCreateImage(display, attributes.visual, attributes.depth, ZPixmap, 0, nullptr,
                               width, height, 32, 0);
  if (image == nullptr) return false;
  image->data =
      static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * height));
  if (image->data == nullptr) {
    XDestroyImage(image);
    return false;
  }
  const unsigned char* pixel = rgb.GetData();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, pixel += 3) {
      XPutPixel(image, x, y,
                Channel(pixel[0], image->red_mask) | Channel(pixel[1], image->green_mask) |
                    Channel(pixel[2], image->blue_mask));
    }
  }
  const Pixmap pixmap = XCreatePixmap(display, xwindow, width, height, attributes.depth);
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, width, height);
  XFreeGC(display, gc);
  XDestroyImage(image);
  // The X server keeps the picture as long as it is the window's background.
  XSetWindowBackgroundPixmap(display, xwindow, pixmap);
  XFreePixmap(display, pixmap);
  XFlush(display);
  return true;
#else
  return false;
#endif
}

void ForgetMapPicture([[maybe_unused]] wxTopLevelWindow& window) {
#ifdef __WXGTK__
  const ::Window xwindow = XWindowOf(window);
  if (xwindow == 0) return;
  XSetWindowBackgroundPixmap(X11Display(), xwindow, None);
  XFlush(X11Display());
#endif
}

void WhenStyled([[maybe_unused]] wxWindow& control, [[maybe_unused]] std::function<void()> done) {
#ifdef __WXGTK__
  using Done = std::function<void()>;
  using Handler = void (*)(GtkWidget*, void*);
  const Handler call = [](GtkWidget*, void* data) { (*static_cast<Done*>(data))(); };
  // The signal's handler as GObject takes it, cast back when called.
  g_signal_connect_data(
      control.GetHandle(), "style-updated", reinterpret_cast<void (*)()>(call),
      new Done(std::move(done)), [](void* data, void*) { delete static_cast<Done*>(data); }, 0);
#endif
}

}  // namespace ui
