#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One calibration that the imports pick up from a CTP map, by its element name.
struct TCatalogueRow {
    QString Name;
    int32_t Id = 0;
    // An alternative of the row before the alternatives; looked up only when that row
    // was not imported.
    bool IsAlternative = false;
};

// In lookup order, which is the order of the rows after an import.
const std::vector<TCatalogueRow>& CalibrationCatalogue();

// Runs the catalogue in order with the rule for the alternatives: `add` imports one row and
// says whether it was taken; `stop` ends the walk early.
template <typename TAdd, typename TStop> void WalkCatalogue(TAdd add, TStop stop) {
    bool lastMainTaken = false;
    for (const TCatalogueRow& row : CalibrationCatalogue()) {
        if (stop()) return;
        if (row.IsAlternative) {
            if (!lastMainTaken) add(row);
            continue;
        }
        lastMainTaken = add(row);
    }
}
