#pragma once
// The editor's list of shapes with what can be undone and redone: shapes added and shapes
// deleted. Moving a shape is no step of its own, so undo never moves anything back.

#include <cstddef>
#include <vector>

#include "modern/gui/qt_image_editor_shapes.h"

namespace clickory::modern {

class ShapeHistory {
 public:
  const std::vector<Shape>& shapes() const { return shapes_; }
  // For moving a shape in place; moves are not recorded.
  Shape& at(std::size_t index) { return shapes_.at(index); }

  // Appends a shape on top; what was undone can no longer be redone.
  void add(Shape shape);
  // Appends the shapes on top as one step: undo takes them all back at once.
  void add_all(std::vector<Shape> shapes);
  // Deletes the shape at `index` (an index outside the list changes nothing).
  void remove(std::size_t index);
  // Takes back the newest add or delete; false when there is none.
  bool undo();
  // Does again what undo took back last; false when there is nothing to redo.
  bool redo();
  // Drops every shape and everything to undo or redo.
  void clear();

 private:
  struct Edit {
    bool added;  // else removed
    std::size_t index;
    Shape shape;  // what is gone from the list while the edit is undone (added) or done (removed)
    bool with_previous = false;  // undone and redone together with the edit before it
  };
  static void apply(std::vector<Shape>& shapes, Edit& edit, bool forward);

  std::vector<Shape> shapes_;
  std::vector<Edit> done_, undone_;
};

}  // namespace clickory::modern
