#include <initguid.h>  // the WIC GUIDs are defined here, not in an import library

#include "imaging/wic_factory.h"

#include <cstdio>

#include "imaging/picture_codec.h"

namespace clickory::imaging::wic {
namespace {

// COM on this thread for as long as the thread lives. A thread the caller already put in
// another apartment (a GUI thread) keeps it: WIC works in either.
class ComThread {
 public:
  ComThread() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComThread() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComThread(const ComThread&) = delete;
  ComThread& operator=(const ComThread&) = delete;

  void check_usable() const {
    if (FAILED(result_) && result_ != RPC_E_CHANGED_MODE) check(result_, "CoInitializeEx");
  }

 private:
  HRESULT result_;
};

// Members go in reverse: the factory is released before COM stops on the thread.
struct ThreadCodec {
  ComThread com;
  ComPtr<IWICImagingFactory> factory;
};

}  // namespace

std::string failure_text(HRESULT hr, std::string_view call) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  return std::string(call) + " failed (HRESULT " + code + ")";
}

void check(HRESULT hr, std::string_view call) {
  if (FAILED(hr)) throw ImageError(failure_text(hr, call));
}

IWICImagingFactory& factory() {
  thread_local ThreadCodec codec;
  if (!codec.factory) {
    codec.com.check_usable();
    check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&codec.factory)),
          "CoCreateInstance(WICImagingFactory)");
  }
  return *codec.factory.Get();
}

}  // namespace clickory::imaging::wic
