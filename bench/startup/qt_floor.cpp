// The floor of the modern front end's start-up: a minimal Qt program that shows an empty
// 950 x 750 main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Clickory bench floor Qt");
  window.resize(950, 750);
  window.show();
  return app.exec();
}
