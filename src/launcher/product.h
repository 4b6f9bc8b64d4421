#pragma once
// Texts both main windows share: the window title, the footer and the identity under which
// the system groups the program's windows.

namespace clickory::launcher {

inline constexpr const char* MAIN_WINDOW_TITLE = "Clickory - Every Step on Record";
inline constexpr const char* APP_USER_MODEL_ID = "Clickory.DocumentationApp.1.0";
inline constexpr const char* FOOTER_TEXT =
    "Clickory v1.0  \u2022  Built by the Clickory team for clear, repeatable step records";

}  // namespace clickory::launcher
