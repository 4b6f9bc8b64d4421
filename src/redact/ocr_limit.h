#pragma once
// The size limit of OCR, checked on a decoded picture or on a file's header alike.

namespace clickory::redact {

// Raises PictureTooLarge, naming the size, for a picture above MAX_OCR_PIXELS.
void require_ocr_size(int width, int height);

}  // namespace clickory::redact
