#pragma once

// Both programs are laid out for Tahoma 8 pt. Where the system's font configuration lacks the
// family, the free metric-compatible Tahoma that Debian packages (fonts-wine) is registered from
// its folder, its regular face only: bold is then drawn by emboldening it, visibly heavier than
// the packaged bold face. Sets the application's font and returns true when Tahoma was had;
// otherwise the platform's default font stays and the result is false.
// Call it after the QApplication is made and before the first window.
bool UseInterfaceFont();
