#pragma once

#include "EcuPtyServer.h"
#include "EcuWideband.h"

#include <string>
#include <vector>

struct TEcuSimArgs {
    TEcuSimOptions Sim;
    std::string TruthCte; // write the true PCN and BCN tables here
    std::string Firmware; // write the image of the firmware the ECU runs on here
    std::string Link;     // a symbolic link to the device, for a stable name
    // A wideband controller on a second pseudo-terminal, served when WidebandLink (a symbolic
    // link to its device) is given.
    std::string WidebandLink;
    TEcuWidebandOptions Wideband;
    bool Help = false;
};

// Reads the command line (without the program name); false with the reason on bad input.
bool ParseEcuSimArgs(const std::vector<std::string>& Args, TEcuSimArgs& Out, std::string* Error);
const char* EcuSimUsage();
// "sweep", "road", "near", "free", "quick"; false for any other name.
bool EcuDriveFromName(const std::string& Name, TEcuDrive& Out);
