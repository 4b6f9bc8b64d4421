#pragma once
// Numbering step markers across the shots of a review: each shot's sidecar keeps the numbers
// drawn into it, and a picture's first marker takes the number after the highest one of the
// shots before it.

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace clickory::modern {

// The shots that come before `image_path` on the review screen that `parent` belongs to;
// none when the editor was opened outside one.
QStringList previous_review_shots(const QWidget* parent, const QString& image_path);

// The highest step marker number recorded for the shots; 0 when none is. A sidecar that
// cannot be read counts as none and costs one console line.
int highest_step_marker(const QStringList& shots);

// The numbers recorded for the shot itself (drawn into it by an earlier save); a sidecar
// that cannot be read gives none and one console line.
std::vector<int> recorded_step_markers(const QString& image_path);

// Records `numbers` as the markers drawn into the shot. A failure costs one console line and
// nothing else: the picture is saved already.
void record_step_markers(const QString& image_path, const std::vector<int>& numbers);

}  // namespace clickory::modern
