#include "modern/gui/qt_image_editor.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>
#include <array>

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
};

constexpr std::array<ShapeTool, 7> SHAPE_TOOLS = {{
    {"\u270D", "Segoe UI Symbol", 14, "Freehand - Draw with pen/marker", ""},
    {"\u2571", "Segoe UI Symbol", 14, "Line", "line"},
    {"\u25A1", "Segoe UI Symbol", 16, "Rectangle", "rectangle"},
    {"\u25CB", "Segoe UI Symbol", 16, "Circle", "circle"},
    {"\u2192", "Segoe UI Symbol", 14, "Arrow", "arrow"},
    {"A", "Segoe UI", 14, "Text", "text"},
    {"\u2194", "Segoe UI Symbol", 14, "Move - Click and drag shapes", "move"},
}};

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
  // A dialog makes its first button the default, so Return in the Width or Transparency box
  // would press Pen; Return here confirms the box and nothing else.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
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
  auto* row = new QHBoxLayout(toolbar);
  row->setContentsMargins(10, 5, 10, 5);
  row->setSpacing(5);
  row->addWidget(role_label("Tools:", "label"));
  add_mode_buttons(row);
  row->addSpacing(10);
  auto* separator = role_label("|", "label");
  separator->setStyleSheet("color: #ced4da;");
  row->addWidget(separator);
  row->addSpacing(10);
  add_shape_buttons(row);
  row->addSpacing(15);
  add_color_controls(row);
  row->addSpacing(20);
  add_spin_boxes(row);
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
  auto* pen = tool_button("\u270E", symbol_font(14), "Pen - Draw freehand", drawing_mode_group_);
  auto* marker = tool_button("\u25AC", symbol_font(14), "Marker - Transparent highlighter",
                             drawing_mode_group_);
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
    auto* button = tool_button(QString::fromUtf8(tool.text), font, tool.tooltip, shape_tool_group_);
    const QString name = tool.tool;
    connect(button, &QPushButton::clicked, this, [this, name] { canvas_->set_shape_tool(name); });
    button->setChecked(name.isEmpty());
    row->addWidget(button);
  }
}

void ImageEditorDialog::add_color_controls(QHBoxLayout* row) {
  row->addWidget(role_label("Color:", "label"));
  color_btn_ = new QPushButton;
  color_btn_->setFixedSize(40, 30);
  set_swatch(canvas_->pen_color());
  connect(color_btn_, &QPushButton::clicked, this, &ImageEditorDialog::_choose_color);
  row->addWidget(color_btn_);
  for (const QuickColor& c : QUICK_COLORS) {
    auto* button = new QPushButton;
    button->setFixedSize(25, 25);
    button->setStyleSheet(rgb_style(c.r, c.g, c.b, "1px solid #999"));
    button->setToolTip(c.name);
    connect(button, &QPushButton::clicked, this, [this, c] { _set_quick_color(c.r, c.g, c.b); });
    row->addWidget(button);
  }
}

QSpinBox* ImageEditorDialog::spin_group(QHBoxLayout* row, const QString& label, int maximum) {
  auto* group = new QWidget;
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(role_label(label, "label"));
  auto* spin = new QSpinBox;
  spin->setRange(maximum == 20 ? 1 : 0, maximum);
  spin->setValue(3);
  spin->setMinimumWidth(50);
  column->addWidget(spin);
  row->addWidget(group);
  return spin;
}

void ImageEditorDialog::add_spin_boxes(QHBoxLayout* row) {
  width_spin_ = spin_group(row, "Width:", 20);
  connect(width_spin_, &QSpinBox::valueChanged, canvas_, &ImageEditorCanvas::set_width);
  row->addSpacing(15);
  transparency_spin_ = spin_group(row, "Transparency:", 10);
  transparency_spin_->setToolTip("0=invisible, 10=opaque");
  auto* label = transparency_spin_->parentWidget()->findChild<QLabel*>();
  label->setToolTip("Transparency level for marker (0=invisible, 10=opaque)");
  connect(transparency_spin_, &QSpinBox::valueChanged, canvas_,
          &ImageEditorCanvas::set_transparency);
}

void ImageEditorDialog::add_edit_buttons(QHBoxLayout* row) {
  row->addStretch();
  auto* undo = flat_button("\u21B6 Undo", "label_small",
                           flat_button_style("#6c757d", "#5a6268", "5px 15px"));
  connect(undo, &QPushButton::clicked, canvas_, &ImageEditorCanvas::undo);
  row->addWidget(undo);
  row->addStretch();
  auto* clear = flat_button("\u2715 Clear All", "label_small",
                            flat_button_style("#dc3545", "#c82333", "5px 15px"));
  connect(clear, &QPushButton::clicked, this, &ImageEditorDialog::_clear_all);
  row->addWidget(clear);
}

QWidget* ImageEditorDialog::build_canvas_area() {
  auto* scroll = new QScrollArea;
  scroll->setWidget(canvas_);
  scroll->setWidgetResizable(false);
  scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll->setStyleSheet("QScrollArea { border: none; background-color: #2b2b2b; }");
  return scroll;
}

QWidget* ImageEditorDialog::build_bottom_row() {
  auto* bottom = new QWidget;
  bottom->setStyleSheet("QWidget { background-color: white; border-top: 2px solid #dee2e6; }");
  bottom->setFixedHeight(70);
  auto* row = new QHBoxLayout(bottom);
  row->setContentsMargins(20, 15, 20, 15);
  row->setSpacing(15);
  row->addStretch();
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
  const QColor color = QColorDialog::getColor(canvas_->pen_color(), this, "Choose Drawing Color");
  if (!color.isValid()) return;
  canvas_->set_color(color);
  set_swatch(color);
}

void ImageEditorDialog::_set_quick_color(int r, int g, int b) {
  const QColor color(r, g, b);
  canvas_->set_color(color);
  set_swatch(color);
}

void ImageEditorDialog::_clear_all() {
  const auto answer = QMessageBox::question(this, "Clear All Annotations",
                                            "Are you sure you want to clear all annotations?",
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer == QMessageBox::Yes) canvas_->clear();
}

void ImageEditorDialog::_save_changes() {
  if (!canvas_->save(image_path_)) {
    QMessageBox::critical(this, "Error", "Failed to save annotations.");
    return;
  }
  edited = true;
  QMessageBox::information(this, "Success", "Screenshot annotations saved successfully!");
  accept();
}

}  // namespace clickory::modern
