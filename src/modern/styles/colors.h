#pragma once
// The colour table of the modern front end and the window style sheet built from it.

#include <functional>
#include <map>
#include <string>

#include <QString>

namespace clickory::modern {

// Colour texts by key ("primary" -> "#DC2626", ...); fixed for the life of the process.
extern const std::map<std::string, std::string, std::less<>> COLORS;

// The complete style sheet of the main window, built anew from COLORS at each call.
QString get_stylesheet();

}  // namespace clickory::modern
