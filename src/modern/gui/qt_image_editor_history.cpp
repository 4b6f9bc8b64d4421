#include "modern/gui/qt_image_editor_history.h"

#include <iterator>
#include <utility>

namespace clickory::modern {

void ShapeHistory::add(Shape shape) {
  shapes_.push_back(std::move(shape));
  done_.push_back({true, shapes_.size() - 1, {}});
  undone_.clear();
}

void ShapeHistory::add_all(std::vector<Shape> shapes) {
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    shapes_.push_back(std::move(shapes[i]));
    done_.push_back({true, shapes_.size() - 1, {}, i > 0});
  }
  if (!shapes.empty()) undone_.clear();
}

void ShapeHistory::remove(std::size_t index) {
  if (index >= shapes_.size()) return;
  done_.push_back({false, index, std::move(shapes_[index])});
  shapes_.erase(std::next(shapes_.begin(), static_cast<std::ptrdiff_t>(index)));
  undone_.clear();
}

// Forward repeats the edit, backward takes it back; the shape that leaves the list is kept
// in the edit for the way back.
void ShapeHistory::apply(std::vector<Shape>& shapes, Edit& edit, bool forward) {
  const auto at = std::next(shapes.begin(), static_cast<std::ptrdiff_t>(edit.index));
  if (edit.added == forward) {
    shapes.insert(at, std::move(edit.shape));
  } else {
    edit.shape = std::move(*at);
    shapes.erase(at);
  }
}

bool ShapeHistory::undo() {
  if (done_.empty()) return false;
  bool more = true;
  while (more && !done_.empty()) {
    Edit edit = std::move(done_.back());
    done_.pop_back();
    more = edit.with_previous;
    apply(shapes_, edit, false);
    undone_.push_back(std::move(edit));
  }
  return true;
}

bool ShapeHistory::redo() {
  if (undone_.empty()) return false;
  do {
    Edit edit = std::move(undone_.back());
    undone_.pop_back();
    apply(shapes_, edit, true);
    done_.push_back(std::move(edit));
  } while (!undone_.empty() && undone_.back().with_previous);
  return true;
}

void ShapeHistory::clear() {
  shapes_.clear();
  done_.clear();
  undone_.clear();
}

}  // namespace clickory::modern
