#include "modern/styles/colors.h"

#include <string_view>

namespace clickory::modern {
namespace {

// The rules in the order they take effect; "{key}" stands for that key's colour. Between
// rules of equal weight the later one wins, so the order matters.
constexpr std::string_view STYLESHEET_TEMPLATE = R"(
QMainWindow {
    background-color: {bg_main};
}
QDialog, QWidget {
    background-color: {bg_main};
    color: {text_primary};
    font-family: 'Segoe UI', Arial, sans-serif;
    font-size: 10pt;
}
QLabel {
    color: {text_primary};
    background-color: transparent;
}
QPushButton {
    background-color: {primary};
    color: white;
    border: none;
    border-radius: 8px;
    padding: 10px 20px;
    font-size: 10pt;
    font-weight: 600;
    min-height: 36px;
}
QPushButton:hover {
    background-color: {primary_dark};
}
QPushButton:pressed {
    background-color: {primary_dark};
}
QPushButton:disabled {
    background-color: {bg_hover};
    color: {text_muted};
}
QPushButton[secondary="true"] {
    background-color: transparent;
    border: 1px solid {border};
    color: {text_secondary};
}
QPushButton[secondary="true"]:hover {
    border-color: {primary};
    color: {primary};
}
QLineEdit {
    background-color: {bg_card};
    color: {text_primary};
    border: 1px solid {border};
    border-radius: 8px;
    padding: 10px 14px;
    font-size: 10pt;
    min-height: 36px;
}
QLineEdit:focus {
    border: 2px solid {border_focus};
    padding: 9px 13px;
}
QLineEdit:disabled {
    background-color: {bg_hover};
    color: {text_muted};
}
QTextEdit, QPlainTextEdit {
    background-color: {bg_card};
    color: {text_primary};
    border: 1px solid {border};
    border-radius: 4px;
    padding: 8px;
    font-family: 'Consolas', 'Courier New', monospace;
}
QTextEdit:focus, QPlainTextEdit:focus {
    border: 2px solid {border_focus};
}
QComboBox {
    background-color: {bg_card};
    color: {text_primary};
    border: 1px solid {border};
    border-radius: 4px;
    padding: 8px 12px;
}
QComboBox:focus {
    border: 2px solid {border_focus};
}
QComboBox::drop-down {
    border: none;
    width: 20px;
}
QComboBox QAbstractItemView {
    background-color: {bg_sidebar};
    color: {text_primary};
    selection-background-color: {primary};
    selection-color: {text_primary};
    border: 1px solid {border};
}
QScrollBar:vertical {
    background-color: {bg_sidebar};
    width: 12px;
    margin: 0;
}
QScrollBar::handle:vertical {
    background-color: {bg_card};
    border-radius: 6px;
    min-height: 20px;
}
QScrollBar::handle:vertical:hover {
    background-color: {border};
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
    height: 0px;
}
QScrollBar:horizontal {
    background-color: {bg_sidebar};
    height: 12px;
    margin: 0;
}
QScrollBar::handle:horizontal {
    background-color: {bg_card};
    border-radius: 6px;
    min-width: 20px;
}
QScrollBar::handle:horizontal:hover {
    background-color: {border};
}
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal {
    width: 0px;
}
QTableWidget {
    background-color: {bg_sidebar};
    color: {text_primary};
    gridline-color: {border};
    border: 1px solid {border};
    border-radius: 4px;
}
QTableWidget::item {
    padding: 5px;
}
QTableWidget::item:selected {
    background-color: {primary};
    color: {text_primary};
}
QHeaderView::section {
    background-color: {bg_main};
    color: {text_primary};
    padding: 8px;
    border: none;
    border-bottom: 1px solid {border};
    font-weight: 600;
}
QTabWidget::pane {
    border: 1px solid {border};
    background-color: {bg_sidebar};
    border-radius: 4px;
}
QTabBar::tab {
    background-color: {bg_main};
    color: {text_secondary};
    padding: 10px 20px;
    border: 1px solid {border};
    border-bottom: none;
    border-top-left-radius: 4px;
    border-top-right-radius: 4px;
}
QTabBar::tab:selected {
    background-color: {bg_sidebar};
    color: {text_primary};
}
QTabBar::tab:hover:!selected {
    background-color: {bg_card};
}
QProgressBar {
    background-color: {bg_card};
    border: 1px solid {border};
    border-radius: 4px;
    text-align: center;
    color: {text_primary};
}
QProgressBar::chunk {
    background-color: {primary};
    border-radius: 3px;
}
QCheckBox {
    color: {text_primary};
    spacing: 8px;
}
QCheckBox::indicator {
    width: 18px;
    height: 18px;
    border: 1px solid {border};
    border-radius: 3px;
    background-color: {bg_card};
}
QCheckBox::indicator:checked {
    background-color: {primary};
    border-color: {primary};
}
QRadioButton {
    color: {text_primary};
    spacing: 8px;
}
QRadioButton::indicator {
    width: 18px;
    height: 18px;
    border: 1px solid {border};
    border-radius: 9px;
    background-color: {bg_card};
}
QRadioButton::indicator:checked {
    background-color: {primary};
    border-color: {primary};
}
QGroupBox {
    border: 1px solid {border};
    border-radius: 4px;
    margin-top: 12px;
    padding-top: 12px;
    font-weight: 600;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    padding: 0 5px;
    color: {text_primary};
}
QToolTip {
    background-color: {bg_sidebar};
    color: {text_primary};
    border: 1px solid {border};
    border-radius: 4px;
    padding: 5px;
}
QMenuBar {
    background-color: {bg_main};
    color: {text_primary};
    border-bottom: 1px solid {border};
}
QMenuBar::item:selected {
    background-color: {primary};
}
QMenu {
    background-color: {bg_sidebar};
    color: {text_primary};
    border: 1px solid {border};
}
QMenu::item:selected {
    background-color: {primary};
}
)";

}  // namespace

const std::map<std::string, std::string, std::less<>> COLORS = {
    {"primary", "#DC2626"},
    {"primary_dark", "#B91C1C"},
    {"primary_light", "#EF4444"},
    {"accent", "#C026D3"},
    {"bg_main", "#F9FAFB"},
    {"bg_card", "#FFFFFF"},
    {"bg_sidebar", "#F3F4F6"},
    {"bg_hover", "#F3F4F6"},
    {"text_primary", "#111827"},
    {"text_secondary", "#6B7280"},
    {"text_muted", "#9CA3AF"},
    {"border", "#E5E7EB"},
    {"border_focus", "#DC2626"},
    {"shadow", "rgba(0, 0, 0, 0.05)"},
    {"success", "#10B981"},
    {"error", "#EF4444"},
    {"warning", "#F59E0B"},
    {"info", "#3B82F6"},
};

QString get_stylesheet() {
  std::string sheet(STYLESHEET_TEMPLATE.substr(1));  // no leading newline
  for (const auto& [key, colour] : COLORS) {
    const std::string placeholder = "{" + key + "}";
    for (auto at = sheet.find(placeholder); at != std::string::npos;
         at = sheet.find(placeholder, at + colour.size()))
      sheet.replace(at, placeholder.size(), colour);
  }
  return QString::fromStdString(sheet);
}

}  // namespace clickory::modern
