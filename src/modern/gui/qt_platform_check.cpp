#include "modern/gui/qt_platform_check.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QStringList>

#include "platform/display_session.h"

namespace clickory::modern {
namespace {

// The platform Qt uses unless QT_QPA_PLATFORM names others, set by the build: the X11 one on
// Linux (also the only one the capture side works with there), "windows" on Windows.
constexpr const char* DEFAULT_PLATFORM = CLICKORY_QT_DEFAULT_PLATFORM;

// Where Qt looks for platform plugins, in its own order.
QStringList platform_plugin_dirs() {
  QStringList dirs;
  if (QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
    dirs << own.split(QDir::listSeparator(), Qt::SkipEmptyParts);
  for (const QString& dir :
       qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts))
    dirs << dir + "/platforms";
  dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
  return dirs;
}

bool plugin_has_key(const QPluginLoader& loader, const QString& name) {
  const QJsonArray keys = loader.metaData().value("MetaData").toObject().value("Keys").toArray();
  for (const auto& key : keys)
    if (key.toString().compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Loads the plugin for `name`; nothing on success, otherwise why it failed.
std::optional<QString> load_platform_plugin(const QString& name) {
  QString failure;
  for (const QString& dir : platform_plugin_dirs()) {
    for (const QString& file : QDir(dir).entryList(QDir::Files)) {
      const QString path = dir + "/" + file;
      if (!QLibrary::isLibrary(path)) continue;
      QPluginLoader loader(path);
      if (!plugin_has_key(loader, name)) continue;
      if (loader.load()) return std::nullopt;
      failure = loader.errorString();
    }
  }
  if (!failure.isEmpty()) return failure;
  return QString("no Qt platform plugin \"%1\" found in %2")
      .arg(name, platform_plugin_dirs().join(", "));
}

std::optional<QString> platform_unusable_reason(const QString& choice) {
  const QString name = choice.section(':', 0, 0);  // "xcb:option=..." names the plugin first
  if (name == DEFAULT_PLATFORM) {
    if (auto why = platform::display_unreachable_reason())
      return QString("no display for Qt: %1").arg(QString::fromStdString(*why));
  }
  return load_platform_plugin(name);
}

}  // namespace

std::optional<std::string> qt_platform_unusable_reason() {
  QString requested = qEnvironmentVariable("QT_QPA_PLATFORM");
  if (requested.isEmpty()) requested = DEFAULT_PLATFORM;
  // Qt tries a list "a;b" in order and takes the first that works.
  QStringList reasons;
  for (const QString& choice : requested.split(';', Qt::SkipEmptyParts)) {
    auto why = platform_unusable_reason(choice);
    if (!why) return std::nullopt;
    reasons << *why;
  }
  if (reasons.isEmpty()) reasons << "QT_QPA_PLATFORM names no platform";
  return reasons.join("; ").toStdString();
}

}  // namespace clickory::modern
