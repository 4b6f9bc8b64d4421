#pragma once
// A GoogleTest environment that points the home folder at a temporary folder for the whole
// test program, so the default capture and report folders never touch the user's real files.

#include <gtest/gtest.h>

#include <memory>

#include "support/temp_dir.h"

namespace clickory::testing {

class PrivateHome : public ::testing::Environment {
 public:
  void SetUp() override {
    home_ = std::make_unique<TempDir>();
    env_ = std::make_unique<ScopedHome>(home_->path());
  }
  void TearDown() override {
    env_.reset();
    home_.reset();
  }

 private:
  std::unique_ptr<TempDir> home_;
  std::unique_ptr<ScopedHome> env_;
};

}  // namespace clickory::testing
