// The floor of the modern front end's start-up: a minimal Qt program that shows an empty
// 950 x 750 main window; with --text, the same window with one line of text in it.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
  QMainWindow window;
  window.setWindowTitle(text ? "Clickory bench text Qt" : "Clickory bench floor Qt");
  if (text) window.setCentralWidget(new QLabel("Clickory"));
  window.resize(950, 750);
  window.show();
  return app.exec();
}
