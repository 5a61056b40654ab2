#pragma once

#include <QString>

// A firmware image the test writes itself, so that firmware cases run without the real files:
// on the built-in grid (Grid::Same) or on one that moves every node but the first RPM and
// throttle ones (Grid::Other), with its own BCN and PCN. The file's name becomes the firmware's.
enum class TTestGrid { Same, Other };
bool WriteTestFirmware(const QString& Path, TTestGrid Grid, QString* Error = nullptr);
