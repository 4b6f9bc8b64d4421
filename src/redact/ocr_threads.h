#pragma once
// Tesseract spreads one picture over threads of its own (OpenMP, where it was built with
// it). Running one finder per core already fills them, and those extra threads then only
// contend: several times the processor time for the same work. A batch keeps each finder
// on its own thread while it runs.

namespace clickory::redact {

class SingleThreadedOcr {
 public:
  SingleThreadedOcr();   // for the calling thread, from now on
  ~SingleThreadedOcr();  // as it was before
  SingleThreadedOcr(const SingleThreadedOcr&) = delete;
  SingleThreadedOcr& operator=(const SingleThreadedOcr&) = delete;

 private:
  int before_ = -1;  // the setting to restore; -1 when none was changed
};

}  // namespace clickory::redact
