#include "text_desktop.h"

#include <X11/Xlib.h>

#include <string>

namespace clickory::bench {
namespace {

const char* WORDS[] = {"static", "void", "capture", "window", "0x3f2a", "return", "{", "}",
                       "std::vector<int>", "// a comment about why", "if", "else", "grab(rect);",
                       "[INFO]", "Saved:", "screenshot_20250314_091502_004817.png", "for", "while",
                       "auto", "const", "=", "+=", "nullptr", "true", "false", "x11", "PNG", "ring"};

void fill_with_text(testing::TestWindow& w, int width, int height, unsigned long background,
                    unsigned long ink, unsigned long alt_ink, unsigned int seed) {
  Display* d = w.display();
  // Drawn into the window's background, so the server repaints it after any exposure.
  Pixmap canvas = XCreatePixmap(d, w.id(), static_cast<unsigned>(width), static_cast<unsigned>(height),
                                static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d))));
  XFontStruct* font = XLoadQueryFont(d, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1");
  if (!font) font = XLoadQueryFont(d, "fixed");
  GC gc = XCreateGC(d, canvas, 0, nullptr);
  XSetForeground(d, gc, background);
  XFillRectangle(d, canvas, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (font) XSetFont(d, gc, font->fid);
  int line_height = font ? font->ascent + font->descent + 2 : 15;
  unsigned int state = seed;
  auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7fff; };
  for (int y = line_height; y < height; y += line_height) {
    std::string text(next() % 8, ' ');
    while (static_cast<int>(text.size()) * 6 < width - 60) {
      text += WORDS[next() % (sizeof WORDS / sizeof *WORDS)];
      text += ' ';
    }
    XSetForeground(d, gc, next() % 5 == 0 ? alt_ink : ink);
    XDrawString(d, canvas, gc, 6, y, text.c_str(), static_cast<int>(text.size()));
  }
  XFreeGC(d, gc);
  XSetWindowBackgroundPixmap(d, w.id(), canvas);
  XFreePixmap(d, canvas);
  XClearWindow(d, w.id());
  if (font) XFreeFont(d, font);
  XSync(d, False);
}

}  // namespace

std::vector<std::unique_ptr<testing::TestWindow>> open_text_windows(int sw, int sh) {
  std::vector<std::unique_ptr<testing::TestWindow>> windows;
  int ew = sw * 3 / 4, eh = sh * 7 / 8;
  windows.push_back(std::make_unique<testing::TestWindow>(
      testing::WindowSpec{.title = "editor.cpp - Editor", .x = 10, .y = 10, .width = ew, .height = eh,
                          .colour = 0xffffff}));
  fill_with_text(*windows.back(), ew, eh, 0xffffff, 0x202020, 0x0000c0, 1);
  int tw = sw / 2, th = sh / 2;
  windows.push_back(std::make_unique<testing::TestWindow>(
      testing::WindowSpec{.title = "Terminal", .x = sw - tw - 20, .y = sh - th - 40, .width = tw,
                          .height = th, .colour = 0x1e1e1e}));
  fill_with_text(*windows.back(), tw, th, 0x1e1e1e, 0xd0d0d0, 0x40e040, 2);
  return windows;
}

}  // namespace clickory::bench
