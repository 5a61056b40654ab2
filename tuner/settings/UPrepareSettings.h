#pragma once

#include "UTablePrepare.h"

class TIniFile;

// The export's table preparation in config.ini, section "ExportPrepare". A radius or limit
// out of range in the file leaves the value in memory as it was. The section is written once
// an option differs from the defaults, and kept up to date from then on.
void LoadPrepareOptions(const TIniFile& Ini, TPrepareOptions& Options);
void SavePrepareOptions(TIniFile& Ini, const TPrepareOptions& Options);
