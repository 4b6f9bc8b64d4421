#include "modern/gui/qt_image_editor.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "modern/gui/qt_image_editor_step_marker.h"
#include "modern/gui/qt_image_editor_steps.h"
#include "modern/gui/qt_image_editor_zoom.h"
#include "modern/styles/fonts.h"

namespace clickory::modern {

namespace {

struct QuickColor {
  const char* name;
  int r, g, b;
};

constexpr std::array<QuickColor, 5> QUICK_COLORS = {{{"Red", 255, 0, 0},
                                                     {"Green", 0, 255, 0},
                                                     {"Blue", 0, 0, 255},
                                                     {"Yellow", 255, 255, 0},
                                                     {"Black", 0, 0, 0}}};

struct ShapeTool {
  const char* text;
  const char* family;
  int point_size;
  const char* tooltip;
  const char* tool;  // empty: freehand
  const char* name;  // what screen readers say
  char key;
};

constexpr std::array<ShapeTool, 11> SHAPE_TOOLS = {{
    {"\u270D", "Segoe UI Symbol", 14, "Freehand - Draw with pen/marker", "", "Freehand", 'F'},
    {"\u2571", "Segoe UI Symbol", 14, "Line", "line", "Line", 'L'},
    {"\u25A1", "Segoe UI Symbol", 16, "Rectangle", "rectangle", "Rectangle", 'R'},
    {"\u25CB", "Segoe UI Symbol", 16, "Circle", "circle", "Circle", 'O'},
    {"\u2192", "Segoe UI Symbol", 14, "Arrow", "arrow", "Arrow", 'A'},
    {"A", "Segoe UI", 14, "Text", "text", "Text", 'T'},
    {"\u2194", "Segoe UI Symbol", 14, "Move - Click and drag shapes", "move", "Move", 'V'},
    {"\u25A0", "Segoe UI Symbol", 14, "Redact - Cover an area with an opaque box", "redact",
     "Redact", 'B'},
    {"\u25A6", "Segoe UI Symbol", 14, "Pixelate - Turn an area into coarse blocks", "pixelate",
     "Pixelate", 'X'},
    {"\u2702", "Segoe UI Symbol", 14, "Crop - Choose the area to keep, then press Return", "crop",
     "Crop", 'C'},
    {"\u2460", "Segoe UI Symbol", 14, "Step marker - Click to place the next number", "step",
     "Step marker", 'S'},
}};

// The tool tip with the tool's key: "Line (L)".
QString with_key(const char* tooltip, char key) {
  return QString("%1 (%2)").arg(tooltip).arg(QChar(key));
}

QFont symbol_font(int point_size) { return QFont("Segoe UI Symbol", point_size); }

QString rgb_style(int r, int g, int b, const char* border) {
  return QString("background-color: rgb(%1, %2, %3); border: %4;").arg(r).arg(g).arg(b).arg(border);
}

QString flat_button_style(const char* background, const char* hover, const char* padding,
                          const char* extra = "") {
  return QString(
             "QPushButton { background-color: %1; color: white; border: none; "
             "border-radius: 4px; padding: %3;%4 }\n"
             "QPushButton:hover { background-color: %2; }")
      .arg(background, hover, padding, extra);
}

const QString FIND_TEXT = "\U0001F50D Find Sensitive Text";
const QString FINDING_TEXT = "\U0001F50D Finding\u2026";

QLabel* role_label(const QString& text, const char* role) {
  auto* label = new QLabel(text);
  label->setFont(create_font(role));
  return label;
}

QPushButton* flat_button(const QString& text, const char* role, const QString& style) {
  auto* button = new QPushButton(text);
  button->setFont(create_font(role));
  button->setStyleSheet(style);
  return button;
}

}  // namespace

ImageEditorDialog::ImageEditorDialog(const QString& image_path, QWidget* parent)
    : QDialog(parent), image_path_(image_path) {
  setWindowTitle("Edit Screenshot - " + QFileInfo(image_path).fileName());
  setMinimumSize(900, 700);
  resize(1200, 800);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  try {
    canvas_ = new ImageEditorCanvas(image_path);
  } catch (const ImageLoadError& error) {
    load_failed_ = true;
    QMessageBox::critical(parentWidget(), "Error", QString::fromStdString(error.what()));
    return;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(build_toolbar());
  layout->addWidget(build_canvas_area(), 1);
  layout->addWidget(build_bottom_row());
  zoom_ = new EditorZoom(scroll_, canvas_, zoom_label_, this);
  install_shortcuts();
  connect(canvas_, &ImageEditorCanvas::message, this, &ImageEditorDialog::show_status);
  connect(canvas_, &ImageEditorCanvas::crop_pending_changed, crop_btn_, &QWidget::setVisible);
  // A dialog makes its first button the default, so Return in the Width or Transparency box
  // would press Pen; Return here confirms the box and nothing else.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
  recorded_steps_ = recorded_step_markers(image_path_);
  set_previous_shots(previous_review_shots(parent, image_path_));
}

void ImageEditorDialog::set_previous_shots(const QStringList& shots) {
  int highest = highest_step_marker(shots);
  for (int number : recorded_steps_) highest = std::max(highest, number);
  canvas_->set_step_base(highest);
}

int ImageEditorDialog::exec() {
  if (!load_failed_) return QDialog::exec();
  setResult(QDialog::Rejected);
  return QDialog::Rejected;
}

QString ImageEditorDialog::_get_tool_button_style() {
  return "QPushButton { background-color: white; border: 2px solid #ced4da; border-radius: 6px; "
         "padding: 4px 6px; min-width: 28px; max-width: 32px; min-height: 28px; "
         "font-weight: 500; }\n"
         "QPushButton:hover { border-color: #DC2626; background-color: #fee; }\n"
         "QPushButton:checked { background-color: #DC2626; color: white; "
         "border-color: #DC2626; font-weight: 600; }\n"
         "QPushButton:pressed { background-color: #B91C1C; border-color: #B91C1C; }";
}

QWidget* ImageEditorDialog::build_toolbar() {
  auto* toolbar = new QWidget;
  // The type selector reaches every widget inside the toolbar as well.
  toolbar->setStyleSheet(
      "QWidget { background-color: #f8f9fa; border-bottom: 2px solid #dee2e6; }");
  toolbar->setMinimumHeight(55);
  toolbar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  // Thirteen tools, the colours, three number boxes and the edit buttons do not fit one row
  // of a 900-pixel window: the tools take the first row, the settings and edits the second.
  auto* rows = new QVBoxLayout(toolbar);
  rows->setContentsMargins(10, 5, 10, 5);
  rows->setSpacing(4);
  auto* row = new QHBoxLayout;
  row->setSpacing(5);
  rows->addLayout(row);
  row->addWidget(role_label("Tools:", "label"));
  add_mode_buttons(row);
  row->addSpacing(10);
  auto* separator = role_label("|", "label");
  separator->setStyleSheet("color: #ced4da;");
  row->addWidget(separator);
  row->addSpacing(10);
  add_shape_buttons(row);
  row->addStretch();
  add_find_text_button(row);
  row = new QHBoxLayout;
  row->setSpacing(5);
  rows->addLayout(row);
  add_color_controls(row);
  row->addSpacing(20);
  add_spin_boxes(row);
  row->addSpacing(15);
  add_step_box(row);
  add_edit_buttons(row);
  return toolbar;
}

QPushButton* ImageEditorDialog::tool_button(const QString& text, const QFont& font,
                                            const QString& tooltip, QButtonGroup* group) {
  auto* button = new QPushButton(text);
  button->setCheckable(true);
  button->setFont(font);
  button->setToolTip(tooltip);
  button->setStyleSheet(_get_tool_button_style());
  group->addButton(button);
  return button;
}

void ImageEditorDialog::add_mode_buttons(QHBoxLayout* row) {
  drawing_mode_group_ = new QButtonGroup(this);
  drawing_mode_group_->setExclusive(true);
  auto* pen = tool_button("\u270E", symbol_font(14), with_key("Pen - Draw freehand", 'P'),
                          drawing_mode_group_);
  auto* marker =
      tool_button("\u25AC", symbol_font(14), with_key("Marker - Transparent highlighter", 'M'),
                  drawing_mode_group_);
  pen->setAccessibleName("Pen");
  marker->setAccessibleName("Marker");
  add_tool_key(pen, 'P');
  add_tool_key(marker, 'M');
  pen->setChecked(true);
  connect(pen, &QPushButton::clicked, this, [this] { canvas_->set_drawing_mode("pen"); });
  connect(marker, &QPushButton::clicked, this, &ImageEditorDialog::_use_marker);
  row->addWidget(pen);
  row->addWidget(marker);
}

void ImageEditorDialog::add_shape_buttons(QHBoxLayout* row) {
  shape_tool_group_ = new QButtonGroup(this);
  shape_tool_group_->setExclusive(true);
  for (const ShapeTool& tool : SHAPE_TOOLS) {
    QFont font(tool.family, tool.point_size);
    if (QString(tool.tool) == "text") font.setBold(true);
    auto* button = tool_button(QString::fromUtf8(tool.text), font, with_key(tool.tooltip, tool.key),
                               shape_tool_group_);
    button->setAccessibleName(tool.name);
    add_tool_key(button, tool.key);
    const QString name = tool.tool;
    connect(button, &QPushButton::clicked, this, [this, name] {
      canvas_->set_shape_tool(name);
      set_swatch(canvas_->tool_color());  // the Redact tool has a colour of its own
    });
    button->setChecked(name.isEmpty());
    row->addWidget(button);
  }
}

void ImageEditorDialog::add_color_controls(QHBoxLayout* row) {
  row->addWidget(role_label("Color:", "label"));
  color_btn_ = new QPushButton;
  color_btn_->setFixedSize(40, 30);
  color_btn_->setAccessibleName("Drawing colour");
  color_btn_->setToolTip("Choose the drawing colour");
  set_swatch(canvas_->tool_color());
  connect(color_btn_, &QPushButton::clicked, this, &ImageEditorDialog::_choose_color);
  row->addWidget(color_btn_);
  for (const QuickColor& c : QUICK_COLORS) {
    auto* button = new QPushButton;
    button->setFixedSize(25, 25);
    button->setStyleSheet(rgb_style(c.r, c.g, c.b, "1px solid #999"));
    button->setToolTip(c.name);
    button->setAccessibleName(c.name);
    connect(button, &QPushButton::clicked, this, [this, c] { _set_quick_color(c.r, c.g, c.b); });
    row->addWidget(button);
  }
}

QSpinBox* ImageEditorDialog::spin_group(QHBoxLayout* row, const QString& label, int minimum,
                                        int maximum, int value) {
  auto* group = new QWidget;
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(role_label(label, "label"));
  auto* spin = new QSpinBox;
  spin->setRange(minimum, maximum);
  spin->setValue(value);
  spin->setMinimumWidth(50);
  spin->setAccessibleName(label.chopped(1));  // without the colon
  column->addWidget(spin);
  row->addWidget(group);
  return spin;
}

void ImageEditorDialog::add_spin_boxes(QHBoxLayout* row) {
  width_spin_ = spin_group(row, "Width:", 1, 20, 3);
  connect(width_spin_, &QSpinBox::valueChanged, canvas_, &ImageEditorCanvas::set_width);
  row->addSpacing(15);
  transparency_spin_ = spin_group(row, "Transparency:", 0, 10, 3);
  transparency_spin_->setToolTip("0=invisible, 10=opaque");
  auto* label = transparency_spin_->parentWidget()->findChild<QLabel*>();
  label->setToolTip("Transparency level for marker (0=invisible, 10=opaque)");
  connect(transparency_spin_, &QSpinBox::valueChanged, canvas_,
          &ImageEditorCanvas::set_transparency);
}

// The number the next step marker takes; the canvas moves it on after each marker.
void ImageEditorDialog::add_step_box(QHBoxLayout* row) {
  step_spin_ = spin_group(row, "Step:", 1, MAX_STEP_NUMBER, canvas_->next_step_number());
  step_spin_->setToolTip("The number of the next step marker");
  connect(step_spin_, &QSpinBox::valueChanged, canvas_, &ImageEditorCanvas::set_next_step_number);
  connect(canvas_, &ImageEditorCanvas::next_step_changed, step_spin_, &QSpinBox::setValue);
}

// Beside the tools, whose row has room for it at the editor's least width.
void ImageEditorDialog::add_find_text_button(QHBoxLayout* row) {
  find_text_btn_ =
      flat_button(FIND_TEXT, "label_small", flat_button_style("#0d6efd", "#0b5ed7", "5px 15px"));
  find_text_btn_->setToolTip(
      "Find mail addresses, phone and card numbers, keys and tokens and cover each with a "
      "Redact box you can remove (Ctrl+F)");
  connect(find_text_btn_, &QPushButton::clicked, this, &ImageEditorDialog::_find_sensitive_text);
  row->addWidget(find_text_btn_);
}

void ImageEditorDialog::add_edit_buttons(QHBoxLayout* row) {
  row->addStretch();
  auto* undo = flat_button("\u21B6 Undo", "label_small",
                           flat_button_style("#6c757d", "#5a6268", "5px 15px"));
  undo->setToolTip("Undo the newest change (Ctrl+Z)");
  connect(undo, &QPushButton::clicked, canvas_, &ImageEditorCanvas::undo);
  row->addWidget(undo);
  auto* redo = flat_button("\u21B7 Redo", "label_small",
                           flat_button_style("#6c757d", "#5a6268", "5px 15px"));
  redo->setToolTip("Redo what was undone (Ctrl+Shift+Z or Ctrl+Y)");
  connect(redo, &QPushButton::clicked, canvas_, &ImageEditorCanvas::redo);
  row->addWidget(redo);
  row->addStretch();
  auto* clear = flat_button("\u2715 Clear All", "label_small",
                            flat_button_style("#dc3545", "#c82333", "5px 15px"));
  connect(clear, &QPushButton::clicked, this, &ImageEditorDialog::_clear_all);
  row->addWidget(clear);
}

QWidget* ImageEditorDialog::build_canvas_area() {
  scroll_ = new QScrollArea;
  scroll_->setWidget(canvas_);
  scroll_->setWidgetResizable(false);
  scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll_->setStyleSheet("QScrollArea { border: none; background-color: #2b2b2b; }");
  return scroll_;
}

QWidget* ImageEditorDialog::build_bottom_row() {
  auto* bottom = new QWidget;
  bottom->setStyleSheet("QWidget { background-color: white; border-top: 2px solid #dee2e6; }");
  bottom->setFixedHeight(70);
  auto* row = new QHBoxLayout(bottom);
  row->setContentsMargins(20, 15, 20, 15);
  row->setSpacing(15);
  add_view_controls(row);
  row->addStretch();
  crop_btn_ =
      flat_button("\u2702 Apply Crop", "button",
                  flat_button_style("#0d6efd", "#0b5ed7", "10px 20px", " font-weight: 600;"));
  crop_btn_->setToolTip("Cut the picture to the chosen area (Return)");
  crop_btn_->setMinimumSize(120, 40);
  crop_btn_->hide();
  connect(crop_btn_, &QPushButton::clicked, this, &ImageEditorDialog::_apply_crop);
  row->addWidget(crop_btn_);
  auto* cancel =
      flat_button("\u2716 Cancel", "button",
                  flat_button_style("#6c757d", "#5a6268", "10px 20px", " font-weight: 600;"));
  cancel->setMinimumSize(120, 40);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* save =
      flat_button("\U0001F4BE Save Changes", "button",
                  flat_button_style("#28a745", "#218838", "10px 20px", " font-weight: 600;"));
  save->setMinimumSize(150, 40);
  connect(save, &QPushButton::clicked, this, &ImageEditorDialog::_save_changes);
  row->addWidget(cancel);
  row->addWidget(save);
  return bottom;
}

// The zoom level and the line that says what could not be done, at the left of the row.
void ImageEditorDialog::add_view_controls(QHBoxLayout* row) {
  zoom_label_ = role_label("100 %", "label");
  zoom_label_->setToolTip(
      "Zoom: Ctrl+wheel, Ctrl+plus, Ctrl+minus; Ctrl+0 fits, Ctrl+1 natural size");
  zoom_label_->setAccessibleName("Zoom");
  zoom_label_->setMinimumWidth(60);
  row->addWidget(zoom_label_);
  status_label_ = role_label("", "label_small");
  status_label_->setStyleSheet("QLabel { color: #495057; border: none; }");
  row->addWidget(status_label_, 1);
}

// Letters choose tools only where no text box takes them: a box being typed in claims its
// keys before any shortcut sees them.
void ImageEditorDialog::add_tool_key(QAbstractButton* button, QChar key) {
  auto* shortcut = new QShortcut(QKeySequence(QString(key)), this);
  connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
}

void ImageEditorDialog::install_shortcuts() {
  auto on = [this](const QKeySequence& keys, auto slot) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, slot);
  };
  on(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { _find_sensitive_text(); });
  on(QKeySequence::Undo, [this] { canvas_->undo(); });
  on(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { canvas_->redo(); });
  on(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { canvas_->redo(); });
  on(QKeySequence(Qt::Key_Delete), [this] {
    if (!canvas_->delete_picked())
      show_status("Nothing to delete: pick a shape with the move tool first.");
  });
  // Plus is a shifted key on many layouts, hence Ctrl+= as well.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)})
    on(keys, [this] { zoom_->zoom_in(); });
  on(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoom_->zoom_out(); });
  on(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { zoom_->fit(); });
  on(QKeySequence(Qt::CTRL | Qt::Key_1), [this] { zoom_->natural_size(); });
}

// Escape first ends what the pointer is doing and closes the editor only when nothing is
// under way; Return applies a chosen crop.
void ImageEditorDialog::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == Qt::Key_Escape && canvas_->cancel_gesture()) return event->accept();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        canvas_->pending_crop()) {
      _apply_crop();
      return event->accept();
    }
  }
  QDialog::keyPressEvent(event);
}

void ImageEditorDialog::show_status(const QString& text) { status_label_->setText(text); }

void ImageEditorDialog::_apply_crop() { canvas_->apply_crop(); }

bool ImageEditorDialog::finding_text() const { return text_watcher_ != nullptr; }

// The search reads the picture as it looks now (what is already covered is not found again)
// while the user goes on; its boxes join the shapes once it is done.
void ImageEditorDialog::_find_sensitive_text() {
  if (finding_text()) return;
  text_watcher_ = new QFutureWatcher<TextSearchOutcome>(this);
  connect(text_watcher_, &QFutureWatcherBase::finished, this,
          &ImageEditorDialog::_propose_redactions);
  find_text_btn_->setEnabled(false);
  find_text_btn_->setText(FINDING_TEXT);
  show_status("Looking for sensitive text\u2026");
  text_watcher_->setFuture(start_text_search(canvas_->pixmap(), text_search_));
}

void ImageEditorDialog::_propose_redactions() {
  const TextSearchOutcome outcome = text_watcher_->result();
  text_watcher_->deleteLater();
  text_watcher_ = nullptr;
  find_text_btn_->setEnabled(true);
  find_text_btn_->setText(FIND_TEXT);
  if (!outcome.model_failure.isEmpty()) {
    show_status("Sensitive text could not be searched for.");
    QMessageBox::critical(this, "Find Sensitive Text", outcome.model_failure);
    return;
  }
  if (!outcome.other_failure.isEmpty()) return show_status(outcome.other_failure);
  std::vector<Shape> proposals =
      proposed_redactions(outcome.hits, canvas_->picture_area(), canvas_->redact_color());
  show_status(found_line(proposals.size()));
  canvas_->add_shapes(std::move(proposals));
}

void ImageEditorDialog::set_swatch(const QColor& color) {
  color_btn_->setStyleSheet(rgb_style(color.red(), color.green(), color.blue(), "2px solid #000"));
}

// Marker always starts at width 3; the box's own handler passes a changed value on again.
void ImageEditorDialog::_use_marker() {
  canvas_->set_drawing_mode("marker");
  canvas_->set_width(3);
  width_spin_->setValue(3);
}

void ImageEditorDialog::_choose_color() {
  const QColor color = QColorDialog::getColor(canvas_->tool_color(), this, "Choose Drawing Color");
  if (!color.isValid()) return;
  canvas_->set_color(color);
  set_swatch(canvas_->tool_color());
}

void ImageEditorDialog::_set_quick_color(int r, int g, int b) {
  canvas_->set_color(QColor(r, g, b));
  set_swatch(canvas_->tool_color());
}

void ImageEditorDialog::_clear_all() {
  const auto answer = QMessageBox::question(this, "Clear All Annotations",
                                            "Are you sure you want to clear all annotations?",
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer == QMessageBox::Yes) canvas_->clear();
}

// The markers drawn by this run join those earlier saves drew into the shot.
void ImageEditorDialog::keep_step_numbers() {
  std::vector<int> numbers = recorded_steps_;
  for (int number : canvas_->step_numbers()) numbers.push_back(number);
  if (numbers.empty()) return;
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  record_step_markers(image_path_, numbers);
  recorded_steps_ = std::move(numbers);
}

void ImageEditorDialog::_save_changes() {
  if (!canvas_->save(image_path_)) {
    QMessageBox::critical(this, "Error", "Failed to save annotations.");
    return;
  }
  edited = true;
  keep_step_numbers();
  QMessageBox::information(this, "Success", "Screenshot annotations saved successfully!");
  accept();
}

}  // namespace clickory::modern
