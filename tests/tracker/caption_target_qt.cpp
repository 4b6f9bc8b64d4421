// A Qt window to press on in the caption tests and the caption benchmark: buttons, a menu,
// a dialog inside the window, a password field and a button with a hostile name. It writes
// the screen centre of each named element, one "name<TAB>x<TAB>y" line each, into the file
// given as its first argument, again whenever it moves; open menus add their items.
// `--many N` adds N further buttons, for a window of realistic size.

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

namespace {

QString hostile_name() {
  QString name = QString::fromUtf8("שמור\x01\tfile\u202E");
  name += QString(10000, QChar('x'));
  return name;
}

class Target : public QMainWindow {
 public:
  Target(QString positions, int many) : positions_(std::move(positions)) {
    setWindowTitle("Caption Target");
    file_ = menuBar()->addMenu("File");
    for (const char* item : {"Open…", "Save As…"}) file_->addAction(QString::fromUtf8(item));
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    for (const char* text : {"Save", "Cancel"}) column->addWidget(named(new QPushButton(text), text));
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName("Password");
    password->setText("hunter2");
    column->addWidget(named(password, "Password"));
    auto* hostile = new QPushButton("W");
    hostile->setAccessibleName(hostile_name());
    column->addWidget(named(hostile, "Hostile"));
    auto* dialog = new QDialog(central);
    dialog->setWindowFlags(Qt::Widget);  // a dialog inside the window, as some programs embed them
    dialog->setAccessibleName("Preferences");
    auto* inside = new QVBoxLayout(dialog);
    inside->addWidget(named(new QPushButton("Apply"), "Apply"));
    column->addWidget(dialog);
    auto* grid = new QGridLayout;
    for (int i = 0; i < many; ++i) grid->addWidget(new QPushButton(QString("Item %1").arg(i)), i / 20, i % 20);
    column->addLayout(grid);
    setCentralWidget(central);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Target::write_positions);
    timer->start(100);
  }

 private:
  QWidget* named(QWidget* w, const char* name) {
    widgets_[name] = w;
    return w;
  }

  void write_positions() {
    QString text;
    auto line = [&](const QString& name, QPoint p) { text += QString("%1\t%2\t%3\n").arg(name).arg(p.x()).arg(p.y()); };
    for (auto& [name, w] : widgets_) line(name, w->mapToGlobal(w->rect().center()));
    line("File", menuBar()->mapToGlobal(menuBar()->actionGeometry(file_->menuAction()).center()));
    if (file_->isVisible())
      for (QAction* a : file_->actions()) line(a->text(), file_->mapToGlobal(file_->actionGeometry(a).center()));
    if (text == last_) return;
    QSaveFile out(positions_);
    if (!out.open(QIODevice::WriteOnly)) return;
    out.write(text.toUtf8());
    if (out.commit()) last_ = text;
  }

  QString positions_;
  QMenu* file_ = nullptr;
  std::map<QString, QWidget*> widgets_;
  QString last_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int many = 0;
  for (int i = 2; i + 1 < argc; ++i)
    if (QString(argv[i]) == "--many") many = QString(argv[i + 1]).toInt();
  Target window(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("positions.txt"), many);
  window.show();
  return app.exec();
}
