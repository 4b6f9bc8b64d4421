#include "platform/x11/x11_grabber.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstring>

#include "platform/x11/x11_connection.h"

namespace clickory::platform::x11 {
namespace {

// Enough for a few grabs in flight at once; more would only hold memory.
constexpr size_t MAX_IDLE_CONTEXTS = 2;

int shift_of(unsigned long mask) { return mask ? std::countr_zero(mask) : 0; }

bool is_bgrx(const XImage* im) {
  return im->bits_per_pixel == 32 && im->byte_order == LSBFirst && im->red_mask == 0xff0000 &&
         im->green_mask == 0xff00 && im->blue_mask == 0xff;
}

void convert_bgrx(const XImage* im, RgbImage& out) {
  for (int y = 0; y < im->height; ++y) {
    const auto* src = reinterpret_cast<const std::uint8_t*>(im->data) +
                      static_cast<size_t>(y) * im->bytes_per_line;
    std::uint8_t* dst = out.at(0, y);
    for (int x = 0; x < im->width; ++x, src += 4, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
}

std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  unsigned long v = (pixel & mask) >> shift_of(mask);
  unsigned long max = mask >> shift_of(mask);
  return static_cast<std::uint8_t>(max ? v * 255 / max : 0);
}

}  // namespace

RgbImage ximage_to_rgb(XImage* im) {
  RgbImage out;
  out.width = im->width;
  out.height = im->height;
  // Every byte is written below, so the buffer needs no clearing first.
  out.pixels.resize(static_cast<size_t>(im->width) * im->height * 3);
  if (is_bgrx(im)) {
    convert_bgrx(im, out);
    return out;
  }
  for (int y = 0; y < im->height; ++y) {
    for (int x = 0; x < im->width; ++x) {
      unsigned long p = XGetPixel(im, x, y);
      std::uint8_t* dst = out.at(x, y);
      dst[0] = channel(p, im->red_mask);
      dst[1] = channel(p, im->green_mask);
      dst[2] = channel(p, im->blue_mask);
    }
  }
  return out;
}

// One connection with its shared segment, grown on demand and kept between grabs.
class GrabContext {
 public:
  explicit GrabContext(Connection c) : conn_(std::move(c)) {
    int major = 0, minor = 0;
    Bool pixmaps = False;
    shm_available_ = XShmQueryVersion(conn_.get(), &major, &minor, &pixmaps);
  }
  ~GrabContext() { release_segment(); }

  bool usable() const { return !conn_.lost(); }
  // One round trip: a server that went away while the context sat idle shows up here.
  bool alive() {
    XSync(dpy(), False);
    return !conn_.lost();
  }

  RgbImage grab(int left, int top, int width, int height) {
    if (width <= 0 || height <= 0) throw PlatformError("nothing to grab in an empty rectangle");
    if (conn_.lost()) throw PlatformError("lost the connection to the X display");
    if (shm_available_ && ensure_segment(static_cast<size_t>(width) * height * 4)) {
      if (auto picture = grab_shared(left, top, width, height)) return std::move(*picture);
    }
    return grab_plain(left, top, width, height);
  }

 private:
  Display* dpy() const { return conn_.get(); }

  bool ensure_segment(size_t bytes) {
    if (segment_.shmaddr && capacity_ >= bytes) return true;
    release_segment();
    segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment_.shmid < 0) return disable_shm();
    segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
      segment_.shmaddr = nullptr;
      shmctl(segment_.shmid, IPC_RMID, nullptr);
      return disable_shm();
    }
    segment_.readOnly = False;
    ErrorTrap trap;
    XShmAttach(dpy(), &segment_);
    bool failed = trap.failed(dpy()) || conn_.lost();
    // Marked for removal now, so the segment goes with the last detach even after a crash.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (failed) {
      shmdt(segment_.shmaddr);
      segment_.shmaddr = nullptr;
      return disable_shm();  // a server that cannot reach our memory (a remote display)
    }
    attached_ = true;
    capacity_ = bytes;
    return true;
  }

  bool disable_shm() {
    shm_available_ = false;
    return false;
  }

  void release_segment() {
    if (!segment_.shmaddr) return;
    if (attached_ && !conn_.lost()) {
      ErrorTrap trap;
      XShmDetach(dpy(), &segment_);
      XSync(dpy(), False);
    }
    shmdt(segment_.shmaddr);
    segment_ = XShmSegmentInfo{};
    attached_ = false;
    capacity_ = 0;
  }

  std::optional<RgbImage> grab_shared(int left, int top, int width, int height) {
    Screen* screen = DefaultScreenOfDisplay(dpy());
    XImage* image = XShmCreateImage(dpy(), DefaultVisualOfScreen(screen),
                                    DefaultDepthOfScreen(screen), ZPixmap, nullptr, &segment_,
                                    width, height);
    if (!image) return std::nullopt;
    image->data = segment_.shmaddr;
    ErrorTrap trap;
    Bool ok = XShmGetImage(dpy(), conn_.root(), image, left, top, AllPlanes);
    std::optional<RgbImage> picture;
    if (ok && !trap.error_code() && !conn_.lost()) picture = ximage_to_rgb(image);
    image->data = nullptr;  // the segment is ours, not the image's
    XDestroyImage(image);
    return picture;
  }

  RgbImage grab_plain(int left, int top, int width, int height) {
    ErrorTrap trap;
    XImage* image = XGetImage(dpy(), conn_.root(), left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (conn_.lost()) {
      if (image) XDestroyImage(image);
      throw PlatformError("lost the connection to the X display");
    }
    if (!image)
      throw PlatformError("the X server refused to grab (" + std::to_string(left) + ", " +
                          std::to_string(top) + ", " + std::to_string(width) + "x" +
                          std::to_string(height) + "): " +
                          describe_error(dpy(), trap.error_code()));
    RgbImage picture = ximage_to_rgb(image);
    XDestroyImage(image);
    return picture;
  }

  Connection conn_;
  XShmSegmentInfo segment_{};
  size_t capacity_ = 0;
  bool attached_ = false;
  bool shm_available_ = false;
};

namespace {

class PooledGrabber : public ScreenGrabber {
 public:
  PooledGrabber(std::shared_ptr<GrabPool> pool, std::unique_ptr<GrabContext> context)
      : pool_(std::move(pool)), context_(std::move(context)) {}
  ~PooledGrabber() override { pool_->give_back(std::move(context_)); }

  RgbImage grab(int left, int top, int width, int height) override {
    return context_->grab(left, top, width, height);
  }

 private:
  std::shared_ptr<GrabPool> pool_;
  std::unique_ptr<GrabContext> context_;
};

}  // namespace

GrabPool::GrabPool() = default;
GrabPool::~GrabPool() = default;

std::unique_ptr<ScreenGrabber> GrabPool::open() {
  require_x_session();
  std::unique_ptr<GrabContext> context;
  {
    std::lock_guard lock(mutex_);
    while (!idle_.empty() && !context) {
      context = std::move(idle_.back());
      idle_.pop_back();
      if (!context->alive()) context.reset();
    }
  }
  if (!context) context = std::make_unique<GrabContext>(Connection::open());
  return std::make_unique<PooledGrabber>(shared_from_this(), std::move(context));
}

void GrabPool::give_back(std::unique_ptr<GrabContext> context) {
  if (!context || !context->usable()) return;
  std::lock_guard lock(mutex_);
  if (idle_.size() < MAX_IDLE_CONTEXTS) idle_.push_back(std::move(context));
}

}  // namespace clickory::platform::x11
