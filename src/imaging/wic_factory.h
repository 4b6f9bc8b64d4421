#pragma once
// The Windows Imaging Component for the picture codec: a factory per thread (COM started on
// the thread first) and HRESULT checks that become ImageError.

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <string>
#include <string_view>

namespace clickory::imaging::wic {

using Microsoft::WRL::ComPtr;

// "<call> failed (HRESULT 0x88982F50)".
std::string failure_text(HRESULT hr, std::string_view call);

// Raises ImageError with failure_text when `hr` is a failure.
void check(HRESULT hr, std::string_view call);

// The WIC factory of the calling thread. Raises ImageError when COM or WIC cannot start.
IWICImagingFactory& factory();

}  // namespace clickory::imaging::wic
